/*
 * Lets the user edit the workbook's models in a sheet. The drop-down names a model, the session
 * holds the stored models with the current one and its baseline, and the editor turns a record
 * into rows and back. Commands that read the sheet commit the open cell first, then store through
 * the session, rebuild the drop-down and announce the change. After an own write the watcher is
 * told to remember the file's state; when it reports a change, the file is read again and unsaved
 * edits of a vanished model can be kept.
 */
#include "database_tab/db_app.h"
#include "widgets/model_dialogs.h"
#include "widgets/ui_scale.h"

#include "database_tab/db_prompts.h"
#include "database_tab/db_sheet.h"
#include "database_tab/db_sheet_editor.h"
#include "engine/workbook.h"
#include "widgets/app_paths.h"
#include "widgets/db_watch/db_change_watcher.h"
#include "widgets/dialog_service.h"
#include "widgets/grid/sheet_grid.h"
#include "widgets/icon_buttons.h"
#include "widgets/process_drop_down.h"
#include "widgets/qt_text.h"
#include "widgets/theme.h"
#include "widgets/workbook_controller.h"

#include <boost/json/string.hpp>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <exception>

namespace zal {

namespace {

// An empty path means the default workbook. A relative one is resolved at once, so a later change
// of the working directory does not move it.
QString absolute_or_default(const QString& path) {
    return path.isEmpty() ? default_workbook_path() : QFileInfo(path).absoluteFilePath();
}

std::optional<QString> qt_name(const std::optional<std::string>& name) {
    return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
}

// Lives as long as the program, so operations_of can return a reference to it when a record has no
// list.
const boost::json::array NO_OPERATIONS;

// A failed write of a command that throws its failure on to the caller.
class StoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString gone_model_question(const QString& name) {
    return QStringLiteral("The workbook file has changed and no longer holds the model '%1'.\n\n"
                          "Keep your unsaved edits as the model '%1' in the file? No discards "
                          "them.")
        .arg(name);
}

// The result refers into the record and lasts no longer than it. A null pointer, a record that is
// no object and operations that are no list all give the empty list.
const boost::json::array& operations_of(const boost::json::value* record) {
    if (record && record->is_object()) {
        if (const auto* ops = record->get_object().if_contains("operations");
            ops && ops->is_array()) {
            return ops->get_array();
        }
    }
    return NO_OPERATIONS;
}

} // namespace

DBApp::DBApp(DialogService& dialogs, const QString& db_path, QWidget* parent,
             std::optional<WorkbookRead> opened)
    : QFrame(parent), dialogs_(dialogs), db_path_(absolute_or_default(db_path)),
      session_(to_utf8(db_path_), std::move(opened)) {
    setObjectName(QStringLiteral("DBApp"));
    setAccessibleName(QStringLiteral("DATABASE"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each of the three adds its frame to the layout made above, so the order of the calls is the
    // order from top to bottom.
    build_toolbar();
    build_sheet_area();
    build_bottom_bar();

    // No name is selected yet, so the list is filled without a choice and the sheet stays blank
    // until a model is picked.
    _reload_combo_values();
    show_blank_template();

    // Made last because its callback reloads into the drop-down and the sheet, which must exist by
    // then. The methods that use watcher_ test it for null, as some of them could run before this
    // point.
    watcher_ = new DbChangeWatcher(this, to_utf8(db_path_),
                                   [this] { _reload_db_from_disk_and_refresh_ui(); });
    watcher_->_start_db_polling();
    watcher_->_bind_db_changed_event();
}

// Defined here, where DbSheetEditor is a complete type, as the std::unique_ptr that owns it needs
// for deletion.
DBApp::~DBApp() = default;

// --- Layout ------------------------------------------------------------------------------

QAbstractButton* DBApp::add_button(QWidget* parent, const char* icon_file, const char* tooltip,
                                   const char* fallback, int fallback_width,
                                   void (DBApp::*command)(), int width) {
    QAbstractButton* b = db_ui::_icon_button(
        parent, QString::fromUtf8(icon_file), QString::fromUtf8(tooltip),
        QString::fromUtf8(fallback), fallback_width, [this, command] { (this->*command)(); },
        width);
    // A click leaves the keyboard focus where it is, so an open cell editor is not ended by it.
    // This is why commands that need the sheet's values call commit_open_cell_edit themselves.
    b->setFocusPolicy(Qt::TabFocus);
    // The tooltip is also the key that button() searches by, so two buttons with the same tooltip
    // would leave the second out of reach.
    buttons_.emplace_back(QString::fromUtf8(tooltip), b);
    return b;
}

QAbstractButton* DBApp::button(const QString& tooltip) const {
    for (const auto& [name, b] : buttons_) {
        if (name == tooltip) {
            return b;
        }
    }
    return nullptr;
}

void DBApp::build_toolbar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("dbToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(ui_px(14), ui_px(10), ui_px(14), ui_px(10));
    row->setSpacing(0);

    row->addWidget(
        add_button(bar, "Add model button.png", "Add Model", "Add Model", 100, &DBApp::add_model));
    row->addSpacing(ui_px(8));
    row->addWidget(add_button(bar, "Delete Model button.png", "Delete Model", "Delete Model", 100,
                              &DBApp::delete_model));
    row->addSpacing(ui_px(8));
    row->addWidget(add_button(bar, "Rename model button.png", "Rename Model", "Rename", 0,
                              &DBApp::rename_selected_model, 42));
    row->addSpacing(ui_px(8));
    row->addWidget(
        add_button(bar, "Copy Model.png", "Copy Model", "Copy Model", 100, &DBApp::copy_model));

    row->addSpacing(ui_px(18));
    process_label_ = new QLabel(QStringLiteral("Process ID:"), bar);
    process_label_->setFont(point_font(12, false, CLASSIC_FACE));
    process_label_->setStyleSheet(css("color: %1;", {palette::INK}));
    row->addWidget(process_label_);
    row->addSpacing(ui_px(6));

    process_combo_ =
        new ProcessDropDown(bar, QSize(260, 32), 6, point_font(12, false, CLASSIC_FACE));
    process_label_->setBuddy(process_combo_);
    // `activated` is sent for a choice by the user and not for setCurrentIndex, so
    // set_process_text can change the shown name without starting a switch of models.
    connect(process_combo_, &QComboBox::activated, this, [this](int) { on_process_selected(); });
    row->addWidget(process_combo_);

    row->addStretch(1);
    row->addWidget(add_button(bar, "Return to Baseline.png", "Return to Baseline",
                              "Return to baseline", 140, &DBApp::return_to_baseline));
    row->addSpacing(ui_px(8));
    row->addWidget(add_button(bar, "Save Refresh button.png", "Save/Refresh", "Save/Refresh", 110,
                              &DBApp::save_or_update_model));
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void DBApp::build_sheet_area() {
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("dbSheetArea"));
    auto* box = new QVBoxLayout(area);
    box->setContentsMargins(ui_px(14), 0, ui_px(14), ui_px(8));
    sheet_ = new SheetGrid(area);
    sheet_->setAccessibleName(QStringLiteral("Process sheet"));
    box->addWidget(sheet_);
    editor_ = std::make_unique<DbSheetEditor>(sheet_);

    connect(sheet_, &SheetGrid::edit_begun, this, &DBApp::_on_begin_edit_cell);
    // A finished edit, a paste and a clearing of cells share one handler because all three change
    // values. A cancelled edit has its own, which leaves the cells alone.
    connect(sheet_, &SheetGrid::edit_ended, this, [this](int, int) { _on_sheet_changed(); });
    connect(sheet_, &SheetGrid::edit_cancelled, this, [this](int, int) { on_edit_cancelled(); });
    connect(sheet_, &SheetGrid::pasted, this, &DBApp::_on_sheet_changed);
    connect(sheet_, &SheetGrid::cells_cleared, this, &DBApp::_on_sheet_changed);
    connect(sheet_, &SheetGrid::return_pressed, this, [this](int, int) { _on_enter_move_down(); });
    connect(sheet_, &SheetGrid::context_menu_requested, this, &DBApp::_show_row_context_menu);
    // The stretch of 1 gives the sheet the spare height; the two bars are added without one.
    static_cast<QVBoxLayout*>(layout())->addWidget(area, 1);
}

void DBApp::build_bottom_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("dbBottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(ui_px(14), 0, ui_px(14), ui_px(14));
    row->setSpacing(0);
    row->addWidget(add_button(bar, "Add row icon.png", "Add Row", "Add Row", 90, &DBApp::add_row));
    row->addSpacing(ui_px(8));
    row->addWidget(
        add_button(bar, "delete row icon.png", "Delete Row", "Delete Row", 90, &DBApp::delete_row));
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// --- Paths and state ---------------------------------------------------------------------

void DBApp::set_db_path(const QString& path) {
    // The path is held here, in the session and in the watcher, and the three must change
    // together, or one file would be watched while another is written. The drop-down and the sheet
    // are not refreshed here.
    db_path_ = absolute_or_default(path);
    session_.set_path(to_utf8(db_path_));
    if (watcher_) {
        watcher_->set_db_path(to_utf8(db_path_));
    }
}

QString DBApp::process_var() const {
    return process_combo_->currentText();
}

// A name that is not listed gives index -1, which selects nothing, so the list must be rebuilt
// before a new name is set. Names that differ in case alone are kept apart.
void DBApp::set_process_text(const QString& name) {
    const int index = process_combo_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    process_combo_->setCurrentIndex(index);
}

// Setting the index does not send `activated`, so the handler for a user's choice is called by
// hand.
void DBApp::choose_process(const QString& name) {
    set_process_text(name);
    on_process_selected();
}

std::optional<QString> DBApp::current_model_name() const {
    return qt_name(session_.current_model());
}

std::optional<QString> DBApp::baseline_model_name() const {
    return qt_name(session_.baseline_model());
}

bool DBApp::has_model(const QString& name) const {
    return stored_model(name) != nullptr;
}

// Points into the session's store, or is null for an unknown name. A reload replaces the store, so
// the pointer must not be kept across one, nor across a dialog, during which one can happen.
const boost::json::value* DBApp::stored_model(const QString& name) const {
    return session_.store().get(to_utf8(name));
}

// Operations that are not a list give an empty baseline.
void DBApp::set_baseline(const QString& name, const boost::json::value& operations) {
    session_.set_baseline(to_utf8(name),
                          operations.is_array() ? operations.get_array() : NO_OPERATIONS);
}

void DBApp::set_current(const QString& name) {
    session_.set_current_model(to_utf8(name));
}

// The session is brought up to date first and the list is rebuilt before the name is selected in
// it. The notice goes out last, so that whoever receives it finds the tab finished. The sheet's
// rows are not touched.
void DBApp::select_stored_model(const QString& name, const boost::json::value& operations) {
    set_baseline(name, operations);
    set_current(name);
    _reload_combo_values();
    set_process_text(name);
    _notify_models_db_changed();
}

void DBApp::clear_baseline_and_current() {
    session_.clear_baseline_and_current();
}

WorkbookController* DBApp::_get_workbook_controller() const {
    return controller_;
}

// Any kind other than info is shown as an error.
void DBApp::show(const db::Message& message) {
    const QString title = QString::fromStdString(message.title);
    const QString text = QString::fromStdString(message.text);
    if (message.kind == db::Message::Kind::info) {
        dialogs_.message(this, MessageKind::info, title, text);
    } else {
        dialogs_.message(this, MessageKind::error, title, text);
    }
}

// Throws StoreFailure when the write fails, and callers rely on that to skip what follows a save.
// The file's state is remembered after a successful write alone.
void DBApp::write_model(const QString& name, const boost::json::object& record) {
    const StoreResult r = session_.save_model(to_utf8(name), record);
    if (!r) {
        throw StoreFailure(r.text());
    }
    remember_own_write();
}

// Needed after each write made through the session, or the watcher could take this tab's own save
// for a change by another program. write_model does it itself; the commands that call the session
// directly have to do it on their own.
void DBApp::remember_own_write() {
    if (watcher_) {
        watcher_->remember_file_state();
    }
}

void DBApp::_notify_models_db_changed() {
    if (watcher_) {
        watcher_->_notify_models_db_changed();
    }
}

// --- Sheet -------------------------------------------------------------------------------

void DBApp::_model_dict_to_sheet(const boost::json::value& model) {
    editor_->show_model(model);
}

boost::json::object DBApp::_sheet_to_model_dict(const QString& name) const {
    return editor_->to_model_dict(to_utf8(name));
}

void DBApp::_normalize_pct_cells_in_sheet() {
    editor_->normalize();
}

void DBApp::_apply_sheet_layout() {
    editor_->apply_layout();
}

void DBApp::show_blank_template() {
    editor_->replace_rows({});
}

std::vector<int> DBApp::_get_target_selected_rows() const {
    return editor_->target_rows();
}

void DBApp::commit_open_cell_edit() {
    sheet_->commit_editor();
}

// Tells the watcher that a cell editor is open. Whatever ends the edit must reach
// _on_sheet_changed or on_edit_cancelled, as those two clear the mark again.
void DBApp::_on_begin_edit_cell(int /*row*/, int /*column*/) {
    if (watcher_) {
        watcher_->set_editing(true);
    }
}

// The mark is cleared before the cells are normalised, since the editor is already closed. Pastes
// and clearings come through here too, without an edit_begun before them.
void DBApp::_on_sheet_changed() {
    if (watcher_) {
        watcher_->set_editing(false);
    }
    _normalize_pct_cells_in_sheet();
}

void DBApp::on_edit_cancelled() {
    // No editor is open any more, so a change seen meanwhile may reload.
    if (watcher_) {
        watcher_->set_editing(false);
    }
}

// Does nothing on the last row: with 10 rows and row 9 current, 9 + 1 reaches the row count. No
// row is added there.
void DBApp::_on_enter_move_down() {
    const auto cur = sheet_->current_cell();
    if (!cur || cur->row + 1 >= sheet_->row_count()) {
        return;
    }
    sheet_->select_cell(cur->row + 1, cur->column);
    sheet_->scroll_to_cell(cur->row + 1, cur->column);
}

void DBApp::add_row() {
    commit_open_cell_edit();
    const QString name = process_var().trimmed();
    if (name.isEmpty() || !has_model(name)) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("First, you must add/select a model."));
        return;
    }
    // Refused when the stored model and the sheet are both without rows. A row in either one is
    // enough to allow another.
    if (operations_of(stored_model(name)).empty() && sheet_->row_count() == 0) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("The model is empty. You must first add a model with "
                                        "operations."));
        return;
    }
    editor_->add_default_row();
}

