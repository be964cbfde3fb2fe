/*
 * Implements two hover tooltips that share flags, font and screen placement but differ in how they
 * follow the mouse. In both, an event filter turns Enter into a delayed show through a single-shot
 * timer, and `tip_` is non-null exactly while a tip is up. The db_ui one also watches the widget's
 * direct children and its own tip window, moves with the pointer, and uses the same timer for
 * delayed hide checks. The model_ui one watches its widget alone, is placed once, and goes as soon
 * as the pointer leaves.
 */
#include "widgets/tooltip.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zal {

namespace {

constexpr Qt::WindowFlags TIP_FLAGS =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

QFont tip_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    return f;
}

// The tip at `wanted`, kept on the screen that holds `anchor`.
void move_on_screen(QWidget* tip, const QPoint& wanted, const QPoint& anchor, int bottom_if_above) {
    // screenAt() is null when the anchor lies on no screen; the tip's own screen is tried next,
    // and failing that the tip goes to `wanted` unclamped.
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) {
        screen = tip->screen();
    }
    if (!screen) {
        tip->move(wanted);
        return;
    }
    // The clamping uses the tip's present size, so callers must run adjustSize() first.
    tip->move(place_on_screen(wanted, tip->size(), screen->availableGeometry(), bottom_if_above));
}

} // namespace

// Example: a 200x50 tip wanted at (1800, 1050) on a 1920x1080 area at the origin, with
// `bottom_if_above` 1022. The right edge would be 2000, so x becomes 1720; the bottom would be
// 1100, so y becomes 1022 - 50 = 972.
QPoint place_on_screen(const QPoint& wanted, const QSize& size, const QRect& area,
                       int bottom_if_above) {
    int x = wanted.x();
    int y = wanted.y();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 to get the edge
    // itself.
    if (x + size.width() > area.right() + 1) {
        x = area.right() + 1 - size.width();
    }
    if (y + size.height() > area.bottom() + 1) {
        y = std::min(bottom_if_above, area.bottom() + 1) - size.height();
    }
    // Applied last, so a tip larger than the area keeps its top left corner visible and overflows
    // right and down.
    return {std::max(x, area.left()), std::max(y, area.top())};
}

namespace db_ui {

ToolTip::ToolTip(QWidget* widget, const QString& text, int delay_ms, int wrap_px)
    : QObject(widget), widget_(widget), text_(text), delay_ms_(delay_ms), wrap_px_(wrap_px) {
    timer_.setSingleShot(true);
    if (!widget) {
        return;
    }
    targets_.emplace_back(widget);
    // Only children that exist now are watched; ones added to the widget later get no filter.
    // Child windows are left out.
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) {
            targets_.emplace_back(w);
        }
    }
    for (const auto& t : targets_) {
        // Without tracking, Qt sends MouseMove only while a button is held, and the tip could not
        // follow the pointer.
        t->setMouseTracking(true);
        t->installEventFilter(this);
    }
    // Another application took the focus: nothing of ours is under the user's hand any more.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now) {
            hide();
        }
    });
}

ToolTip::~ToolTip() {
    hide();
}

// Targets may have been destroyed since the constructor, which empties their QPointer. Deeper
// descendants count through isAncestorOf(), which stops at window borders.
bool ToolTip::is_target(const QWidget* w) const {
    for (const auto& t : targets_) {
        if (t && (t == w || t->isAncestorOf(w))) {
            return true;
        }
    }
    return false;
}

void ToolTip::start_timer(void (ToolTip::*step)(), int ms) {
    timer_.stop();
    // The previous step must be disconnected, or one timeout would run both the old step and the
    // new one.
    timer_.disconnect();
    connect(&timer_, &QTimer::timeout, this, step);
    timer_.start(ms);
}

void ToolTip::schedule_show() {
    start_timer(&ToolTip::show, delay_ms_);
}

void ToolTip::show() {
    if (is_shown() || text_.isEmpty() || !widget_) {
        return;
    }
    auto* label = new QLabel(text_, widget_, TIP_FLAGS);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(tip_font());
    label->setStyleSheet(
        ui_css(css("QLabel { background: %1; color: %2;"
                   " border: 2px solid %3; padding: 5px 8px; }",
                   {palette::PANEL_WHITE, palette::TIP_INK, palette::TIP_BORDER})));
    label->setAccessibleName(text_);
    // Wrap at the wrap width, but let short texts keep their own width: the unwrapped size
    // hint, taken once the style sheet applies, includes padding and border.
    label->ensurePolished();
    // Repeats the padding (8) and border (2) of the style sheet above and must change with them.
    // At full scale this is 20, so with a wrap width of 260 only texts wider than 280 are wrapped.
    const int frame = 2 * ui_px(8) + 2 * ui_px(2);
    const int wrap = ui_px(wrap_px_);
    const int natural = label->sizeHint().width();
    if (natural > wrap + frame) {
        label->setWordWrap(true);
        label->setFixedWidth(wrap + frame);
    }
    label->adjustSize();
    label->installEventFilter(this);
    // Must be set before move_to_pointer(), which does nothing while `tip_` is null.
    tip_ = label;
    move_to_pointer();
    label->show();
    label->raise();
}

