#pragma once

namespace zal {

// What a tab may ask of the workbook window that holds it. The window hands itself to each tab
// when it builds them; a tab used on its own has none.
class WorkbookController {
public:
    virtual ~WorkbookController() = default;

    // File > Save of the window.
    virtual void _file_save() = 0;
    // Queues ModelsDbChanged to both tabs of the window: the backing file was written.
    virtual void raise_models_db_changed() = 0;
};

} // namespace zal