void DBApp::insert_row_above() {
    commit_open_cell_edit();
    const auto targets = _get_target_selected_rows();
    if (targets.empty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("Select a row to insert above."));
        return;
    }
    // With several rows selected, one row is inserted, above the first target.
    editor_->insert_row_above(std::max(0, targets.front()));
}

void DBApp::delete_row() {
    commit_open_cell_edit();
    // An empty sheet is passed over without a message; the message below is for a sheet with rows
    // but no selection.
    if (sheet_->row_count() == 0) {
        return;
    }
    const auto targets = _get_target_selected_rows();
    if (targets.empty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("Select a row to delete."));
        return;
    }
    editor_->delete_rows(targets);
}

void DBApp::_show_row_context_menu(const QPoint& viewport_pos, const QPoint& global_pos) {
    int row = sheet_->row_at_position(viewport_pos);
    // A click outside the rows falls back to the row of the current cell. Without one `row` stays
    // -1 and the selection is left as it was.
    if (row < 0) {
        if (const auto cur = sheet_->current_cell()) {
            row = cur->row;
        }
    }
    // The menu's actions work on the selection and not on the clicked position, so the row has to
    // be selected first. If the whole row cannot be, its first cell is.
    if (row >= 0 && !sheet_->select_whole_row(row)) {
        sheet_->select_cell(row, 0);
    }
    // A menu still open from an earlier click is closed, so that there is one at a time.
    if (row_menu_) {
        row_menu_->close();
    }
    // popup() returns at once, so the menu has to outlive this call. It is made on the heap and
    // deletes itself when it closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTearOffEnabled(false);
    menu->setAccessibleName(QStringLiteral("Row menu"));
    menu->addAction(QStringLiteral("Insert Row Above"), this, &DBApp::insert_row_above);
    menu->addAction(QStringLiteral("Delete Row"), this, &DBApp::delete_row);
    row_menu_ = menu;
    menu->popup(global_pos);
}

