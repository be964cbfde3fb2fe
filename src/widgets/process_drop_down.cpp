#include "widgets/process_drop_down.h"

#include "widgets/ui_scale.h"

#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace zal {

namespace {

// `combobox-popup: 0` opens the list below the field instead of over it.
QString style_sheet(int radius) {
    return QStringLiteral(
               "QComboBox { background: #FFFFFF; color: #111111; border: 1px solid #D1D5DB; "
               "border-radius: %1px; padding: 0 8px; combobox-popup: 0; }"
               "QComboBox::drop-down { subcontrol-origin: padding; "
               "subcontrol-position: center right; "
               "width: 26px; background: #E5E7EB; border-left: 1px solid #D1D5DB; "
               "border-top-right-radius: %1px; border-bottom-right-radius: %1px; }"
               "QComboBox::drop-down:hover { background: #D1D5DB; }"
               "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
               "QComboBox QAbstractItemView { background: #FFFFFF; color: #111111; "
               "border: 1px solid #D1D5DB; selection-background-color: #F3F4F6; "
               "selection-color: #111111; outline: 0; }"
               "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0 8px; }"
               "QComboBox QAbstractItemView::item:hover { background: #F3F4F6; }")
        .arg(radius);
}

} // namespace

ProcessDropDown::ProcessDropDown(QWidget* parent, QSize size, int corner_radius, const QFont& font)
    : QComboBox(parent) {
    setEditable(false);
    setFixedSize(ui_px(size));
    setFont(font);
    setStyleSheet(ui_css(style_sheet(corner_radius)));
    // A plain list view takes the item colours of the style sheet, hover included.
    setView(new QListView(this));
    view()->setFont(font);
    setAccessibleName(QStringLiteral("Process ID"));
}

// Style sheets cannot draw the arrow itself, so it is painted over the styled button.
void ProcessDropDown::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect button =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    const QPointF c = QRectF(button).center();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x11));
    const QPointF tip[] = {
        {c.x() - 5, c.y() - 2.5}, {c.x() + 5, c.y() - 2.5}, {c.x(), c.y() + 3.5}};
    p.drawPolygon(tip, 3);
}

} // namespace zal
