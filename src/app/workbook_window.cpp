/*
 * Builds and runs the main window of one workbook: menu, DATABASE and MODEL tabs, report windows,
 * saving and closing. Both tabs work on one backing file, db_path_. A save has the tab in front
 * store its edits there; Save As then copies that file to the chosen place and moves the window
 * and both tabs over to the copy. A temporary backing file belongs to the window, which removes it
 * after such a move or when it goes. Closing runs through _on_close, which settles unsaved edits,
 * takes the tabs down, removes the temporary file and tells the manager last.
 */
#include "app/workbook_window.h"
#include "widgets/modal_window.h"
#include "widgets/ui_scale.h"

#include "app/app_manager.h"
#include "database_tab/db_app.h"
#include "engine/model_edits.h"
#include "engine/workbook.h"
#include "engine/workbook_store.h"
#include "model_tab/model_app.h"
#include "report_windows/capacity/capacity_window.h"
#include "report_windows/comparison/comparison_window.h"
#include "report_windows/dynamics/dynamics_window.h"
#include "report_windows/phase/compare_models_report_window.h"
#include "report_windows/playbook/playbook_report_window.h"
#include "widgets/app_icon.h"
#include "widgets/qt_text.h"
#include "widgets/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <stdexcept>

namespace zal {

namespace {

const QStringList WORKBOOK_FILTERS = {QStringLiteral("Zalvenn (*.zal)"),
                                      QStringLiteral("JSON files (*.json)")};

// Each text serves three times: as the menu label, as the tail of the key in actions_ and as the
// input of zoom_factor_of. A new entry must suit all three.
const QStringList ZOOM_CHOICES = {
    QStringLiteral("50%"),  QStringLiteral("60%"),  QStringLiteral("70%"),
    QStringLiteral("80%"),  QStringLiteral("90%"),  QStringLiteral("100%"),
    QStringLiteral("110%"), QStringLiteral("125%"), QStringLiteral("150%")};

// A relative path is resolved against the working directory now, so a later change of that
// directory cannot redirect it. The file need not exist.
QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QFont menu_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(11);
    return f;
}

// Where the file dialogs start: the workbook's own folder, else the user's documents.
QString start_folder(const std::optional<QString>& save_path) {
    // absolutePath drops the file name: "/data/line/a.zal" gives "/data/line".
    if (save_path) {
        return QFileInfo(*save_path).absolutePath();
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs).exists() ? docs : QDir::homePath();
}

// %1 to %8 are filled by position from the colour list in build_tabs; a change of order here needs
// the same change there.
const char TAB_STYLE[] = R"(
QFrame#workbookFrame { background: %1; border: none; border-radius: 0px; }
QTabWidget::pane { border: none; background: %2; top: -1px; }
QTabWidget::tab-bar { alignment: center; }
QTabBar { background: %3; }
QTabBar::tab {
    background: %4; color: %5; font-weight: bold;
    min-width: 120px; padding: 7px 22px; margin: 3px 1px; border-radius: 6px;
}
QTabBar::tab:hover { background: %6; }
QTabBar::tab:selected { background: %7; }
QTabBar::tab:selected:hover { background: %8; }
)";

} // namespace

// db_path is the file the tabs work on, save_path the file the user has saved to, absent for a
// workbook never saved. A reading passed in `opened` is handed on to the tabs.
WorkbookWindow::WorkbookWindow(AppManager& manager, DialogService& dialogs, const QString& db_path,
                               const std::optional<QString>& save_path,
                               const std::optional<QString>& suggested_name,
                               bool backing_is_temporary, QWidget* parent,
                               std::optional<WorkbookRead> opened)
    : QMainWindow(parent, Qt::Window), manager_(manager), dialogs_(dialogs),
      db_path_(absolute(db_path)), suggested_name_(suggested_name) {
    if (save_path) {
        save_path_ = absolute(*save_path);
    }
    // Without a suggestion the saved file's own name is used, so "/data/a.zal" suggests "a.zal".
    if (!suggested_name_ && save_path_) {
        suggested_name_ = QFileInfo(*save_path_).fileName();
    }
    unsaved_ = !save_path_.has_value();
    // Recording the path makes this window the owner of the file: a non-empty temporary_path_ is
    // what gets deleted later.
    if (backing_is_temporary) {
        temporary_path_ = db_path_;
    }
    window_number_ = manager_.next_module_suffix();
    // _on_close arranges the deletion itself, after its own clean-up, so Qt must not delete on
    // closing as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A workbook window is a window of its own, not a dialog of the start page: it keeps its
    // own task-bar entry and may go behind the start page.
    winId();
    // The handle exists only once the native window has been created, which is what the winId call
    // is for.
    if (QWindow* handle = windowHandle()) {
        handle->setTransientParent(nullptr);
    }
    resize(ui_px(INITIAL_W), ui_px(INITIAL_H));
    setMinimumSize(ui_px(MIN_W), ui_px(MIN_H));
    refresh_title();
    // Maximizing waits for the event loop, after the normal size has been set. The flag is added
    // to the present state, so other state bits survive.
    QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    apply_app_icon(this);
    build_menu();
    build_tabs(std::move(opened));
}

