#pragma once

#include <QComboBox>
#include <QFont>
#include <QSize>

namespace zal {

// The read-only Process ID drop-down of both tabs: white field, grey arrow button with a
// painted arrow, and its list opening below the field. The tabs differ only in size, corner
// radius and font.
class ProcessDropDown : public QComboBox {
public:
    ProcessDropDown(QWidget* parent, QSize size, int corner_radius, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zal
