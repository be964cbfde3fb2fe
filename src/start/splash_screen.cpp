/*
 * Builds the start-up window and drives it through a chain of single-shot timers on the GUI
 * thread. The constructor lays out the card, shows it and arms the first timer. _run_next_task
 * then runs one task per timer turn, moving next_ and the bar forward, and once the tasks are used
 * up it passes to _wait_min_time_then_close and from there to _close. Nothing proceeds until an
 * event loop is running. closed_ marks the end: it stops late timer calls and lets a close event
 * through.
 */
#include "start/splash_screen.h"
#include "widgets/ui_scale.h"

#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zal {

namespace {

// The bar counts in whole thousandths: a fraction of 0.5 is stored as 500, and progress() divides
// by the same constant to get the fraction back.
constexpr int BAR_STEPS = 1000;

QLabel* text_label(QWidget* parent, const QString& text, const QFont& font, const char* color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QLatin1StringView(color)));
    return l;
}

// Takes w and h as final pixels, already passed through ui_px by the caller. The picture keeps its
// proportions, so one side may come out shorter than asked. A file that is not found or cannot be
// decoded gives a null pixmap, which build_logo tests for to choose its fallback.
QPixmap load_scaled(const QString& name, int w, int h) {
    const QString file = find_asset(name);
    const QImage img = file.isEmpty() ? QImage() : QImage(file);
    if (img.isNull()) {
        return {};
    }
    return QPixmap::fromImage(img.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The logo picture, or the fallback row: a small box with the mark and the program's name.
QWidget* build_logo(QWidget* parent) {
    const QPixmap logo =
        load_scaled(QStringLiteral("Logo Splash Screen.png"), ui_px(520), ui_px(150));
    if (!logo.isNull()) {
        auto* l = new QLabel(parent);
        l->setPixmap(logo);
        l->setFixedSize(ui_px(QSize(520, 150)));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: transparent;"));
        l->setAccessibleName(QStringLiteral("Zalvenn logo"));
        return l;
    }
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("splash_logo_row"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(ui_px(18));
    auto* box = new QLabel(row);
    box->setObjectName(QStringLiteral("splash_logo_box"));
    box->setFixedSize(ui_px(QSize(78, 78)));
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(
        ui_css(QStringLiteral("#splash_logo_box { background: %1; border-radius: 14px; }")
                   .arg(QLatin1StringView(SPLASH_CARD_2))));
    const QPixmap mark =
        load_scaled(QStringLiteral("Logo Sin Texto Color.png"), ui_px(66), ui_px(66));
    if (!mark.isNull()) {
        box->setPixmap(mark);
        box->setAccessibleName(QStringLiteral("Zalvenn mark"));
    } else {
        box->setText(QStringLiteral("\u25C6"));
        box->setFont(point_font(30, true, CLASSIC_FACE));
        // The added rule has the same selector, so it sets the glyph colour while the background
        // and radius of the first rule still apply.
        box->setStyleSheet(box->styleSheet() + QStringLiteral(" #splash_logo_box { color: %1; }")
                                                   .arg(QLatin1StringView(SPLASH_BAR_FG)));
        box->setAccessibleName(QStringLiteral("Zalvenn mark"));
    }
    h->addWidget(box);
    h->addWidget(text_label(row, QStringLiteral("Zalvenn"), point_font(32, false, CLASSIC_FACE),
                            SPLASH_TEXT));
    return row;
}

} // namespace

// Uses the full screen geometry, not the part left free by a task bar, and adds the screen's own
// origin so that a second monitor works. On a 1920 x 1080 screen at 0,0 an 800 x 450 window goes
// to 560,315. Without a screen the result is 0,0.
QPoint centred_position(const QWidget* window, int w, int h) {
    const QScreen* s =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) {
        return {0, 0};
    }
    const QRect g = s->geometry();
    return {g.x() + (g.width() - w) / 2, g.y() + (g.height() - h) / 2};
}

SplashScreen::SplashScreen(QWidget* parent, int min_display_ms, std::function<void()> on_close,
                           std::vector<SplashTask> tasks)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      parent_window_(parent), min_display_ms_(std::max(0, min_display_ms)),
      on_close_(std::move(on_close)), tasks_(std::move(tasks)) {
    // Started before the widgets are built, so the time spent building them counts towards the
    // minimum display time.
    created_.start();
    // _close() frees the window with deleteLater(), so a close must not delete it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Zalvenn"));
    setAccessibleName(QStringLiteral("Zalvenn is starting"));
    apply_app_icon(this);
    setFixedSize(ui_px(QSize(SPLASH_W, SPLASH_H)));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(ui_px(QMargins(18, 18, 18, 18)));
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("splash_card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        ui_css(QStringLiteral("#splash_card { background: %1; border-radius: 22px; }")
                   .arg(QLatin1StringView(SPLASH_CARD))));
    outer->addWidget(card);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(ui_px(QMargins(40, 42, 40, 24)));
    col->setSpacing(0);
    col->addWidget(build_logo(card), 0, Qt::AlignHCenter);
    col->addSpacing(ui_px(8 + 10));

    status_ = text_label(card, QStringLiteral("LOADING APP"), point_font(20, true, CLASSIC_FACE),
                         SPLASH_MUTED);
    col->addWidget(status_);
    col->addSpacing(ui_px(22));

    bar_ = new QProgressBar(card);
    bar_->setRange(0, BAR_STEPS);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(ui_px(18));
    bar_->setAccessibleName(QStringLiteral("Loading progress"));
    bar_->setStyleSheet(
        ui_css(QStringLiteral("QProgressBar { background: %1; border: none; "
                              "border-radius: 9px; }"
                              "QProgressBar::chunk { background: %2; border-radius: 9px; }")
                   .arg(QLatin1StringView(SPLASH_BAR_BG), QLatin1StringView(SPLASH_BAR_FG))));
    auto* bar_row = new QHBoxLayout;
    // The card's column already insets its contents by 40, so 70 more puts the bar 110 from the
    // card's edge on both sides.
    bar_row->setContentsMargins(ui_px(QMargins(110 - 40, 0, 110 - 40, 0)));
    bar_row->addWidget(bar_);
    col->addLayout(bar_row);
    col->addSpacing(ui_px(22));

    auto* maker = text_label(card, QLatin1StringView(SPLASH_MAKER_LINE),
                             point_font(14, false, CLASSIC_FACE), SPLASH_MUTED);
    col->addWidget(maker);
    auto* rights = text_label(card, QString::fromUtf8(SPLASH_RIGHTS_LINE),
                              point_font(12, false, CLASSIC_FACE), SPLASH_MUTED);
    col->addWidget(rights);
    col->addStretch(1);

    set_status(QStringLiteral("LOADING APP"));
    move(centred_position(this, width(), height()));
    show();
    raise();
    // The delay lets the constructor return and the event loop start before a task can block the
    // thread.
    QTimer::singleShot(SPLASH_FIRST_TASK_MS, this, &SplashScreen::_run_next_task);
}