// --- Model list --------------------------------------------------------------------------

void DBApp::_reload_combo_values() {
    // The choice is kept by name, as positions shift when models are added, renamed or deleted. A
    // name that is no longer listed leaves nothing selected.
    const QString keep = process_var().trimmed();
    const auto names = session_.store().names();
    // Clearing and filling change the current index several times; blocking the signals keeps
    // those steps from listeners.
    const QSignalBlocker quiet(process_combo_);
    process_combo_->clear();
    // Without models the list holds one blank entry, which process_var returns as empty text like
    // no choice at all.
    if (names.empty()) {
        process_combo_->addItem(QString());
    }
    for (const auto& n : names) {
        process_combo_->addItem(QString::fromStdString(n));
    }
    const int index =
        keep.isEmpty() ? -1
                       : process_combo_->findText(keep, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Set even for -1, because a combo box makes the first item added to an empty list its current
    // one.
    process_combo_->setCurrentIndex(index);
}

// --- Model commands ----------------------------------------------------------------------

bool DBApp::_persist_sheet_to_model(const QString& raw_name, PersistOptions options) {
    // Returns false, with nothing written, for an empty name or one that is not stored, so a save
    // through here never brings a deleted model back. It returns true also when there was nothing
    // to write. A failed write throws before the baseline and the current model are changed.
    const QString name = raw_name.trimmed();
    if (name.isEmpty() || !has_model(name)) {
        return false;
    }
    boost::json::object record = _sheet_to_model_dict(name);
    // A sheet that still shows the stored model as it was loaded would only rewrite the file
    // in another form; leaving it alone keeps the stored values exactly, and keeps writes of
    // other programs since the last reload.
    const bool unchanged =
        current_model_name() == name &&
        !session_.has_pending_edits(editor_->rows(), editor_->origins(), to_utf8(name));
    if (!unchanged) {
        write_model(name, record);
    }
    // Uses the sheet's operations even when the write was skipped, as the sheet then has no
    // pending edits against the stored model.
    if (options.update_baseline) {
        set_baseline(name, record.at("operations"));
    }
    set_current(name);
    // A caller that is switching models turns this off: the drop-down already names the next
    // model, and setting it back would lose the choice.
    if (options.sync_ui) {
        _reload_combo_values();
        set_process_text(name);
    }
    // Without a write there is no change to announce.
    if (options.notify && !unchanged) {
        _notify_models_db_changed();
    }
    return true;
}

// Saves under the session's current model and not under the drop-down's text, which may already
// name another one. Returns false when there is no current model.
bool DBApp::_persist_current_sheet_if_needed(bool notify) {
    const auto current = current_model_name();
    if (!current) {
        return false;
    }
    return _persist_sheet_to_model(*current, {.notify = notify});
}

void DBApp::on_process_selected() {
    commit_open_cell_edit();
    const QString target = process_var().trimmed();
    if (target.isEmpty()) {
        return;
    }
    // By now the drop-down names the new model while the sheet still holds the rows of the old
    // one, so these are saved under the old name before they are replaced. Picking the shown model
    // again skips this and shows its stored rows.
    if (const auto current = current_model_name(); current && *current != target) {
        try {
            _persist_sheet_to_model(*current, {.sync_ui = false});
        } catch (...) {
            // Switching never stops on the model left behind.
        }
    }
    set_process_text(target);
    // Looked up after the save above, since a write can change the store that the pointer leads
    // into.
    const boost::json::value* record = stored_model(target);
    // The name is no longer stored. The baseline and the current model are cleared with the sheet,
    // so that no later save puts the blank rows under an old name.
    if (!record) {
        show_blank_template();
        clear_baseline_and_current();
        return;
    }
    set_baseline(target, operations_of(record));
    set_current(target);
    _model_dict_to_sheet(*record);
}

std::optional<QString> DBApp::_prompt_text(const QString& title, const QString& label) {
    ModelNameDialog dialog(this, title, label, {}, NamePromptLook::database_tab);
    dialogs_.exec_dialog(dialog);
    return dialog.answer();
}

std::optional<std::pair<QString, int>> DBApp::_prompt_model_name_and_ops(const QString& title) {
    ModelNameCountDialog dialog(this, dialogs_, title);
    dialogs_.exec_dialog(dialog);
    return dialog.answer();
}

void DBApp::add_model() {
    commit_open_cell_edit();
    const auto answer = _prompt_model_name_and_ops();
    if (!answer) {
        return;
    }
    const QString name = answer->first.trimmed();
    if (name.isEmpty()) {
        return;
    }
    // Asked before the sheet is touched, so a name that is refused at once costs the user nothing.
    if (const auto refused = session_.refuse_new_name(to_utf8(name))) {
        show(*refused);
        return;
    }
    // The sheet is about to show the new model: what was edited in the one shown so far is
    // kept in that model, as switching models does.
    try {
        _persist_current_sheet_if_needed();
    } catch (...) {
    }
    // Taken after the save and before the sheet is filled anew, so that a refusal below can put
    // back both the rows and the operations they stand for.
    const db::SheetRows previous = editor_->rows();
    const db::RowOrigins previous_origins = editor_->origins();
    // The new rows go through the sheet and the record is read back from it, so what is stored is
    // exactly what the sheet gives for these rows.
    editor_->replace_rows(db::new_model_rows(answer->second));
    const boost::json::object record = _sheet_to_model_dict(name);
    if (const auto refused = session_.add_model(to_utf8(name), record)) {
        editor_->replace_rows(previous, previous_origins);
        show(*refused);
        return;
    }
    // session_.add_model stores the model without passing through write_model, so the file's state
    // is remembered here.
    remember_own_write();
    select_stored_model(name, record.at("operations"));
    dialogs_.message(this, MessageKind::info, QStringLiteral("Done"),
                     QStringLiteral("Model '%1' added correctly.").arg(name));
}

void DBApp::copy_model() {
    commit_open_cell_edit();
    // The session's current model comes before the drop-down's text, as it is the one whose rows
    // the sheet holds.
    const QString src = current_model_name().value_or(process_var()).trimmed();
    if (src.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Copy Model"),
                         QStringLiteral("Select a model first."));
        return;
    }
    // Edits in the sheet are stored first, so the copy includes them. If that fails, the command
    // goes on and copies the model as it is stored.
    try {
        _persist_sheet_to_model(src);
    } catch (...) {
    }
    const QString missing =
        QStringLiteral("The model '%1' does not exist in the database.").arg(src);
    if (!has_model(src)) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Copy Model"), missing);
        return;
    }
    const auto answer = _prompt_text(QStringLiteral("Copy Model"),
                                     QStringLiteral("New name for the copy of '%1':").arg(src));
    if (!answer || answer->trimmed().isEmpty()) {
        return;
    }
    const QString new_name = answer->trimmed();
    // Looked up again inside: a reload while the name was asked for replaces the store.
    if (const auto refused = session_.copy_model(to_utf8(src), to_utf8(new_name))) {
        show(*refused);
        return;
    }
    remember_own_write();
    // The list is rebuilt first because set_process_text finds listed names alone; the sheet then
    // shows the copy as it was stored.
    _reload_combo_values();
    set_process_text(new_name);
    _model_dict_to_sheet(*stored_model(new_name));
    _notify_models_db_changed();
    dialogs_.message(this, MessageKind::info, QStringLiteral("Done"),
                     QStringLiteral("Model '%1' created as a copy of '%2'.").arg(new_name, src));
}

