#pragma once

class QWidget;

namespace zal {

// What a tab may ask of the workbook window that holds it. The window registers itself on
// its top-level widget; a tab finds it with workbook_controller_of(this).
class WorkbookController {
public:
    virtual ~WorkbookController() = default;

    // File > Save of the window.
    virtual void _file_save() = 0;
    // Queues ModelsDbChanged to both tabs of the window: the backing file was written.
    virtual void raise_models_db_changed() = 0;
};

void register_workbook_controller(QWidget* top_level, WorkbookController* controller);
// The controller registered on `w`'s top-level widget, or null (a tab used on its own).
WorkbookController* workbook_controller_of(const QWidget* w);

} // namespace zal
