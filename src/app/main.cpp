// Zalvenn: models the capacity of a serial production line.
#include "app/app_manager.h"
#include "widgets/app_icon.h"
#include "widgets/qt_dialog_service.h"
#include "widgets/theme.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zalvenn"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zalvenn"));
    // The program ends through the manager, not when a window happens to be the last shown.
    app.setQuitOnLastWindowClosed(false);
    zal::apply_program_look(app);
    zal::apply_default_window_icon();

    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    zal::QtDialogService dialogs;
    zal::AppManager manager(dialogs, zal::parse_startup_argument(args));
    QObject::connect(&manager, &zal::AppManager::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
