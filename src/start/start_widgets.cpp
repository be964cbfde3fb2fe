/*
 * Draws the start page's rounded surfaces, sidebar entries and shortened text lines, and keeps
 * their hover and active state. Event handlers and setters only record state and, where the look
 * changes on screen, request a repaint; the paint handlers then work out the colours from that
 * state. The clickable widgets make their child labels ignore the mouse, so hover and clicks land
 * on the button itself. The text label keeps its whole text apart from what it shows, so it can be
 * cut afresh at each new width.
 */
#include "start/start_widgets.h"
#include "widgets/ui_scale.h"

#include "start/start_page.h"
#include "widgets/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zal {

using namespace start_ui;

namespace {

// Both are unscaled sizes that go through ui_px at use. The bar spans 0 to 8 and the frame starts
// at 14, which leaves a gap of 6 between them.
constexpr int INDICATOR_W = 8;
constexpr int FRAME_LEFT = 14;

// A border colour with zero alpha means no border. The radius is unscaled and is converted here,
// so callers must not scale it first.
void paint_rounded(QWidget* w, QColor fill, QColor border, int radius, bool focus) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the stroke inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the stroke from 0 to 100.
    const QRectF r = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    const double corner = ui_px(static_cast<double>(radius));
    p.drawRoundedRect(r, corner, corner);
    if (focus) {
        p.setPen(QPen(hex(ACCENT), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), corner, corner);
    }
}

// Reaches nested descendants too, but only those that exist at the time of the call; the root
// itself still receives the mouse.
void let_mouse_through(QWidget* root) {
    for (QWidget* child : root->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    // Text that happens to look like markup is shown literally.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Whole until a layout has given it its width.
    setText(full_);
}

// Measured from the full text, not the shown one; otherwise a shortened label would ask for its
// shortened width and never grow back.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(full_) + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

// Zero width lets a layout squeeze the label below its text; the height stays that of one line.
QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = sizeHint();
    return {0, whole.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        // Before the first explicit size the width is only a default, and cutting to it would
        // shorten the text for no reason.
        if (testAttribute(Qt::WA_Resized)) {
            elide();
        }
    }
}

// Starts from the full text each time, so a wider label regains what it lost. Unchanged text is
// not set again, which spares a needless layout pass.
void ElidedLabel::elide() {
    const int room = contentsRect().width();
    const QString shown = QFontMetrics(font()).elidedText(full_, Qt::ElideMiddle, room);
    if (shown != text()) {
        setText(shown);
    }
}

Surface::Surface(QWidget* parent, QColor fill, QColor border, int radius)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

void Surface::set_fill(QColor fill) {
    fill_ = fill;
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    paint_rounded(this, fill_, border_, radius_, false);
}

ClickSurface::ClickSurface(QWidget* parent, QColor fill, QColor hover_fill, QColor border,
                           int radius)
    : QAbstractButton(parent), fill_(fill), hover_fill_(hover_fill), border_(border),
      radius_(radius) {
    // Reached with the Tab key but not by clicking, so a mouse click does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
}

QColor ClickSurface::fill() const {
    return hovered_ ? hover_fill_ : fill_;
}

void ClickSurface::pass_mouse_through() {
    let_mouse_through(this);
}

void ClickSurface::paintEvent(QPaintEvent*) {
    paint_rounded(this, fill(), border_, radius_, hasFocus());
}

void ClickSurface::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Set before the signal goes out, so a receiver that asks for fill() or is_hovered() gets the
    // new state.
    hovered_ = true;
    update();
    Q_EMIT hover_changed(true);
}

void ClickSurface::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
    Q_EMIT hover_changed(false);
}

void ClickSurface::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // A page that hides under the mouse (a card opened a workbook) gets no leave event.
    if (hovered_) {
        // Clearing the flag makes the next showing start in the normal fill. The check above keeps
        // the signal from repeating when a leave event already came.
        hovered_ = false;
        Q_EMIT hover_changed(false);
    }
}

NavItem::NavItem(QWidget* parent, const QString& text, const QPixmap& icon)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    // Not checkable: a screen reader's toggle would change the mark without showing the view.
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* col = new QVBoxLayout(this);
    // The left margin equals the painted frame's offset, so the icon and label are centred in the
    // frame rather than in the whole widget.
    col->setContentsMargins(ui_px(FRAME_LEFT), ui_px(1), 0, ui_px(1));
    col->setSpacing(0);
    col->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    // A null pixmap falls back to a glyph in the accent colour.
    if (!icon.isNull()) {
        icon_->setPixmap(icon);
        icon_->setFixedSize(ui_px(72), ui_px(72));
    } else {
        icon_->setText(QStringLiteral("\u25CF"));
        icon_->setFont(point_font(30, true, CLASSIC_FACE));
        icon_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(QLatin1StringView(ACCENT)));
    }
    icon_->setAccessibleName(text + QStringLiteral(" icon"));
    col->addWidget(icon_, 0, Qt::AlignHCenter);
    col->addSpacing(ui_px(8));
    label_ = new QLabel(text, this);
    label_->setFont(point_font(13, false, CLASSIC_FACE));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setFixedWidth(ui_px(165));
    // Reserves room for every wrapped line at the fixed width. The font and word wrap must be set
    // first, since the height depends on them.
    label_->setMinimumHeight(label_->heightForWidth(ui_px(165)));
    col->addWidget(label_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    // Must follow the creation of both labels, or they would take the mouse themselves.
    let_mouse_through(this);
    restyle();
}

// Changes this item alone; the caller has to deactivate the previously active one.
void NavItem::set_active(bool active) {
    active_ = active;
    setAccessibleDescription(active ? QStringLiteral("Current view")
                                    : QStringLiteral("Shows the %1 view").arg(text()));
    restyle();
}

// Active wins over hover, so the current entry looks the same under the mouse.
QColor NavItem::frame_color() const {
    if (active_) {
        return hex(SIDEBAR_ACTIVE);
    }
    return hovered_ ? hex(SIDEBAR_HOVER) : QColor(Qt::transparent);
}

QColor NavItem::indicator_color() const {
    return active_ ? hex(SIDEBAR_INDICATOR) : QColor(Qt::transparent);
}

QColor NavItem::line_color() const {
    return active_ ? hex(SIDEBAR_ACTIVE_LINE) : QColor(Qt::transparent);
}

QColor NavItem::label_color() const {
    return active_ ? hex(SIDEBAR_TEXT_ACTIVE) : hex(SIDEBAR_TEXT);
}

// The label takes its colour from a style sheet, while the frame, lines and bar are painted, so a
// change of state needs both steps.
void NavItem::restyle() {
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(label_color().name(QColor::HexRgb)));
    update();
}

void NavItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect frame = rect().adjusted(ui_px(FRAME_LEFT), 0, 0, 0);
    p.fillRect(frame, frame_color());
    p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), line_color());
    // QRect::bottom() is the last row inside the rectangle, for example 59 for a height of 60, so
    // this line is not clipped.
    p.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), line_color());
    p.setPen(Qt::NoPen);
    p.setBrush(indicator_color());
    const double bar = ui_px(static_cast<double>(INDICATOR_W));
    // A radius of half the width gives the bar semicircular ends.
    p.drawRoundedRect(QRectF(0, 0, bar, height()), bar / 2.0, bar / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(hex(SIDEBAR_TEXT), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame.adjusted(3, 3, -4, -4));
    }
}

void NavItem::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    // Hover does not alter an active item's colours, so no repaint is needed.
    if (!active_) {
        update();
    }
}

void NavItem::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

} // namespace zal