// Save As and _on_close clear temporary_path_ when they take over the file, so this removes it
// only for a window destroyed without either.
WorkbookWindow::~WorkbookWindow() {
    if (!temporary_path_.isEmpty()) {
        QFile::remove(temporary_path_);
    }
}

// The saved file's name wins over the suggestion, and an empty text counts as absent in both.
// "/data/a.zal" with the suggestion "b.zal" is titled with "a.zal".
QString WorkbookWindow::title_for(const std::optional<QString>& save_path,
                                  const std::optional<QString>& suggested_name) {
    QString name;
    if (save_path && !save_path->isEmpty()) {
        name = QFileInfo(*save_path).fileName();
    } else if (suggested_name && !suggested_name->isEmpty()) {
        name = *suggested_name;
    } else {
        name = QStringLiteral("(unsaved file)");
    }
    return QStringLiteral("Zalvenn \u2014 ") + name;
}

void WorkbookWindow::refresh_title() {
    setWindowTitle(title_for(save_path_, suggested_name_));
}

// Creates the entry and files it under its command name, by which the window can find it again.
// The names must differ, since a second insert under one name replaces the first. An empty key
// list leaves the entry without a shortcut.
QAction* WorkbookWindow::add_action(QMenu* menu, const QString& text, const QString& command,
                                    const QList<QKeySequence>& keys) {
    auto* a = menu->addAction(text);
    if (!keys.isEmpty()) {
        a->setShortcuts(keys);
        // Window scope lets two workbook windows carry the same keys: only the active window's
        // action answers.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    actions_.insert(command, a);
    return a;
}

// Fills the menu bar once, from the constructor. Each entry needs both its registration through
// add_action and its connect; the command name alone triggers nothing.
void WorkbookWindow::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setFont(menu_font());
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    auto add_menu = [bar](const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setFont(menu_font());
        m->setTearOffEnabled(false);
        return m;
    };
    QMenu* file = add_menu(QStringLiteral("&File"));
    auto* start = add_action(file, QStringLiteral("Start Menu"), QStringLiteral("_file_start_menu"),
                             {QKeySequence(Qt::ALT | Qt::Key_Home)});
    file->addSeparator();
    auto* new_action = add_action(file, QStringLiteral("New"), QStringLiteral("_file_new"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_N)});
    file->addSeparator();
    auto* save = add_action(file, QStringLiteral("Save"), QStringLiteral("_file_save"),
                            {QKeySequence(Qt::CTRL | Qt::Key_S)});
    auto* save_as = add_action(file, QStringLiteral("Save As"), QStringLiteral("_file_save_as"),
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    auto* open = add_action(file, QStringLiteral("Open"), QStringLiteral("_file_open"),
                            {QKeySequence(Qt::CTRL | Qt::Key_O)});
    auto* print = add_action(file, QStringLiteral("Print"), QStringLiteral("_file_print"),
                             {QKeySequence(Qt::CTRL | Qt::Key_P)});
    file->addSeparator();
    auto* exit = add_action(file, QStringLiteral("Exit"), QStringLiteral("_file_exit"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Q)});

    connect(start, &QAction::triggered, this, &WorkbookWindow::_file_start_menu);
    connect(new_action, &QAction::triggered, this, &WorkbookWindow::_file_new);
    connect(save, &QAction::triggered, this, &WorkbookWindow::_file_save);
    connect(save_as, &QAction::triggered, this, &WorkbookWindow::_file_save_as);
    connect(open, &QAction::triggered, this, &WorkbookWindow::_file_open);
    connect(exit, &QAction::triggered, this, &WorkbookWindow::_file_exit);
    connect(print, &QAction::triggered, this, &WorkbookWindow::_file_print);

    QMenu* edit = add_menu(QStringLiteral("&Edit"));
    auto* undo = add_action(edit, QStringLiteral("Undo"), QStringLiteral("_edit_undo"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    auto* redo = add_action(
        edit, QStringLiteral("Redo"), QStringLiteral("_edit_redo"),
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    auto* cut = add_action(edit, QStringLiteral("Cut"), QStringLiteral("_edit_cut"),
                           {QKeySequence(Qt::CTRL | Qt::Key_X)});
    auto* copy = add_action(edit, QStringLiteral("Copy"), QStringLiteral("_edit_copy"),
                            {QKeySequence(Qt::CTRL | Qt::Key_C)});
    auto* paste = add_action(edit, QStringLiteral("Paste"), QStringLiteral("_edit_paste"),
                             {QKeySequence(Qt::CTRL | Qt::Key_V)});
    edit->addSeparator();
    auto* find = add_action(edit, QStringLiteral("Find..."), QStringLiteral("_edit_find"),
                            {QKeySequence(Qt::CTRL | Qt::Key_F)});
    edit->addSeparator();
    auto* models = add_action(edit, QStringLiteral("Models..."), QStringLiteral("_edit_models"));
    // A focused text field or the grid takes these keys itself (ShortcutOverride) before the
    // window's shortcut sees them, so one key press acts once.
    connect(undo, &QAction::triggered, this, &WorkbookWindow::_edit_undo);
    connect(redo, &QAction::triggered, this, &WorkbookWindow::_edit_redo);
    connect(cut, &QAction::triggered, this, &WorkbookWindow::_edit_cut);
    connect(copy, &QAction::triggered, this, &WorkbookWindow::_edit_copy);
    connect(paste, &QAction::triggered, this, &WorkbookWindow::_edit_paste);
    connect(find, &QAction::triggered, this, [this] { _edit_find(); });
    connect(models, &QAction::triggered, this, &WorkbookWindow::_edit_models);

    QMenu* view = add_menu(QStringLiteral("&View"));
    QMenu* zoom = view->addMenu(QStringLiteral("Zoom"));
    zoom->setFont(menu_font());
    zoom->setTearOffEnabled(false);
    // The exclusive group unticks the previous choice when another is ticked, also when
    // _view_set_zoom does so from code.
    auto* zoom_group = new QActionGroup(zoom);
    zoom_group->setExclusive(true);
    for (const QString& choice : ZOOM_CHOICES) {
        QAction* a = zoom->addAction(choice);
        a->setCheckable(true);
        // An entry starts ticked only if zoom_choice_ equals one of the texts exactly.
        a->setChecked(choice == zoom_choice_);
        a->setActionGroup(zoom_group);
        actions_.insert(QStringLiteral("_view_set_zoom:") + choice, a);
        // The text is captured by value, so each entry keeps its own choice after the loop has
        // moved on.
        connect(a, &QAction::triggered, this, [this, choice] { _view_set_zoom(choice); });
    }

    QMenu* reports = add_menu(QStringLiteral("&Reports"));
    auto* phase_report = add_action(reports, QStringLiteral("Generate Phase Report"),
                                    QStringLiteral("_reports_compare_models"));
    connect(phase_report, &QAction::triggered, this, &WorkbookWindow::_reports_compare_models);
    auto* playbook_report = add_action(reports, QStringLiteral("Generate Playbook Report"),
                                       QStringLiteral("_reports_playbook_report"));
    connect(playbook_report, &QAction::triggered, this, &WorkbookWindow::_reports_playbook_report);
    auto* capacity = add_action(reports, QStringLiteral("Capacity Analysis"),
                                QStringLiteral("reports_capacity_analysis"));
    connect(capacity, &QAction::triggered, this, &WorkbookWindow::reports_capacity_analysis);
    auto* comparison = add_action(reports, QStringLiteral("Compare Models"),
                                  QStringLiteral("reports_model_comparison"));
    connect(comparison, &QAction::triggered, this, &WorkbookWindow::reports_model_comparison);
    auto* dynamics = add_action(reports, QStringLiteral("Line Dynamics"),
                                QStringLiteral("reports_line_dynamics"));
    connect(dynamics, &QAction::triggered, this, &WorkbookWindow::reports_line_dynamics);

    QMenu* help = add_menu(QStringLiteral("&Help"));
    auto* about = add_action(help, QStringLiteral("About"), QStringLiteral("_help_about"));
    connect(about, &QAction::triggered, this, &WorkbookWindow::_help_about);
}

// A report window over this workbook window, on its backing file, or the reason it cannot open.
template <typename Report>
Report* WorkbookWindow::open_report_window(const std::function<void(Report&)>& prepare) {
    try {
        // The report is created as a child of this window, which therefore destroys it at the
        // latest when it goes itself.
        auto* w = new Report(dialogs_, db_path_, this);
        // An empty function tests as false, for reports that need no preparation. Preparation runs
        // before show, so the report is set up when it first appears.
        if (prepare) {
            prepare(*w);
        }
        center_window_on_parent(w, this);
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    } catch (const std::exception& e) {
        // The failure is told to the user here; the null result only lets the caller know that
        // there is no window.
        dialogs_.message(this, MessageKind::error, QStringLiteral("Report Error"),
                         QStringLiteral("Could not open the report.\nDetails: ") + what_of(e));
        return nullptr;
    }
}

capacity::CapacityWindow* WorkbookWindow::reports_capacity_analysis() {
    return open_report_window<capacity::CapacityWindow>();
}

comparison::ComparisonWindow* WorkbookWindow::reports_model_comparison() {
    return open_report_window<comparison::ComparisonWindow>();
}

dynamics::DynamicsWindow* WorkbookWindow::reports_line_dynamics() {
    // It writes its parameters into the file: the window has both tabs reload after a save.
    return open_report_window<dynamics::DynamicsWindow>(
        [this](dynamics::DynamicsWindow& w) { w.set_workbook_controller(this); });
}

// Takes the reading by value because it is used up here. Without one, both tabs are given an empty
// optional.
void WorkbookWindow::build_tabs(std::optional<WorkbookRead> opened) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("workbookFrame"));
    frame->setStyleSheet(
        css(TAB_STYLE, {palette::WINDOW_GREY, palette::TAB_PANE, palette::TAB_BAR_GREY,
                        palette::TAB_GREY, palette::PANEL_WHITE, palette::TAB_HOVER_GREY,
                        palette::MODEL_BLUE, palette::MODEL_BLUE_HOVER}));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(ui_px(10), ui_px(10), ui_px(10), ui_px(10));
    tabs_ = new QTabWidget(frame);
    tabs_->setAccessibleName(QStringLiteral("Workbook tabs"));
    QFont tab_font = tabs_->tabBar()->font();
    tab_font.setBold(true);
    tabs_->tabBar()->setFont(tab_font);
    tabs_->tabBar()->setCursor(Qt::PointingHandCursor);
    layout->addWidget(tabs_);
    setCentralWidget(frame);

    // Built in this order: the DATABASE tab first, then the MODEL tab.
    // Each tab keeps a copy of its own: the DATABASE tab a copy of the reading, the MODEL tab
    // the reading itself.
    db_app_ = new DBApp(dialogs_, db_path_, tabs_,
                        opened ? std::optional<WorkbookRead>(copy_of(*opened)) : std::nullopt);
    db_app_->set_workbook_controller(this);
    tabs_->addTab(db_app_, QStringLiteral("DATABASE"));
    // The move gives the reading away, so the DATABASE tab must have taken its copy before this
    // line.
    model_app_ = new ModelApp(dialogs_, db_path_, tabs_, std::move(opened));
    tabs_->addTab(model_app_, QStringLiteral("MODEL"));
    tabs_->setCurrentIndex(0);
}

