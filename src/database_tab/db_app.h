#pragma once

#include "database_tab/db_session.h"
#include "engine/model_edits.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace zal {

class DbChangeWatcher;
class DbSheetEditor;
class DialogService;
class SheetGrid;
class WorkbookController;

// How the DATABASE tab writes its sheet into a model: whether the baseline becomes what was
// written, whether the window's tabs are told, whether the Process ID list is refreshed.
struct PersistOptions {
    bool update_baseline = true;
    bool notify = false;
    bool sync_ui = true;
};

// The DATABASE tab of a workbook window: the models of the window's backing file, one at a
// time as a spreadsheet of its operations, with the commands that add, copy, rename, delete,
// save and restore models. It reads and writes only its own window's backing file; every
// command that changes the file tells the window's tabs (ModelsDbChanged).
class DBApp : public QFrame {
    Q_OBJECT

public:
    // An empty `db_path` means the default workbook.
    // `opened` is the file as just read by the window, taken instead of reading it again.
    DBApp(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr,
          std::optional<WorkbookRead> opened = std::nullopt);
    ~DBApp() override;

    // The backing file. Setting it only changes the path; the window then reloads the tab.
    const QString& db_path() const { return db_path_; }
    void set_db_path(const QString& path);

    WorkbookStore& store() { return session_.store(); }
    const db::DbSession& session() const { return session_; }
    // The window that holds the tab, for File > Save; none for a tab used on its own.
    void set_workbook_controller(WorkbookController* controller) { controller_ = controller; }
    WorkbookController* _get_workbook_controller() const;
    SheetGrid* sheet() const { return sheet_; }
    DbSheetEditor& sheet_editor() const { return *editor_; }
    // Keeps the tab in step with the backing file and with the window's other tab.
    DbChangeWatcher* watcher() const { return watcher_; }

    // The Process ID selector and its text (the selected model, or empty).
    QComboBox* process_combo() const { return process_combo_; }
    QString process_var() const;
    // Chooses `name` in the selector as the user does, which runs the model selection.
    void choose_process(const QString& name);
    std::optional<QString> current_model_name() const;
    std::optional<QString> baseline_model_name() const;
    // The toolbar and bottom-bar controls by their tooltip text ("Add Model", "Add Row", ...).
    QAbstractButton* button(const QString& tooltip) const;
    // The row menu while it is open.
    QMenu* row_menu() const { return row_menu_; }

    // --- Model commands ------------------------------------------------------------------
    void on_process_selected();
    void add_model();
    void copy_model();
    void rename_selected_model();
    void delete_model();
    // Save/Refresh: the model into the backing file, then the window's File > Save.
    void save_or_update_model();
    // Writes the selected model's sheet into the backing file without any message; false when
    // no model is selected. A failed write throws.
    bool save_or_update_model_silent();
    // The sheet holds edits that are not in the backing file: it differs from what showing
    // the selected model as stored gives. An open cell edit counts (it is taken in).
    bool has_pending_sheet_edits();
    // The sheet's edits of the selected model against the model as stored.
    ModelEdit pending_edit();
    // Stores `operations` as the selected model, as the silent save does. A failed write
    // throws.
    void store_operations(const boost::json::array& operations);
    void return_to_baseline();
    void load_model();
    void reload_db();
    void reload_db_silent();
    // Re-reads the backing file and refreshes what the tab shows.
    void _reload_db_from_disk_and_refresh_ui();
    // Tells both tabs of this window that the backing file was written.
    void _notify_models_db_changed();

    // --- Sheet ---------------------------------------------------------------------------
    void _model_dict_to_sheet(const boost::json::value& model);
    boost::json::object _sheet_to_model_dict(const QString& name) const;
    void _normalize_pct_cells_in_sheet();
    void _apply_sheet_layout();
    void add_row();
    void insert_row_above();
    void delete_row();
    std::vector<int> _get_target_selected_rows() const;

private:
    void build_toolbar();
    void build_sheet_area();
    void build_bottom_bar();
    QAbstractButton* add_button(QWidget* parent, const char* icon_file, const char* tooltip,
                                const char* fallback, int fallback_width, void (DBApp::*command)(),
                                int width = 44);

    void _reload_combo_values();
    // The model `name` shown in the sheet is gone from the file: when the sheet holds edits
    // of it (against `before`, the record as last read), asks whether to keep them as that
    // model in the file, and does so. True when the edits were kept and the model is shown.
    bool keep_edits_of_gone_model(const QString& name, const boost::json::value& before);
    // The first model by name, or the blank template when the file holds none.
    void show_first_model();
    // A new store on the backing file and a refreshed list; failures go to the caller.
    void reload_db_silent_or_throw();
    void set_process_text(const QString& name);
    void show_blank_template();
    bool _persist_sheet_to_model(const QString& name, PersistOptions options = {});
    bool _persist_current_sheet_if_needed(bool notify = false);
    std::optional<QString> _prompt_text(const QString& title, const QString& label);
    std::optional<std::pair<QString, int>>
    _prompt_model_name_and_ops(const QString& title = QStringLiteral("Add Model"));

    bool has_model(const QString& name) const;
    const boost::json::value* stored_model(const QString& name) const;
    // Stores the record and remembers the file as this tab's own write. A failed write leaves
    // the file and the store as they were and throws.
    void write_model(const QString& name, const boost::json::object& record);
    void remember_own_write();
    void show(const db::Message& message);
    void set_baseline(const QString& name, const boost::json::value& operations);
    void set_current(const QString& name);
    void clear_baseline_and_current();
    // After `name` was stored with `operations`: baseline, current model and selection become
    // it, and the listeners are told.
    void select_stored_model(const QString& name, const boost::json::value& operations);

    // What is typed in an open cell editor belongs to the sheet a command reads or rebuilds.
    void commit_open_cell_edit();
    void _on_begin_edit_cell(int row, int column);
    void _on_sheet_changed();
    void on_edit_cancelled();
    void _on_enter_move_down();
    void _show_row_context_menu(const QPoint& viewport_pos, const QPoint& global_pos);

    DialogService& dialogs_;
    QString db_path_;
    db::DbSession session_;
    WorkbookController* controller_ = nullptr;
    DbChangeWatcher* watcher_ = nullptr;
    SheetGrid* sheet_ = nullptr;
    std::unique_ptr<DbSheetEditor> editor_;
    QComboBox* process_combo_ = nullptr;
    QLabel* process_label_ = nullptr;
    std::vector<std::pair<QString, QAbstractButton*>> buttons_;
    QPointer<QMenu> row_menu_;
};

} // namespace zal
