/*
 * Keeps a controller's address as a dynamic property of a top-level widget, so that a widget
 * inside that window can look it up through window(); without a registration the lookup gives
 * null.
 */
#include "widgets/workbook_controller.h"

#include <QVariant>
#include <QWidget>

namespace zal {

namespace {

constexpr char PROPERTY[] = "_workbook_controller";

} // namespace

void register_workbook_controller(QWidget* top_level, WorkbookController* controller) {
    if (top_level) {
        top_level->setProperty(PROPERTY, QVariant::fromValue(static_cast<void*>(controller)));
    }
}

WorkbookController* workbook_controller_of(const QWidget* w) {
    if (!w) {
        return nullptr;
    }
    const QVariant v = w->window()->property(PROPERTY);
    return v.isValid() ? static_cast<WorkbookController*>(v.value<void*>()) : nullptr;
}

} // namespace zal