// One notification is enough for both tabs, so the MODEL tab is addressed only when there is no
// DATABASE tab.
void WorkbookWindow::raise_models_db_changed() {
    // Either tab's watcher reaches both tabs of this window, and only them.
    if (db_app_) {
        db_app_->_notify_models_db_changed();
    } else if (model_app_) {
        model_app_->_notify_models_db_changed();
    }
}

// Empty when no tab is current, and also after _on_close has deleted the tabs.
QString WorkbookWindow::_active_tab_name() const {
    if (!tabs_ || tabs_->currentIndex() < 0) {
        return {};
    }
    return tabs_->tabText(tabs_->currentIndex());
}

PlaybookReportWindow* WorkbookWindow::_reports_playbook_report() {
    try {
        // A new window each time, on the backing file as it is on disk now.
        return open_report(dialogs_, this, db_path_);
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Report Error"),
                         QStringLiteral("Could not open the report.\nDetails: ") + what_of(e));
    }
    return nullptr;
}

// Stores the edits of the tab in front only; edits waiting in the other tab stay there. Exceptions
// are left to the callers, which word the message for their own command.
void WorkbookWindow::_save_current_edits_to_backing() {
    if (_active_tab_name().toUpper().trimmed().contains(QLatin1StringView("DATABASE"))) {
        if (db_app_) {
            db_app_->save_or_update_model_silent();
        }
    } else if (model_app_ && model_app_->current_model_name()) {
        // Without a model the window's Save has nothing of this tab to store, and says nothing.
        model_app_->save_update_model();
    }
}

