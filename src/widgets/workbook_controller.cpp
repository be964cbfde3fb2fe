#include "widgets/workbook_controller.h"

#include <QVariant>
#include <QWidget>

namespace zal {

namespace {

constexpr char kProperty[] = "_workbook_controller";

} // namespace

void register_workbook_controller(QWidget* top_level, WorkbookController* controller) {
    if (top_level) {
        top_level->setProperty(kProperty, QVariant::fromValue(static_cast<void*>(controller)));
    }
}

WorkbookController* workbook_controller_of(const QWidget* w) {
    if (!w) {
        return nullptr;
    }
    const QVariant v = w->window()->property(kProperty);
    return v.isValid() ? static_cast<WorkbookController*>(v.value<void*>()) : nullptr;
}

} // namespace zal
