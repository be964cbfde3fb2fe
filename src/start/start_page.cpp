#include "start/start_page.h"

#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/dialog_service.h"
#include "widgets/model_dialogs.h"
#include "widgets/pill_button.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace zal {

namespace {

constexpr char ACCENT[] = "#1E73C9";
constexpr char SIDEBAR_BG[] = "#2F343A";
constexpr char APP_BG[] = "#F4F6F9";
constexpr char BODY_BG[] = "#FFFFFF";
constexpr char TEXT[] = "#0B1220";
constexpr char MUTED[] = "#617084";
constexpr char BTN_NEUTRAL[] = "#E4EAF2";
constexpr char BTN_NEUTRAL_HOVER[] = "#D8E0EC";

QFont helvetica(int pt, bool bold = false) {
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSize(pt);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const QString& text, const QFont& font, const char* color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QLatin1StringView(color)));
    l->setAccessibleName(text);
    return l;
}

} // namespace

StartPage::StartPage(StartPageHost& manager, DialogService& dialogs)
    : QWidget(nullptr), manager_(manager), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Zalvenn"));
    setFixedSize(START_W, START_H);
    setObjectName(QStringLiteral("StartPage"));
    setStyleSheet(QStringLiteral("#StartPage { background: %1; }").arg(QLatin1StringView(APP_BG)));
    apply_app_icon(this);
    _build();
    _center_on_screen();
    hide();
    // Start-up work that the user waits for is done once the event loop runs.
    QTimer::singleShot(0, this, &StartPage::_after_splash);
}

void StartPage::_build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(260);
    sidebar->setStyleSheet(QStringLiteral("#sidebar { background: %1; border: 1px solid #262B30; }")
                               .arg(QLatin1StringView(SIDEBAR_BG)));
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(24, 28, 24, 28);
    const QImage logo(find_asset(QStringLiteral("Logo Splash Screen.png")));
    if (!logo.isNull()) {
        auto* image = new QLabel(sidebar);
        image->setPixmap(QPixmap::fromImage(
            logo.scaled(170, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        image->setAccessibleName(QStringLiteral("Zalvenn"));
        image->setMinimumHeight(56);
        image->setStyleSheet(QStringLiteral("background: transparent;"));
        side->addWidget(image, 0, Qt::AlignHCenter);
    } else {
        side->addWidget(label(sidebar, QStringLiteral("Brevant"), helvetica(20, true), "#E6EAF0"));
    }
    side->addStretch(1);
    row->addWidget(sidebar);

    auto* body = new QFrame(this);
    body->setObjectName(QStringLiteral("body"));
    body->setStyleSheet(
        QStringLiteral("#body { background: %1; }").arg(QLatin1StringView(BODY_BG)));
    auto* page = new QVBoxLayout(body);
    page->setContentsMargins(36, 28, 36, 28);
    page->setSpacing(0);
    page->addWidget(label(body, QStringLiteral("Start"), helvetica(28, true), TEXT));
    page->addSpacing(6);
    page->addWidget(label(body,
                          QStringLiteral("Create a new model, open an existing file, or continue "
                                         "from a recent file."),
                          helvetica(13), MUTED));
    page->addSpacing(22);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(28);
    auto make = [body](const QString& text, const char* face, const char* hover, const char* fg) {
        auto* b = dialog_button(body, text, face, hover, fg, 200, 48, 12);
        b->setFont(helvetica(14, true));
        return b;
    };
    auto* new_btn = make(QStringLiteral("New Model"), ACCENT, "#1A66B5", "#FFFFFF");
    auto* open_btn = make(QStringLiteral("Open Model"), ACCENT, "#1A66B5", "#FFFFFF");
    auto* exit_btn = make(QStringLiteral("Exit"), BTN_NEUTRAL, BTN_NEUTRAL_HOVER, TEXT);
    actions->addWidget(new_btn);
    actions->addWidget(open_btn);
    actions->addStretch(1);
    actions->addWidget(exit_btn);
    page->addLayout(actions);
    page->addStretch(1);
    row->addWidget(body, 1);

    connect(new_btn, &QAbstractButton::clicked, this, &StartPage::_start_modeling);
    connect(open_btn, &QAbstractButton::clicked, this, &StartPage::_open_file);
    connect(exit_btn, &QAbstractButton::clicked, this, &StartPage::_on_close);
}

void StartPage::_center_on_screen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        return;
    }
    const QRect g = s->geometry();
    move(g.x() + (g.width() - START_W) / 2, g.y() + (g.height() - START_H) / 2);
}

void StartPage::show_page() {
    show();
    raise();
    activateWindow();
}

void StartPage::_after_splash() {
    show_page();
    _center_on_screen();
    try {
        manager_.on_splash_done();
    } catch (const std::exception&) {
        // The page is up; anything the manager could not do it reports itself.
    }
}

void StartPage::_start_modeling() {
    if (manager_.new_workbook()) {
        hide();
    }
}

void StartPage::_open_file() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = dialogs_.open_file_name(
        this, {QStringLiteral("Open Zalvenn file"),
               QDir(docs).exists() ? docs : QDir::homePath(),
               {QStringLiteral("Zalvenn files (*.json *.zal)"), QStringLiteral("All files (*)")},
               {}});
    if (path.isEmpty()) {
        return;
    }
    if (manager_.open_workbook(path)) {
        hide();
    }
}

void StartPage::_on_close() {
    manager_.shutdown();
}

void StartPage::closeEvent(QCloseEvent* event) {
    event->ignore();
    _on_close();
}

} // namespace zal