void DBApp::rename_selected_model() {
    commit_open_cell_edit();
    const QString old_name = current_model_name().value_or(process_var()).trimmed();
    if (old_name.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Rename Model"),
                         QStringLiteral("Select a model first."));
        return;
    }
    // Edits are stored under the old name while it still exists, as the sheet is filled again from
    // the store after the rename.
    try {
        _persist_sheet_to_model(old_name);
    } catch (...) {
    }
    const auto answer = _prompt_text(QStringLiteral("Rename Model"),
                                     QStringLiteral("New name for '%1':").arg(old_name));
    if (!answer || answer->trimmed().isEmpty()) {
        return;
    }
    const QString new_name = answer->trimmed();
    if (const auto refused = session_.rename_model(to_utf8(old_name), to_utf8(new_name))) {
        show(*refused);
        return;
    }
    remember_own_write();
    _reload_combo_values();
    set_process_text(new_name);
    // Shows the renamed model as a choice by the user would. Should the session still have the old
    // name as its current model, the save in there finds no such model and writes nothing.
    on_process_selected();
    _notify_models_db_changed();
}

void DBApp::delete_model() {
    const QString name = process_var().trimmed();
    if (name.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("Select a model in Process ID."));
        return;
    }
    if (!has_model(name)) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Notice"),
                         QStringLiteral("That model does not exist in the database."));
        return;
    }
    if (!dialogs_.question(
            this, QStringLiteral("Confirm"),
            QStringLiteral("\u00BFAre you sure you want to delete '%1'?").arg(name))) {
        return;
    }
    // Looked up again inside: the question ran the event loop.
    if (const auto refused = session_.delete_model(to_utf8(name))) {
        show(*refused);
        return;
    }
    remember_own_write();
    // The choice is dropped before the list is rebuilt, because _reload_combo_values would
    // otherwise look for the deleted name again.
    process_combo_->setCurrentIndex(-1);
    _reload_combo_values();
    show_blank_template();
    // Without this the session would go on naming the deleted model as current, and the next
    // switch of models would start from it.
    clear_baseline_and_current();
    _notify_models_db_changed();
    dialogs_.message(this, MessageKind::info, QStringLiteral("Done"),
                     QStringLiteral("Model deleted correctly."));
}

