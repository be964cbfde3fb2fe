#pragma once

#include "engine/model_catalog.h"

#include <QFrame>
#include <QString>

#include <memory>

class QLabel;

namespace zal {

class DbChangeWatcher;
class DialogService;
class SheetGrid;

// The DATABASE tab of a workbook window: the models of the window's backing file, edited as a
// spreadsheet. It reads and writes only its own window's backing file.
class DBApp : public QFrame {
    Q_OBJECT

public:
    // An empty `db_path` means the default workbook.
    DBApp(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr);
    ~DBApp() override;

    // The backing file. Setting it only changes the path; the window then reloads the tab.
    const QString& db_path() const { return db_path_; }
    void set_db_path(const QString& path);

    ModelCatalog& catalog() { return *catalog_; }
    // The tab's grid, or null while it has none.
    SheetGrid* sheet() const { return nullptr; }
    // Keeps the tab in step with the backing file and with the window's other tab.
    DbChangeWatcher* watcher() const { return watcher_; }

    // Writes the selected model's sheet into the backing file without any message; false when
    // no model is selected.
    bool save_or_update_model_silent();
    // Re-reads the backing file and refreshes what the tab shows.
    void _reload_db_from_disk_and_refresh_ui();
    // Tells both tabs of this window that the backing file was written.
    void _notify_models_db_changed();

private:
    DialogService& dialogs_;
    QString db_path_;
    std::unique_ptr<ModelCatalog> catalog_;
    DbChangeWatcher* watcher_ = nullptr;
    QLabel* title_ = nullptr;
};

} // namespace zal