// After a Save As the backing file is the saved file itself, so storing the edits there completes
// the save and no copy is needed. A workbook without a path of its own is sent to Save As.
void WorkbookWindow::_file_save() {
    if (unsaved_ || !save_path_) {
        _file_save_as();
        return;
    }
    try {
        _save_current_edits_to_backing();
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Save"),
                         QStringLiteral("Could not save:\n") + what_of(e));
    }
}

void WorkbookWindow::_file_save_as() {
    // The suggested name comes first, then the saved file's name; this fixed name is offered only
    // when both are lacking.
    QString initial = QStringLiteral("zal1.zal");
    if (suggested_name_ && !suggested_name_->isEmpty()) {
        initial = *suggested_name_;
    } else if (save_path_) {
        initial = QFileInfo(*save_path_).fileName();
    }
    const QString chosen = dialogs_.save_file_name(
        this, {QStringLiteral("Save As"), QDir(start_folder(save_path_)).filePath(initial),
               WORKBOOK_FILTERS, QStringLiteral("zal")});
    // Cancelled: path, title and edits stay as they were.
    if (chosen.isEmpty()) {
        return;
    }
    try {
        // The edits must reach the backing file before it is copied, or the copy would lack them.
        _save_current_edits_to_backing();
        const QString target = absolute(chosen);
        const StoreResult written =
            save_workbook_copy(db_path_.toStdString(), target.toStdString());
        // The copy reports failure through its result. Throwing sends it to the same message as
        // other failures, and the window stays on its old file.
        if (!written) {
            throw std::runtime_error(written.text());
        }
        // Kept aside because the old file may be removed only after both tabs have moved to the
        // new one.
        const QString old_temporary = temporary_path_;
        _mark_saved_to_path(target);
        // From here on the window owns no temporary file, so neither closing nor the destructor
        // deletes one.
        temporary_path_.clear();
        // If the user saved onto the temporary file itself, that file is now the workbook and must
        // stay.
        if (!old_temporary.isEmpty() && old_temporary != target) {
            QFile::remove(old_temporary);
        }
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Save As"),
                         QStringLiteral("Could not save:\n") + what_of(e));
    }
}