void DBApp::save_or_update_model() {
    commit_open_cell_edit();
    const QString name = process_var().trimmed();
    const QString select_model = QStringLiteral("Select a model in Process ID.");
    if (name.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"), select_model);
        return;
    }
    // In a window with a controller, the model is stored first and the window's own save follows.
    // A failed write throws past _file_save, so the window does not save after it, and one message
    // covers both steps.
    if (WorkbookController* window = _get_workbook_controller()) {
        try {
            if (!save_or_update_model_silent()) {
                dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                                 select_model);
                return;
            }
            window->_file_save();
        } catch (const std::exception& e) {
            dialogs_.message(this, MessageKind::error, QStringLiteral("Save"),
                             QStringLiteral("Could not save the workbook.\n\nDetails: ") +
                                 what_of(e));
        }
        return;
    }
    // Without a controller, storing the model is the whole save. Unlike _persist_sheet_to_model,
    // this writes whether or not the sheet has changed and does not ask if the name is stored
    // already.
    const boost::json::object record = _sheet_to_model_dict(name);
    try {
        write_model(name, record);
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Save/Refresh"),
                         QStringLiteral("Could not save the model.\nDetails: ") + what_of(e));
        return;
    }
    select_stored_model(name, record.at("operations"));
}

// False means that no model is chosen; a failed write leaves as an exception instead, so callers
// have to handle both. A successful save also makes the saved operations the new baseline.
bool DBApp::save_or_update_model_silent() {
    commit_open_cell_edit();
    const QString name = process_var().trimmed();
    if (name.isEmpty()) {
        return false;
    }
    const boost::json::object record = _sheet_to_model_dict(name);
    write_model(name, record);
    select_stored_model(name, record.at("operations"));
    return true;
}

