/*
 * Measures and paints a flat, rounded push button from a PillStyle, and provides helpers that
 * build such buttons and attach a command. The style and nominal size stay unscaled; sizeHint and
 * paintEvent convert them on each call, so a zoom change only has to ask for a new layout.
 * focusInEvent records how the focus arrived, and paintEvent uses that to decide on the focus
 * ring.
 */
#include "widgets/pill_button.h"

#include "widgets/ui_scale.h"

#include "widgets/theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace zal {

namespace {

// Paddings and the gap are at 100 % and go through ui_px where they are used.
constexpr int TEXT_PAD_X = 12;
constexpr int TEXT_PAD_Y = 4;
constexpr int IMAGE_PAD = 3;
constexpr int ICON_TEXT_GAP = 6;

} // namespace

PillButton::PillButton(const QString& text, const PillStyle& style, QSize nominal, QWidget* parent)
    : QPushButton(text, parent), style_(style), nominal_(nominal) {
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent needs to switch between
    // fill and hover colour.
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    setFont(style_.font);
    // Inside a QDialog a push button is otherwise auto-default and would take Return for itself,
    // ahead of the dialog's own key handling.
    setAutoDefault(false);
    if (!text.isEmpty()) {
        setAccessibleName(text);
    }
    // A fixed policy makes layouts use sizeHint exactly, neither stretching nor squeezing the
    // button.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sizes are given at 100 % and measured at the zoom of the moment.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, this, [this] { updateGeometry(); });
}

void PillButton::set_pill_style(const PillStyle& style) {
    style_ = style;
    setFont(style_.font);
    // A new font or border width can change the size, so the layout is told as well as the
    // painter.
    updateGeometry();
    update();
}

// The larger of nominal size and content wins, separately for each direction. At 100 %, a nominal
// 140 x 12 with text 90 wide and 18 high needs 90 + 24 = 114 by 18 + 8 = 26, so the hint is 140 x
// 26.
QSize PillButton::sizeHint() const {
    int content_w = 0;
    int content_h = 0;
    bool has_image = false;
    if (!icon().isNull()) {
        content_w = iconSize().width();
        content_h = iconSize().height();
        has_image = true;
    }
    if (!text().isEmpty()) {
        const QFontMetrics fm(font());
        if (content_w > 0) {
            content_w += ui_px(ICON_TEXT_GAP);
        }
        content_w += fm.horizontalAdvance(text());
        content_h = std::max(content_h, fm.height());
    }
    // An image alone gets the narrow padding on all sides; with text beside it, the sides use the
    // wider text padding while top and bottom stay narrow.
    const int pad_x = ui_px(has_image && text().isEmpty() ? IMAGE_PAD : TEXT_PAD_X);
    const int pad_y = ui_px(has_image ? IMAGE_PAD : TEXT_PAD_Y);
    // The border counts once per side and is not scaled, matching the pen width in paintEvent. A
    // negative width counts as 0.
    const int border = 2 * std::max(0, style_.border_width);
    const QSize nominal = ui_px(nominal_);
    return {std::max(nominal.width(), content_w + 2 * pad_x + border),
            std::max(nominal.height(), content_h + 2 * pad_y + border)};
}

QSize PillButton::minimumSizeHint() const {
    return sizeHint();
}