// The chosen file becomes the backing file too, and its name the one offered by the next Save As.
// With unsaved_ cleared, Save no longer turns into Save As.
void WorkbookWindow::_mark_saved_to_path(const QString& path) {
    save_path_ = absolute(path);
    suggested_name_ = QFileInfo(*save_path_).fileName();
    unsaved_ = false;
    _switch_db_path(*save_path_);
}

// Both tabs receive the new path before either reloads, so neither reload reads the file left
// behind.
void WorkbookWindow::_switch_db_path(const QString& path) {
    db_path_ = absolute(path);
    if (db_app_) {
        db_app_->set_db_path(db_path_);
    }
    if (model_app_) {
        model_app_->set_db_path(db_path_);
    }
    refresh_title();
    // One tab failing to reload must not keep the other on the old file.
    try {
        if (db_app_) {
            db_app_->_reload_db_from_disk_and_refresh_ui();
        }
    } catch (const std::exception&) {
    }
    try {
        if (model_app_) {
            model_app_->_reload_db_from_disk_and_refresh_ui();
        }
    } catch (const std::exception&) {
    }
}

// The chosen path goes to the manager; this window keeps its own workbook.
void WorkbookWindow::_file_open() {
    const QString path = dialogs_.open_file_name(
        this, {QStringLiteral("Open database"), start_folder(save_path_), WORKBOOK_FILTERS, {}});
    if (!path.isEmpty()) {
        manager_.open_workbook(path);
    }
}