// The open cell is committed first so that a value still being typed counts. The origins go with
// the rows so that each edit is taken against the operation its row came from.
ModelEdit DBApp::pending_edit() {
    commit_open_cell_edit();
    return session_.edit_of(editor_->rows(), editor_->origins(), to_utf8(process_var().trimmed()));
}

// Stores operations handed in by the caller under the name in the drop-down. The sheet is neither
// read nor refilled here. A failed write throws and leaves the baseline and the current model as
// they were.
void DBApp::store_operations(const boost::json::array& operations) {
    const QString name = process_var().trimmed();
    const boost::json::object record = database_record(to_utf8(name), operations);
    write_model(name, record);
    select_stored_model(name, record.at("operations"));
}

// Commits the open cell as well, so asking can itself change the sheet. Without a chosen model
// nothing counts as pending.
bool DBApp::has_pending_sheet_edits() {
    commit_open_cell_edit();
    const QString name = process_var().trimmed();
    if (name.isEmpty()) {
        return false;
    }
    return session_.has_pending_edits(editor_->rows(), editor_->origins(), to_utf8(name));
}

void DBApp::return_to_baseline() {
    const QString name = process_var().trimmed();
    if (name.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Return to Baseline"),
                         QStringLiteral("Select a model in Process ID"));
        return;
    }
    // The session keeps one baseline. If it is missing or belongs to another model, the operations
    // stored now become the baseline, and the sheet then simply shows the stored model.
    if (!session_.baseline_ops() || baseline_model_name() != name) {
        const boost::json::value* record = stored_model(name);
        if (!record) {
            dialogs_.message(
                this, MessageKind::error, QStringLiteral("Return to Baseline"),
                QStringLiteral("The model '%1' do not exist in the database.").arg(name));
            return;
        }
        set_baseline(name, operations_of(record));
    }
    // Built for display alone: nothing is written, so the stored model stays as it is until the
    // next save.
    boost::json::object shown;
    shown.emplace("line_name", boost::json::string(to_utf8(name)));
    // There is a baseline by now, either found above or just set, so it can be read without a
    // test.
    shown.emplace("operations", *session_.baseline_ops());
    // The baseline's rows stand for the operations they are stored as now, which the MODEL
    // tab may have saved otherwise since: the close question then takes each edit against
    // the right operation.
    const db::RowOrigins stored_at = session_.baseline_origins();
    editor_->show_model(shown, &stored_at);
}

