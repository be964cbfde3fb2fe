#pragma once

#include <boost/json/object.hpp>

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;

namespace zal {

class DbChangeWatcher;
class DialogService;
class SheetGrid;

// The MODEL tab of a workbook window: one model of the window's backing file, simulated as the
// user edits it. It keeps its own copy of the workbook and reads and writes only its own
// window's backing file.
class ModelApp : public QFrame {
    Q_OBJECT

public:
    // An empty `db_path` means the default workbook.
    ModelApp(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr);
    ~ModelApp() override;

    // The backing file. Setting it only changes the path; the window then reloads the tab.
    const QString& db_path() const { return db_path_; }
    void set_db_path(const QString& path);

    // The workbook as last read from the backing file.
    const boost::json::object& model_data() const { return model_data_; }
    const std::optional<QString>& current_model_name() const { return current_model_name_; }

    // The tab's grid, or null while it has none.
    SheetGrid* sheet() const { return nullptr; }
    // Keeps the tab in step with the backing file and with the window's other tab.
    DbChangeWatcher* watcher() const { return watcher_; }

    // Save/Refresh: stores the current model's sheet into the backing file. Without a current
    // model nothing happens.
    void save_update_model();
    // Re-reads the backing file and refreshes what the tab shows.
    void _reload_db_from_disk_and_refresh_ui();
    // Tells both tabs of this window that the backing file was written.
    void _notify_models_db_changed();

private:
    void _load_db();

    DialogService& dialogs_;
    QString db_path_;
    boost::json::object model_data_;
    std::optional<QString> current_model_name_;
    DbChangeWatcher* watcher_ = nullptr;
    QLabel* title_ = nullptr;
};

} // namespace zal