void WorkbookWindow::_file_new() {
    manager_.new_workbook();
}

void WorkbookWindow::_file_start_menu() {
    manager_.return_to_start(this);
}

// Closes this window by the same route as its close button, including the question about unsaved
// edits. It does not end the program itself.
void WorkbookWindow::_file_exit() {
    _on_close();
}

void WorkbookWindow::_reports_compare_models() {
    try {
        // The report reads the backing file now; edits a tab has not saved are not in it.
        QPointer<phase_window::CompareModelsReportWindow> report =
            new phase_window::CompareModelsReportWindow(this, db_path_, dialogs_);
        // The report is shown after a short delay. Being the timer's context, it takes the pending
        // call with it if it is destroyed first.
        QTimer::singleShot(NEW_WINDOW_RAISE_DELAY_MS, report, [report] {
            if (report) {
                report->show();
                report->raise();
                report->activateWindow();
            }
        });
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Report Error"),
                         QStringLiteral("Could not open the report.\nDetails: ") + what_of(e));
    }
}

// Answers discard without asking when there is nothing to lose: the workbook has a file and
// neither tab holds edits. Otherwise the user decides.
UnsavedChoice WorkbookWindow::_confirm_discard_unsaved_workbook() {
    if (!(unsaved_ && !save_path_) && !has_pending_sheet_edits()) {
        return UnsavedChoice::discard;
    }
    return dialogs_.confirm_discard_unsaved_workbook(this);
}

bool WorkbookWindow::has_pending_sheet_edits() {
    // Both tabs are asked: a sheet keeps its edits when the user moves to the other tab.
    const bool db = db_app_ && db_app_->has_pending_sheet_edits();
    const bool model = model_app_ && model_app_->has_pending_sheet_edits();
    return db || model;
}

// Stores what both tabs hold before the window closes; false keeps it open. Different models are
// written one after the other, the tab in front last. With MODEL in front, DATABASE writes first,
// then MODEL reloads and writes; with DATABASE in front it is the reverse.
bool WorkbookWindow::store_pending_sheet_edits() {
    try {
        const bool model_in_front = model_app_ && tabs_->currentWidget() == model_app_;
        const bool model_pending = model_app_ && model_app_->has_pending_sheet_edits();
        const bool db_pending = db_app_ && db_app_->has_pending_sheet_edits();
        // A missing current model name equals no text, so without one the tabs are stored
        // separately.
        if (model_pending && db_pending &&
            db_app_->process_var().trimmed() == model_app_->current_model_name()) {
            return store_edits_of_both_tabs(model_in_front);
        }
        // Edits of different models: each tab stores its own; the second reads the file the
        // first one wrote before it writes.
        if (model_pending && !model_in_front) {
            model_app_->save_update_model();
        }
        if (db_pending) {
            db_app_->reload_db_silent();
            db_app_->save_or_update_model_silent();
        }
        if (model_pending && model_in_front) {
            // A reload is needed only if the DATABASE tab has just written to the file.
            if (db_pending) {
                model_app_->reload_db();
            }
            model_app_->save_update_model();
        }
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Save"),
                         QStringLiteral("Could not save:\n") + what_of(e));
        return false;
    }
    // A tab that refused (and said why) still holds its edits: the window stays.
    return !has_pending_sheet_edits();
}