QString SplashScreen::status_text() const {
    return status_->text();
}

double SplashScreen::progress() const {
    return static_cast<double>(bar_->value()) / BAR_STEPS;
}

void SplashScreen::set_status(const QString& text) {
    const QString shown = text.isEmpty() ? QStringLiteral("Loading app") : text;
    status_->setText(shown);
    status_->setAccessibleName(QStringLiteral("Start-up status, ") + shown);
    // repaint() draws at once. update() would wait for the event loop, which the task about to run
    // holds up, so the text would appear too late.
    status_->repaint();
}

// Values outside 0.0 to 1.0 are held at the nearer end. After one of three tasks, 0.333 gives a
// bar value of 333 and the description "33 percent".
void SplashScreen::set_progress(double value) {
    const double held = std::clamp(value, 0.0, 1.0);
    bar_->setValue(static_cast<int>(std::lround(held * BAR_STEPS)));
    bar_->setAccessibleDescription(QStringLiteral("%1 percent").arg(qRound(held * 100)));
    bar_->repaint();
}

void SplashScreen::_run_next_task() {
    if (closed_) {
        return;
    }
    if (next_ >= tasks_.size()) {
        set_status(QStringLiteral("Loading app"));
        set_progress(1.0);
        _wait_min_time_then_close();
        return;
    }
    const SplashTask& task = tasks_[next_];
    set_status(task.label);
    try {
        if (task.action) {
            task.action();
        }
    } catch (...) {
        // A start-up step that fails must not keep the program from starting.
    }
    // Reached after a failed task too, so a step that throws counts as done. With two tasks the
    // bar goes to 500 and then to 1000.
    ++next_;
    const auto total = std::max<std::size_t>(1, tasks_.size());
    set_progress(static_cast<double>(next_) / static_cast<double>(total));
    QTimer::singleShot(SPLASH_STEP_MS, this, &SplashScreen::_run_next_task);
}

// Waits for what is left of the minimum time plus the grace period. With a minimum of 1700 ms and
// 300 ms gone, that is 1400 + 100 = 1500 ms; after 2000 ms the rest is held at 0 and the grace
// period of 100 ms remains.
void SplashScreen::_wait_min_time_then_close() {
    const auto elapsed = static_cast<int>(created_.elapsed());
    const int remaining = std::max(0, min_display_ms_ - elapsed);
    QTimer::singleShot(remaining + SPLASH_CLOSE_GRACE_MS, this, &SplashScreen::_close);
}

void SplashScreen::_close() {
    if (closed_) {
        return;
    }
    // Set first, so that a second call returns at once and closeEvent no longer refuses.
    closed_ = true;
    if (parent_window_ && on_close_) {
        // The timer holds its own copy of the action and has the parent as context, so it outlives
        // this window but is dropped if the parent is destroyed first. Without a parent the action
        // is not run.
        QTimer::singleShot(0, parent_window_, on_close_);
    }
    Q_EMIT closing();
    hide();
    deleteLater();
}

void SplashScreen::closeEvent(QCloseEvent* event) {
    // Closed from outside (a window manager's shortcut) it would never show the start page;
    // it goes away on its own once start-up is done.
    if (!closed_) {
        event->ignore();
    }
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), hex(SPLASH_BG));
}

} // namespace zal