void ToolTip::move_to_pointer() {
    if (tip_) {
        const QPoint pointer = QCursor::pos();
        const int offset = ui_px(TOOLTIP_OFFSET_PX);
        move_on_screen(tip_, pointer + QPoint(offset, offset), pointer, pointer.y() - offset);
    }
}

void ToolTip::schedule_hide_check() {
    // The delay gives the pointer time to cross to another target or onto the tip. An Enter on a
    // target in that time replaces this check with show(), which returns at once because the tip
    // is still up.
    start_timer(&ToolTip::hide_check, TOOLTIP_HIDE_CHECK_MS);
}

void ToolTip::hide_check() {
    if (!is_shown()) {
        return;
    }
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under && (under == tip_ || tip_->isAncestorOf(under))) {
        // Over the tip the check repeats itself; over a target it stops, since that target's own
        // Leave will schedule the next one.
        start_timer(&ToolTip::hide_check, TOOLTIP_RECHECK_MS);
        return;
    }
    if (under && is_target(under)) {
        return;
    }
    hide();
}

void ToolTip::hide() {
    timer_.stop();
    if (tip_) {
        // The filter goes first, so events caused by hiding the tip do not come back here.
        // deleteLater() is needed because this can run inside the tip's own Leave event.
        tip_->removeEventFilter(this);
        tip_->hide();
        tip_->deleteLater();
        tip_.clear();
    }
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (tip_ && watched == tip_) {
        if (event->type() == QEvent::Enter) {
            // The pointer reached the tip: the pending check is dropped, and from here the tip's
            // Leave ends it.
            timer_.stop();
        } else if (event->type() == QEvent::Leave) {
            hide();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        schedule_show();
        break;
    case QEvent::Leave:
        if (timer_.isActive()) {
            timer_.stop();
        }
        schedule_hide_check();
        break;
    case QEvent::MouseMove:
        if (is_shown()) {
            move_to_pointer();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        hide();
        break;
    case QEvent::Hide:
        // A child being hidden does not end the tip; only the widget itself does.
        if (watched == widget_) {
            hide();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace db_ui

namespace model_ui {

ToolTip::ToolTip(QWidget* widget, const QString& text, int delay_ms)
    : QObject(widget), widget_(widget), text_(text), delay_ms_(delay_ms) {
    timer_.setSingleShot(true);
    // One connection is enough, as this timer never runs anything but show().
    connect(&timer_, &QTimer::timeout, this, &ToolTip::show);
    if (widget) {
        widget->installEventFilter(this);
    }
}

ToolTip::~ToolTip() {
    hide();
}

void ToolTip::schedule_show() {
    timer_.stop();
    timer_.start(delay_ms_);
}

void ToolTip::show() {
    if (is_shown() || text_.isEmpty() || !widget_) {
        return;
    }
    auto* frame = new QFrame(widget_, TIP_FLAGS);
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    frame->setObjectName(QStringLiteral("modelToolTip"));
    frame->setStyleSheet(
        ui_css(css("#modelToolTip { background: %1;"
                   " border: 1px solid %2; }"
                   "QLabel { background: %1; color: %3;"
                   " padding: 6px 10px; }",
                   {palette::PANEL_WHITE, palette::TIP_BORDER, palette::TIP_INK})));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* label = new QLabel(text_, frame);
    label->setFont(tip_font());
    label->setWordWrap(false);
    label->setAccessibleName(text_);
    layout->addWidget(label);
    frame->adjustSize();
    const QPoint top_left = widget_->mapToGlobal(QPoint(0, 0));
    const int dy = ui_px(TOOLTIP_DY);
    // Example at full scale: an 80x30 widget at (100, 200) wants its tip at (110, 238), or with
    // its bottom at 192 when there is no room below. The widget's centre decides which screen
    // counts.
    move_on_screen(
        frame, widget_->mapToGlobal(QPoint(0, widget_->height())) + QPoint(ui_px(TOOLTIP_DX), dy),
        top_left + QPoint(widget_->width() / 2, widget_->height() / 2), top_left.y() - dy);
    tip_ = frame;
    frame->show();
    frame->raise();
}

void ToolTip::hide() {
    timer_.stop();
    if (tip_) {
        tip_->hide();
        tip_->deleteLater();
        tip_.clear();
    }
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        schedule_show();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Hide:
        hide();
        break;
    default:
        break;
    }
    return false;
}

} // namespace model_ui

} // namespace zal