void DBApp::load_model() {
    // Refills the sheet from the store and replaces whatever it shows. The baseline and the
    // current model are not set here, unlike in on_process_selected.
    const QString name = process_var().trimmed();
    if (name.isEmpty()) {
        dialogs_.message(this, MessageKind::info, QStringLiteral("Attention"),
                         QStringLiteral("Please select a model in Process ID."));
        return;
    }
    const boost::json::value* record = stored_model(name);
    if (!record) {
        dialogs_.message(
            this, MessageKind::error, QStringLiteral("Error"),
            QStringLiteral("The model '%1' does not exist in the database.").arg(name));
        return;
    }
    _model_dict_to_sheet(*record);
}

void DBApp::reload_db() {
    try {
        reload_db_silent_or_throw();
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Error"),
                         QStringLiteral("Could not reload the database.\nDetails: ") + what_of(e));
        return;
    }
    dialogs_.message(this, MessageKind::info, QStringLiteral("Done"),
                     QStringLiteral("Database reloaded:\n") + db_path_);
}

void DBApp::reload_db_silent() {
    // A failed reload is passed over and the drop-down keeps the list it had; reload_db is the
    // variant that reports the failure.
    try {
        reload_db_silent_or_throw();
    } catch (...) {
    }
}

void DBApp::reload_db_silent_or_throw() {
    // The file's state is noted before the file is read. If another program writes in between, the
    // file differs from the noted state and the change can still be noticed; noted afterwards, it
    // would be missed.
    if (watcher_) {
        watcher_->remember_file_state();
    }
    session_.reload();
    _reload_combo_values();
}