// The base class is not called, so everything visible, including the pressed, disabled and focus
// states, has to be drawn here.
void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving in by half a pixel puts a 1 px outline on pixel centres, where antialiasing keeps it
    // sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the shorter side: a button 25 high leaves r 24 high, so a radius of 15
    // becomes 12 and the ends are half circles.
    const qreal radius = std::min<qreal>(ui_px(static_cast<double>(style_.corner_radius)),
                                         std::min(r.width(), r.height()) / 2.0);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);

    QColor fill = (underMouse() && isEnabled()) ? style_.hover : style_.fill;
    // Pressed overrides hover and normal. The disabled fade comes last and works on whichever
    // colour was chosen.
    if (isDown()) {
        fill = style_.hover.darker(106);
    }
    if (!isEnabled()) {
        fill.setAlphaF(0.55);
    }
    p.fillPath(path, fill);
    if (style_.border_width > 0 && style_.border.isValid()) {
        p.setPen(QPen(style_.border, style_.border_width));
        p.drawPath(path);
    }
    if (hasFocus() && keyboard_focus_) {
        QPen ring(hex(palette::ACCENT_BLUE), 1.5, Qt::DotLine);
        p.setPen(ring);
        // The ring sits 2 px inside the edge, and its radius shrinks by the same 2 px so that the
        // curves stay parallel.
        const QRectF inner = r.adjusted(2, 2, -2, -2);
        const qreal ir = std::max<qreal>(0, radius - 2);
        p.drawRoundedRect(inner, ir, ir);
    }

    const QFontMetrics fm(font());
    const bool has_icon = !icon().isNull();
    const int text_w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int icon_w = has_icon ? iconSize().width() : 0;
    const int gap = (has_icon && text_w > 0) ? ui_px(ICON_TEXT_GAP) : 0;
    // Icon, gap and text are centred as one group: in a width of 120, icon 16 + gap 6 + text 50 =
    // 72 starts at x = 24, and the text at 46.
    int x = (width() - (icon_w + gap + text_w)) / 2;
    if (has_icon) {
        const QPixmap pm = icon().pixmap(iconSize(), devicePixelRatioF(),
                                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QSize logical = pm.deviceIndependentSize().toSize();
        // The icon may supply a pixmap smaller than iconSize(), so it is centred within its slot.
        p.drawPixmap(x + (icon_w - logical.width()) / 2, (height() - logical.height()) / 2, pm);
        x += icon_w + gap;
    }
    if (text_w > 0) {
        QColor tc = style_.text;
        if (!isEnabled()) {
            tc.setAlphaF(0.5);
        }
        p.setPen(tc);
        p.setFont(font());
        p.drawText(QRect(x, 0, text_w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

void PillButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason r = event->reason();
    // Focus set from code has another reason, so a dialog that focuses a button on opening shows
    // no ring until Tab is used.
    keyboard_focus_ =
        r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
}

void on_click(QAbstractButton* button, std::function<void()> command) {
    if (!button || !command) {
        return;
    }
    // The button is also the connection's context, so the command goes away with it. Connections
    // add up: a second call makes a click run both commands.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [command = std::move(command)] { command(); });
}

QFont pill_btn_font() {
    QFont f(QStringLiteral("Inter"));
    f.setPointSize(11);
    f.setBold(true);
    return f;
}

PillButton* _pill_button(QWidget* parent, const QString& text, std::function<void()> command,
                         const PillStyle& style, QSize size) {
    auto* b = new PillButton(text, style, size, parent);
    on_click(b, std::move(command));
    return b;
}

namespace {

// The two tabs' sets differ only in their colours, corner radius and default size.
PillStyle flat_pill_style(const char* fill, const char* hover, const char* text, int radius) {
    PillStyle s;
    s.fill = hex(fill);
    s.hover = hex(hover);
    s.text = hex(text);
    s.corner_radius = radius;
    s.font = pill_btn_font();
    return s;
}

} // namespace

namespace db_ui {

// The constants resolve to those of the enclosing namespace, so this body and the identical one in
// model_ui give different colours and radii.
PillStyle pill_style() {
    return flat_pill_style(PILL_BTN_FG_COLOR, PILL_BTN_HOVER_COLOR, PILL_BTN_TEXT_COLOR,
                           PILL_BTN_CORNER_RADIUS);
}

} // namespace db_ui

namespace model_ui {

PillStyle pill_style() {
    return flat_pill_style(PILL_BTN_FG_COLOR, PILL_BTN_HOVER_COLOR, PILL_BTN_TEXT_COLOR,
                           PILL_BTN_CORNER_RADIUS);
}

} // namespace model_ui

} // namespace zal
