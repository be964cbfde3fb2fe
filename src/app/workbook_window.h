#pragma once

#include "engine/workbook.h"
#include "widgets/dialog_service.h"
#include "widgets/workbook_controller.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QTabWidget;

namespace zal {

class AppManager;
class DBApp;
class FindDialog;
class ModelApp;
class PlaybookReportWindow;
class SheetGrid;
namespace capacity {
class CapacityWindow;
}
namespace comparison {
class ComparisonWindow;
}
namespace dynamics {
class DynamicsWindow;
}

// The window of one open workbook: the DATABASE and MODEL tabs, the menus and the file
// commands. The tabs work on the backing file; a never-saved workbook's backing file is a
// temporary file, and the save path stays empty until the first Save As.
class WorkbookWindow : public QMainWindow, public WorkbookController {
    Q_OBJECT

public:
    static constexpr int INITIAL_W = 1550;
    static constexpr int INITIAL_H = 900;
    static constexpr int MIN_W = 1200;
    static constexpr int MIN_H = 650;

    WorkbookWindow(AppManager& manager, DialogService& dialogs, const QString& db_path,
                   const std::optional<QString>& save_path,
                   const std::optional<QString>& suggested_name, bool backing_is_temporary,
                   QWidget* parent, std::optional<WorkbookRead> opened = std::nullopt);
    // Also removes a temporary backing file that is still there.
    ~WorkbookWindow() override;

    // "Zalvenn — " and the save path's file name, else the suggested name, else
    // "(unsaved file)".
    static QString title_for(const std::optional<QString>& save_path,
                             const std::optional<QString>& suggested_name);

    AppManager& manager() const { return manager_; }
    const QString& db_path() const { return db_path_; }
    const std::optional<QString>& save_path() const { return save_path_; }
    const std::optional<QString>& suggested_name() const { return suggested_name_; }
    bool is_unsaved() const { return unsaved_; }
    bool has_temporary_backing() const { return !temporary_path_.isEmpty(); }
    // The temporary backing file, or empty.
    const QString& temporary_path() const { return temporary_path_; }
    int window_number() const { return window_number_; }
    QTabWidget* tabs() const { return tabs_; }
    DBApp* db_app() const { return db_app_; }
    ModelApp* model_app() const { return model_app_; }
    const QString& zoom_choice() const { return zoom_choice_; }
    // The menu entry that runs `command` (for example "_file_save"), or null.
    QAction* action(const QString& command) const { return actions_.value(command); }

    // Set while File > Start Menu closes the window, so the program does not end with it.
    bool return_to_start_mark() const { return return_to_start_; }
    void set_return_to_start_mark(bool on) { return_to_start_ = on; }

    // The tab the user is in: its name, or empty.
    QString _active_tab_name() const;

    void _file_start_menu();
    void _file_new();
    void _file_save() override;
    void _file_save_as();
    void _file_open();
    void _file_exit();
    // Reports > Generate Phase Report: a further report window on the backing file as it is on
    // disk now.
    void _reports_compare_models();
    // Reports > "Capacity Analysis": a new window on the backing file as it is on disk.
    capacity::CapacityWindow* reports_capacity_analysis();
    // Reports > "Compare Models": every model side by side, on the backing file as it is on disk.
    comparison::ComparisonWindow* reports_model_comparison();
    // Reports > "Line Dynamics": a new window on the backing file as it is on disk.
    dynamics::DynamicsWindow* reports_line_dynamics();
    // The close procedure; true when the window was closed.
    bool _on_close();
    // Asked for a never-saved workbook and for sheet edits of either tab that are not in the
    // file; "discard" at once otherwise.
    UnsavedChoice _confirm_discard_unsaved_workbook();
    // Either tab's sheet differs from what showing its stored model gives.
    bool has_pending_sheet_edits();
    // The question before closing, and the save it may ask for; true when the window may go.
    bool resolve_unsaved_before_close();
    // Stores the active tab's pending sheet edits into the backing file.
    void _save_current_edits_to_backing();
    void _mark_saved_to_path(const QString& path);
    void _switch_db_path(const QString& path);
    // Reports > Generate Playbook Report: a new report window on the backing file (null when it
    // could not be opened, which was told).
    PlaybookReportWindow* _reports_playbook_report();

    void raise_models_db_changed() override;

    // --- Edit, View, Print and Help (workbook_edit_commands.cpp) ---------------------------
    // The grid of the active tab: DATABASE's when that tab is shown, else MODEL's; or null.
    SheetGrid* _active_sheet() const;
    // The widget of this window that has the keyboard focus, or null.
    QWidget* _focused_widget() const;
    // Made for typing text: line edits, text areas and spin boxes (not the grid's cells).
    static bool _is_text_like_widget(const QWidget* widget);
    // Undo and Redo go to a focused text field first, else to the active grid; Cut, Copy and
    // Paste always to the active grid.
    void _edit_undo();
    void _edit_redo();
    void _edit_cut();
    void _edit_copy();
    void _edit_paste();
    // A further Find dialog on the active grid, shown; null without a grid.
    FindDialog* _edit_find();
    void _edit_models();
    // Zooms the whole application to the choice ("125%") and marks it in this window's menu.
    void _view_set_zoom(const QString& choice);
    // The active tab as a picture, offered for export.
    void _file_print();
    void _help_about();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename Report>
    Report* open_report_window(const std::function<void(Report&)>& prepare = {});
    void build_menu();
    // Each tab with pending sheet edits stores them through its own save; false when one
    // could not (the user was told why).
    bool store_pending_sheet_edits();
    // Both tabs hold edits of one model: stores them together; false when that failed.
    bool store_edits_of_both_tabs(bool model_in_front);
    // `opened` is the backing file as just read, or none when each tab reads it itself.
    void build_tabs(std::optional<WorkbookRead> opened);
    void refresh_title();
    QAction* add_action(QMenu* menu, const QString& text, const QString& command,
                        const QList<QKeySequence>& keys = {});

    AppManager& manager_;
    DialogService& dialogs_;
    QString db_path_;
    std::optional<QString> save_path_;
    std::optional<QString> suggested_name_;
    bool unsaved_ = false;
    QString temporary_path_;
    int window_number_ = 0;
    QString zoom_choice_ = QStringLiteral("100%");
    bool return_to_start_ = false;
    bool closed_ = false;
    QTabWidget* tabs_ = nullptr;
    DBApp* db_app_ = nullptr;
    ModelApp* model_app_ = nullptr;
    QHash<QString, QAction*> actions_;
};

} // namespace zal