void DBApp::_reload_db_from_disk_and_refresh_ui() {
    const QString previous = process_var().trimmed();
    // The model shown as this tab last read it: if the new file no longer holds it, this tells
    // whether the sheet holds edits of it.
    std::optional<boost::json::value> shown_before;
    // The record is copied because the reload replaces the store it lies in. This is done just
    // when the drop-down and the session name the same model, as the sheet's rows belong to the
    // session's current one.
    if (!previous.isEmpty() && current_model_name() == previous) {
        if (const boost::json::value* record = stored_model(previous)) {
            shown_before = *record;
        }
    }
    reload_db_silent_or_throw();
    if (previous.isEmpty()) {
        return;
    }
    // The model is still in the file, so the sheet is filled again from it. The name is set first
    // because load_model reads it from the drop-down.
    if (has_model(previous)) {
        set_process_text(previous);
        load_model();
        return;
    }
    if (shown_before && keep_edits_of_gone_model(previous, *shown_before)) {
        return;
    }
    show_first_model();
}

bool DBApp::keep_edits_of_gone_model(const QString& name, const boost::json::value& before) {
    // Compared with the record from before the reload, since the store no longer has one for this
    // name.
    const ModelEdit edit =
        session_.edit_of(editor_->rows(), editor_->origins(), to_utf8(name), &before);
    // No question is asked when there are no edits or when the sheet has no operations to keep.
    // False sends the caller on to the first model, as do a No and a failed write.
    if (!has_pending_edits(edit) || edit.operations.empty()) {
        return false;
    }
    if (!dialogs_.question(this, QStringLiteral("Attention"), gone_model_question(name))) {
        return false;
    }
    // The model comes back as it was, other members included, with the sheet's operations.
    boost::json::value record = before;
    // Replacing the one member keeps the others as they were. A record that was no object has no
    // members to keep and is built anew from the name and the operations.
    if (record.is_object()) {
        put_ordered(record.get_object(), "operations", boost::json::value(edit.operations));
    } else {
        record = database_record(to_utf8(name), edit.operations);
    }
    try {
        write_model(name, record.as_object());
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Error"),
                         QStringLiteral("Could not keep the edits.\nDetails: ") + what_of(e));
        return false;
    }
    // Makes the kept model the chosen one again, as the reload has already taken its name off the
    // list. The sheet needs no refill, since its rows are what was just stored.
    select_stored_model(name, boost::json::value(operations_of(&record)));
    return true;
}

void DBApp::show_first_model() {
    const auto names = session_.store().names();
    // A file without models leaves the tab as after a deletion: nothing chosen, a blank sheet and
    // no current model that a later save could use.
    if (names.empty()) {
        process_combo_->setCurrentIndex(-1);
        show_blank_template();
        clear_baseline_and_current();
        return;
    }
    // As the MODEL tab does: both tabs then show the same model of the file.
    const QString first = QString::fromStdString(names.front());
    set_process_text(first);
    // The name comes from the store's own list with no reload in between, so a record is expected
    // here and is read below without a test.
    const boost::json::value* record = stored_model(first);
    set_baseline(first, operations_of(record));
    set_current(first);
    _model_dict_to_sheet(*record);
}

} // namespace zal
