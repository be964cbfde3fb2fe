#pragma once

#include <QObject>

class QWidget;

namespace zal {

// The workbook window's change notice for its own tabs. raise_models_db_changed() queues
// ModelsDbChanged at the tail of the event queue, so listeners run after the command that
// wrote the file has finished; other workbook windows have their own and never see it.
class WorkbookEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void raise_models_db_changed();

Q_SIGNALS:
    void ModelsDbChanged();
};

// What a tab may ask of the workbook window that holds it. The window registers itself on
// its top-level widget; a tab finds it with workbook_controller_of(this).
class WorkbookController {
public:
    virtual ~WorkbookController() = default;

    // File > Save of the window.
    virtual void _file_save() = 0;
    virtual WorkbookEvents& events() = 0;
};

void register_workbook_controller(QWidget* top_level, WorkbookController* controller);
// The controller registered on `w`'s top-level widget, or null (a tab used on its own).
WorkbookController* workbook_controller_of(const QWidget* w);

} // namespace zal
