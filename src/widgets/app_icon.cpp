/*
 * Loads the program icon and puts it on single windows or on the whole application, treating a
 * missing or unreadable file as a quiet failure.
 */
#include "widgets/app_icon.h"

#include "widgets/app_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zal {

QIcon app_icon() {
    const QString file = find_app_icon_file();
    if (file.isEmpty()) {
        return {};
    }
    QIcon icon(file);
    // QIcon loads lazily; an unreadable file shows up as an icon without sizes.
    if (icon.availableSizes().isEmpty()) {
        return {};
    }
    return icon;
}

bool apply_app_icon(QWidget* win) {
    if (!win) {
        return false;
    }
    const QIcon icon = app_icon();
    if (icon.isNull()) {
        return false;
    }
    win->setWindowIcon(icon);
    return true;
}

void schedule_apply_app_icon(QWidget* win) {
    if (!win) {
        return;
    }
    apply_app_icon(win);
    // One timer per delay makes four more attempts, each reading the icon file again. Passing
    // `win` as the timer's context drops the pending ones when the window is destroyed, so the
    // captured pointer is not used after that.
    for (const int ms : APP_ICON_RETRY_MS) {
        QTimer::singleShot(ms, win, [win] { apply_app_icon(win); });
    }
}

void apply_default_window_icon() {
    const QDir assets(QDir(resource_dir()).filePath(QStringLiteral("assets")));
    for (const auto& name :
         {QStringLiteral("ZAL_icon.ico"), QStringLiteral("Logo Sin Texto Color.png")}) {
        const QString file = assets.filePath(name);
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        QImage image(file);
        if (image.isNull()) {
            continue;
        }
        // The proportions stay, so a 256 x 128 image becomes 64 x 32.
        image = image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
        return;
    }
}

} // namespace zal