bool WorkbookWindow::store_edits_of_both_tabs(bool model_in_front) {
    // Both tabs edited the same model: their changes are taken together cell by cell against
    // the stored model, and the tab in front stores the result in its own form. Where both
    // changed one cell the tab in front wins, and the user is told which cells those were.
    const QString name = model_app_->current_model_name().value_or(QString());
    // Both edits are taken before the store and the reloads below, after which the sheets no
    // longer hold them.
    const ModelEdit db_edit = db_app_->pending_edit();
    const ModelEdit model_edit = model_app_->pending_edit();
    // The edit of the tab in front is passed first, and the flag says whether that tab is MODEL.
    const MergedEdits merged = model_in_front ? merge_model_edits(model_edit, db_edit, true)
                                              : merge_model_edits(db_edit, model_edit, false);
    if (model_in_front) {
        // A refusal returns before the reloads, so both sheets keep their edits and the window
        // stays open.
        if (!model_app_->store_operations(merged.operations)) {
            return false;
        }
    } else {
        db_app_->store_operations(merged.operations);
    }
    // Both sheets show the model as now stored, so neither holds edits any more.
    db_app_->_reload_db_from_disk_and_refresh_ui();
    model_app_->_reload_db_from_disk_and_refresh_ui();
    // Shown after storing: it informs and offers no choice. With MODEL in front it says that the
    // MODEL tab's values were kept.
    if (!merged.clashes.empty()) {
        dialogs_.message(
            this, MessageKind::info, QStringLiteral("Save"),
            QStringLiteral("Both tabs changed these cells of '%1'; the %2 tab's values were "
                           "kept:\n\n%3")
                .arg(name, model_in_front ? QStringLiteral("MODEL") : QStringLiteral("DATABASE"),
                     QString::fromStdString(describe_clashes(merged.clashes))));
    }
    return !has_pending_sheet_edits();
}

// True means that closing may go on. A workbook with a file and no pending edits passes without a
// question.
bool WorkbookWindow::resolve_unsaved_before_close() {
    const bool never_saved = unsaved_ && !save_path_;
    if (!never_saved && !has_pending_sheet_edits()) {
        return true;
    }
    switch (_confirm_discard_unsaved_workbook()) {
    case UnsavedChoice::cancel:
        return false;
    case UnsavedChoice::save:
        // Sheet edits go into the backing file first, so that a following Save As copies them
        // along.
        if (!store_pending_sheet_edits()) {
            return false;
        }
        if (never_saved) {
            _file_save_as();
            // Save As returns nothing; a save path still missing shows that it was cancelled or
            // failed, and the window then stays.
            if (!save_path_) {
                return false;
            }
        }
        return true;
    // Nothing is written; the edits go when the tabs are deleted.
    case UnsavedChoice::discard:
        return true;
    }
    return false;
}

// The one way this window closes. Returns false if it stays open or was closed already, true once
// it is on its way out.
bool WorkbookWindow::_on_close() {
    if (closed_) {
        return false;
    }
    if (!resolve_unsaved_before_close()) {
        return false;
    }
    // The question ran the event loop; the window may have been closed meanwhile.
    if (closed_) {
        return false;
    }
    // Set before anything below runs, so a second request arriving during the clean-up returns at
    // once.
    closed_ = true;
    // The path is taken out of the member so that the destructor does not remove the file again.
    // The removal waits until the tabs are gone.
    const QString temporary = temporary_path_;
    temporary_path_.clear();
    hide();
    // The tabs go at once, so that none of their timers touches the backing file again; the
    // window itself goes once the command that closed it has returned.
    delete tabs_;
    tabs_ = nullptr;
    // Both tabs were children of the tab widget and died with it. Cleared pointers make the null
    // checks in the other methods hold until the window itself is deleted.
    db_app_ = nullptr;
    model_app_ = nullptr;
    // Only schedules the deletion, so `this` is still valid for the manager call below.
    deleteLater();
    if (!temporary.isEmpty()) {
        QFile::remove(temporary);
    }
    manager_.on_window_closed(this);
    return true;
}

// The event is refused in every case because _on_close hides the window and schedules its deletion
// itself. If the user cancels, the window simply remains.
void WorkbookWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    _on_close();
}

} // namespace zal
