/*
 * Styles a non-editable combo box through one style sheet and paints the arrow by hand. The
 * constructor fixes size, font, sheet and list view once; each paint then lets the base class draw
 * the styled field and adds the arrow on top, at the place the style reports for the button.
 */
#include "widgets/process_drop_down.h"

#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace zal {

namespace {

// `combobox-popup: 0` opens the list below the field instead of over it.
QString style_sheet(int radius) {
    // The five colours fill %1 to %5, some of them used several times, and arg(radius) then fills
    // every %6. A sixth colour would need the radius marker moved up.
    return css("QComboBox { background: %1; color: %2; border: 1px solid %3; "
               "border-radius: %6px; padding: 0 8px; combobox-popup: 0; }"
               "QComboBox::drop-down { subcontrol-origin: padding; "
               "subcontrol-position: center right; "
               "width: 26px; background: %4; border-left: 1px solid %3; "
               "border-top-right-radius: %6px; border-bottom-right-radius: %6px; }"
               "QComboBox::drop-down:hover { background: %3; }"
               "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; "
               "border: 1px solid %3; selection-background-color: %5; "
               "selection-color: %2; outline: 0; }"
               "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0 8px; }"
               "QComboBox QAbstractItemView::item:hover { background: %5; }",
               {palette::PANEL_WHITE, palette::INK, palette::NEUTRAL_HOVER, palette::NEUTRAL_FACE,
                palette::SOFT_HOVER})
        .arg(radius);
}

} // namespace

ProcessDropDown::ProcessDropDown(QWidget* parent, QSize size, int corner_radius, const QFont& font)
    : QComboBox(parent) {
    setEditable(false);
    setFixedSize(ui_px(size));
    setFont(font);
    // The radius goes in unscaled, as part of the sheet text handed to ui_css.
    setStyleSheet(ui_css(style_sheet(corner_radius)));
    // A plain list view takes the item colours of the style sheet, hover included.
    setView(new QListView(this));
    // Must follow setView, which replaces the list view; a font set earlier would go to the
    // discarded one.
    view()->setFont(font);
    setAccessibleName(QStringLiteral("Process ID"));
}

// Style sheets cannot draw the arrow itself, so it is painted over the styled button.
void ProcessDropDown::paintEvent(QPaintEvent* event) {
    // The base class paints first, otherwise the styled button would cover the arrow.
    QComboBox::paintEvent(event);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Asking the style for the rectangle keeps the arrow centred if the button's width in the
    // sheet changes.
    const QRect button =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    const QPointF c = QRectF(button).center();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hex(palette::INK));
    // A downward triangle 10 wide and 6 high around the centre: for a centre of (13, 10) the
    // corners are (8, 7.5), (18, 7.5) and (13, 13.5).
    const QPointF tip[] = {
        {c.x() - 5, c.y() - 2.5}, {c.x() + 5, c.y() - 2.5}, {c.x(), c.y() + 3.5}};
    p.drawPolygon(tip, 3);
}

} // namespace zal
