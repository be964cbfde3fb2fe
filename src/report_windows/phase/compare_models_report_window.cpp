/*
 * Builds a window that compares two models, lists their changes, and turns clicks, drags and keys
 * into calls on one shared session. The model and the view show the session's change list, so a
 * command alters the session first and then rebuilds or refreshes the rows. Commands that replace
 * the list first ask about unsaved edits, then read the drop-downs, run, and show the returned
 * messages. A drag goes from on_drag_start through on_drag_motion, whose timer fires reorder_step,
 * to on_drag_release. While it lasts, dragged_row_ and last_drop_index_ follow the moving row.
 */
#include "report_windows/phase/compare_models_report_window.h"

#include "report_pdf/phase_report_pdf.h"
#include "report_windows/phase/app_message_dialog.h"
#include "report_windows/phase/change_list_view.h"
#include "report_windows/phase/change_rows.h"
#include "reports/output_target.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_plan.h"
#include "widgets/app_icon.h"
#include "widgets/dialog_service.h"
#include "widgets/modal_window.h"
#include "widgets/pill_button.h"
#include "widgets/qt_text.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace zal::phase_window {

namespace {

// Delays in milliseconds counted from construction, not from one try to the next: the last try
// comes 300 ms after the first was set up.
constexpr int ICON_RETRY_MS[] = {0, 50, 150, 300};
constexpr int DROPDOWN_W = 280;
// The margins are used both by build_layout and by opening_width. A margin changed in the layout
// alone would make the computed opening width too small or too large for the columns.
constexpr int OUTER_MARGIN = 16;
constexpr int LIST_MARGIN = 18;
// Room for the window frame that the available screen area also has to hold.
constexpr int FRAME_ALLOWANCE = 16;

// The size is in points and is not passed through ui_px, unlike the pixel sizes around it. The
// style hint steers Qt to a sans-serif font when none of the listed families is installed.
QFont ui_font(int points, bool bold = false) {
    QFont f;
    f.setFamilies(ui_font_families());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QFrame* panel(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    // The `#name` selector keeps the background and the rounded corners on the panel itself; a
    // plain QFrame rule would also reach frames nested in it, and QLabel is a QFrame. The name
    // must therefore match the object name set above.
    f->setStyleSheet(ui_css(css("#%3 { background: %1; border-radius: 14px; }"
                                "QLabel { background: transparent; color: %2; }",
                                {palette::PANEL_WHITE, palette::DARK_INK})
                                .arg(name)));
    return f;
}

QLabel* label(QWidget* parent, const QString& text, const QFont& font) {
    auto* l = new QLabel(text, parent);
    // Plain text is forced because Qt otherwise guesses the format: a change text that holds
    // something like "<b>" would be rendered as markup instead of being shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

} // namespace

CompareModelsReportWindow::CompareModelsReportWindow(QWidget* master, const QString& db_path,
                                                     DialogService& dialogs)
    : QWidget(master, Qt::Window), dialogs_(dialogs) {
    // Closing the window destroys it, so it has to be created with new, and a caller that keeps
    // the pointer must not use it after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Generate Phase Report"));
    setAccessibleName(QStringLiteral("Generate Phase Report"));
    resize(ui_px(QSize(WIDTH, HEIGHT)));
    setMinimumSize(ui_px(QSize(MIN_W, MIN_H)));
    // Some window managers replace a new window's icon once it is mapped.
    for (const int ms : ICON_RETRY_MS) {
        // Passing `this` as the context cancels the call if the window is destroyed before the
        // delay is over.
        QTimer::singleShot(ms, this, [this] { apply_app_icon(this); });
    }
    apply_app_icon(this);

    reorder_timer_.setSingleShot(true);
    reorder_timer_.setInterval(REORDER_THROTTLE_MS);
    connect(&reorder_timer_, &QTimer::timeout, this, &CompareModelsReportWindow::reorder_step);

    // The layout comes first, since filling the choices and loading the file both use the
    // drop-downs and the description label created there.
    build_layout();
    refresh_model_choices();

    const std::string path = phase::initial_db_path(db_path.toStdString());
    if (!path.empty()) {
        _load_db(to_qstring(path));
    }
    const QScreen* screen = master ? master->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without a screen the available width counts as 0, and opening_width then falls back to its
    // minimum.
    const int width = opening_width(screen ? screen->availableGeometry().width() : 0);
    center_window(this, width, ui_px(HEIGHT), master);
}

// Takes the width that shows all columns, limits it to the screen less the frame allowance, then
// raises it to WIDTH if needed. At 100 % the columns need 1737 + 96 = 1833 px: a 1920 px screen
// gives 1833, while a 1366 px screen gives min(1833, 1350) = 1350, raised to 1400. The minimum
// wins over the screen, so the window can be wider than a small one.
int CompareModelsReportWindow::opening_width(int available_width) {
    // Every column, the list's margins on both sides, the vertical scrollbar's gutter and the
    // window's own margins, at the zoom of the moment; the frame keeps its size.
    const int all_columns =
        row_total_width() +
        ui_px(2 * OUTER_MARGIN + LIST_MARGIN + HEADER_PADX_EXTRA + LIST_MARGIN + SCROLLBAR_GUTTER);
    return std::max(ui_px(WIDTH), std::min(all_columns, available_width - FRAME_ALLOWANCE));
}

CompareModelsReportWindow::~CompareModelsReportWindow() = default;

void CompareModelsReportWindow::build_layout() {
    setObjectName(QStringLiteral("phaseReport"));
    setStyleSheet(css("#phaseReport { background: %1; }", {palette::WINDOW_GREY}));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        ui_px(QMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN)));
    outer->setSpacing(ui_px(10));

    // Creates a button that runs a member function of the window and records it in buttons_, where
    // button() looks it up by its text. The parent widget owns the button; buttons_ only points to
    // it.
    const auto add_button = [this](QWidget* parent, QHBoxLayout* row, const QString& text,
                                   void (CompareModelsReportWindow::*command)()) {
        auto* b = _pill_button(
            parent, text, [this, command] { (this->*command)(); }, model_ui::pill_style(),
            model_ui::PILL_BTN_SIZE);
        b->setAccessibleName(text);
        buttons_.push_back(b);
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };

    // Top panel: title, description and the two CSV buttons.
    QFrame* top = panel(this, QStringLiteral("topPanel"));
    top->setAccessibleName(QStringLiteral("Report files"));
    auto* top_row = new QHBoxLayout(top);
    top_row->setContentsMargins(ui_px(QMargins(16, 12, 16, 12)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(ui_px(4));
    texts->addWidget(label(top, QStringLiteral("Phase Report"), ui_font(18, true)));
    description_ = label(top, to_qstring(std::string(phase::DESCRIPTION)), ui_font(11));
    description_->setWordWrap(true);
    description_->setMaximumWidth(ui_px(900));
    texts->addWidget(description_);
    top_row->addLayout(texts, 1);
    add_button(top, top_row, QStringLiteral("Open CSV"), &CompareModelsReportWindow::_open_csv);
    add_button(top, top_row, QStringLiteral("Export CSV"), &CompareModelsReportWindow::_export_csv);
    outer->addWidget(top);

    // Selection panel: the two models and the commands that compare them.
    QFrame* sel = panel(this, QStringLiteral("selectionPanel"));
    sel->setAccessibleName(QStringLiteral("Model selection"));
    auto* sel_row = new QHBoxLayout(sel);
    sel_row->setContentsMargins(ui_px(QMargins(16, 10, 16, 10)));
    sel_row->setSpacing(ui_px(8));
    // Reads view_ when it is called, not when it is defined, so the view has to exist before the
    // first drop-down is added.
    const auto add_choice = [this, sel, sel_row](const QString& caption, const QString& name) {
        QLabel* l = label(sel, caption, ui_font(11, true));
        auto* box = new QComboBox(sel);
        box->setFixedWidth(ui_px(DROPDOWN_W));
        box->setFont(ui_font(11));
        box->setAccessibleName(name);
        // On Linux a drop-down's accessible name is its value; the description says what it is.
        box->setAccessibleDescription(name);
        l->setBuddy(box);
        // The wheel scrolls the list instead of switching models by accident.
        box->installEventFilter(view_);
        sel_row->addWidget(l);
        sel_row->addWidget(box);
        sel_row->addSpacing(ui_px(12));
        return box;
    };

    // The list first, so the drop-downs can hand it their wheel events.
    QFrame* list = panel(this, QStringLiteral("listPanel"));
    list->setAccessibleName(QStringLiteral("Change list"));
    // The model keeps a reference to this very vector. Commands may replace its contents, but the
    // rows are a separate copy of the texts and stay stale until rebuild or refresh_all runs.
    model_ = new ChangeListModel(session_.changes, this);
    view_ = new ChangeListView(*model_, list);

    baseline_ = add_choice(QStringLiteral("Baseline:"), QStringLiteral("Baseline model"));
    improved_ = add_choice(QStringLiteral("Improved:"), QStringLiteral("Improved model"));
    sel_row->addStretch(1);
    add_button(sel, sel_row, QStringLiteral("Reload"), &CompareModelsReportWindow::_reload_changes);
    add_button(sel, sel_row, QStringLiteral("Generate Rebalance Actions"),
               &CompareModelsReportWindow::_generate_changes);
    // The place on screen follows the order of addWidget, not of creation, so this panel sits
    // above the list although the list was created before the drop-downs.
    outer->addWidget(sel);

    auto* list_col = new QVBoxLayout(list);
    list_col->setContentsMargins(
        ui_px(QMargins(LIST_MARGIN + HEADER_PADX_EXTRA, 10, LIST_MARGIN, 10)));
    list_col->setSpacing(ui_px(10));
    list_col->addWidget(view_, 1);
    auto* footer = new QHBoxLayout;
    hint_ = label(list,
                  QStringLiteral("Tip: drag using the \u2261 symbol to reorder, or move the "
                                 "selected change with Alt+Up and Alt+Down."),
                  ui_font(10));
    footer->addWidget(hint_);
    footer->addStretch(1);
    add_button(list, footer, QStringLiteral("Generate Phase Plan"),
               &CompareModelsReportWindow::_generate_phase_plan);
    list_col->addLayout(footer);
    outer->addWidget(list, 1);

    connect(view_, &ChangeListView::row_clicked, this, &CompareModelsReportWindow::_select_row);
    connect(view_, &ChangeListView::handle_pressed, this,
            &CompareModelsReportWindow::on_drag_start);
    connect(view_, &ChangeListView::drag_moved, this, &CompareModelsReportWindow::on_drag_motion);
    connect(view_, &ChangeListView::drag_released, this,
            &CompareModelsReportWindow::on_drag_release);
    // Reordering without a mouse; the window's shortcuts also reach it from the list's editors.
    for (const auto& [key, step] : {std::pair{Qt::Key_Up, -1}, std::pair{Qt::Key_Down, 1}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The step is copied into the lambda under a new name because a structured binding cannot
        // be captured directly before C++20.
        connect(shortcut, &QShortcut::activated, this, [this, s = step] { move_selected(s); });
    }
    // A choice made by the user reaches the session at once. Changes made by the code itself run
    // under a signal blocker and do not pass through here, which is why the commands call
    // read_selections first.
    connect(baseline_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { session_.baseline_selection = t.toStdString(); });
    connect(improved_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { session_.improved_selection = t.toStdString(); });
}

QPushButton* CompareModelsReportWindow::button(const QString& text) const {
    for (QPushButton* b : buttons_) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

int CompareModelsReportWindow::selected_row() const {
    const auto& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].selected()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CompareModelsReportWindow::show_message(const reports::Message& m) {
    const QString kind = m.kind == reports::Message::Kind::error     ? QStringLiteral("error")
                         : m.kind == reports::Message::Kind::warning ? QStringLiteral("warning")
                                                                     : QStringLiteral("info");
    show_app_message(dialogs_, this, kind, to_qstring(m.title), to_qstring(m.text));
}

void CompareModelsReportWindow::show_messages(const std::vector<reports::Message>& messages) {
    for (const auto& m : messages) {
        show_message(m);
    }
}

// Signals are blocked so that showing a name does not write back into the session. An empty name
// shows the first choice when there is one; the session still holds the empty name until
// read_selections copies what is on show.
void CompareModelsReportWindow::set_choice(QComboBox* box, const QString& name) {
    const QSignalBlocker block(box);
    const int i = box->findText(name);
    if (i >= 0 && !name.isEmpty()) {
        box->setCurrentIndex(i);
        return;
    }
    // A remembered name the file no longer holds stays on show, as typed, without becoming a
    // choice.
    box->setPlaceholderText(name);
    box->setCurrentIndex(name.isEmpty() && box->count() > 0 ? 0 : -1);
}

void CompareModelsReportWindow::refresh_model_choices() {
    for (QComboBox* box : {baseline_, improved_}) {
        // Clearing a box and adding its first item both change the current text. Unblocked, those
        // signals would overwrite the remembered selection before set_choice below can restore it.
        const QSignalBlocker block(box);
        box->clear();
        box->setPlaceholderText({});
        for (const auto& name : phase::model_choices(session_)) {
            box->addItem(to_qstring(name));
        }
    }
    set_choice(baseline_, to_qstring(session_.baseline_selection));
    set_choice(improved_, to_qstring(session_.improved_selection));
}

// Copies what each box shows into the session. With no current item the placeholder is read, so a
// remembered name that is no longer among the choices is still passed on instead of turning into
// an empty one.
void CompareModelsReportWindow::read_selections() {
    const auto text = [](QComboBox* box) {
        return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
    };
    session_.baseline_selection = text(baseline_).toStdString();
    session_.improved_selection = text(improved_).toStdString();
}

// When loading fails, only the message is shown: the description and the drop-downs keep what they
// had.
void CompareModelsReportWindow::_load_db(const QString& path) {
    if (const auto err = phase::load_db(session_, path.toStdString())) {
        show_message(*err);
        return;
    }
    description_->setText(to_qstring(std::string(phase::DESCRIPTION)));
    refresh_model_choices();
}

void CompareModelsReportWindow::make_ghost(const QString& text) {
    // Deleting through the QPointer also resets it to null, and deleting null does nothing, so
    // this works with or without an earlier ghost.
    delete ghost_.data();
    ghost_ = new QFrame(this);
    ghost_->setObjectName(QStringLiteral("dragGhost"));
    ghost_->setStyleSheet(ui_css(css("#dragGhost { background: %1; border-radius: 10px; }"
                                     "QLabel { background: transparent; color: %2; }",
                                     {palette::DRAG_FACE, palette::DARK_INK})));
    ghost_->setFixedHeight(ui_px(42));
    // The ghost floats near the pointer; without this attribute it could take mouse events meant
    // for the widgets below it.
    ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost_->setAccessibleName(QStringLiteral("Dragged change"));
    auto* row = new QHBoxLayout(ghost_);
    row->setContentsMargins(ui_px(QMargins(10, 8, 10, 8)));
    row->addWidget(label(ghost_, text, ui_font(11)));
    ghost_->adjustSize();
}

// Leaves the drag state empty and can be called when no drag is under way. A reorder step still
// waiting on the timer is dropped. The row index is checked against the current count before the
// row is touched.
void CompareModelsReportWindow::end_drag() {
    reorder_timer_.stop();
    delete ghost_.data();
    if (dragged_row_ >= 0 && dragged_row_ < model_->rowCount()) {
        model_->row(dragged_row_).set_dragging(false);
    }
    dragged_row_ = -1;
    last_drop_index_ = -1;
}

// Calls shown_text only for its side effect: it fills each row's cache of clipped texts, so that
// the search for the fitting length is done here and not at the first paint. The width and font
// must match those used for drawing, or the work is repeated.
void CompareModelsReportWindow::clip_all_rows() {
    const QFont font = cell_font();
    for (const ChangeRow& r : model_->rows()) {
        for (const int c : {COL_OP, COL_VAR, COL_ORIG, COL_IMPR, COL_SUMMARY}) {
            r.shown_text(c, ChangeRow::clip_width(c), font);
        }
    }
}

void CompareModelsReportWindow::_render_changes() {
    // The drag ends before the rebuild because dragged_row_ is an index into the old rows and
    // would point at a different change afterwards.
    end_drag();
    model_->rebuild();
    clip_all_rows();
    view_->viewport()->update();
}

// Makes `row` the single selected row. Only rows whose state differs are changed and reported to
// the model; an index that matches no row, such as -1, clears the selection.
void CompareModelsReportWindow::_select_row(int row) {
    auto& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].selected() != (static_cast<int>(i) == row)) {
            rows[i].set_selected(static_cast<int>(i) == row);
            model_->row_changed(static_cast<int>(i));
        }
    }
    view_->viewport()->update();
}

void CompareModelsReportWindow::_refresh_row_positions(bool update_seq) {
    if (update_seq) {
        phase::renumber(session_.changes);
    }
    model_->refresh_all();
    view_->viewport()->update();
}

// An empty list or one without unsaved edits passes without a question. Choosing to save lets the
// command go on only if _save_csv really wrote the file, so cancelling the file dialog also stops
// the command and the edits stay in the list.
bool CompareModelsReportWindow::confirm_replace(const QString& command) {
    if (session_.changes.empty() || !phase::has_unsaved_edits(session_)) {
        return true;
    }
    const auto m = phase::unsaved_edits_question(command.toStdString());
    const QString save = to_qstring(std::string(phase::SAVE_CSV_ANSWER));
    const QString discard = to_qstring(std::string(phase::DISCARD_ANSWER));
    const QString cancel = to_qstring(std::string(phase::CANCEL_ANSWER));
    AppMessageDialog dialog(this, to_qstring(m.title), to_qstring(m.text),
                            QStringLiteral("confirm"), {save, discard, cancel});
    dialogs_.exec_dialog(dialog);
    if (dialog.result_text() == discard) {
        return true;
    }
    if (dialog.result_text() == save) {
        return _save_csv();
    }
    return false; // Cancel, or the dialog closed without an answer
}

// Checks the list before asking for a name, and refuses the workbook's own path before writing.
// The list is marked as saved only after the export succeeded; each earlier exit returns false and
// leaves it marked as edited.
bool CompareModelsReportWindow::_save_csv() {
    if (const auto m = phase::export_precheck(session_.changes)) {
        show_message(*m);
        return false;
    }
    FileDialogRequest req;
    req.filters = {QStringLiteral("CSV (*.csv)")};
    req.default_suffix = QStringLiteral("csv");
    const QString path = dialogs_.save_file_name(this, req);
    if (path.isEmpty()) {
        return false;
    }
    if (const auto m =
            reports::refuse_workbook_as_output("Export", path.toStdString(), session_.db_path)) {
        show_message(*m);
        return false;
    }
    if (const auto m = phase::export_csv(path.toStdString(), session_.changes)) {
        show_message(*m);
        return false;
    }
    phase::mark_list_saved(session_);
    return true;
}

void CompareModelsReportWindow::_generate_changes() {
    if (!confirm_replace(QStringLiteral("Generate Rebalance Actions"))) {
        return;
    }
    read_selections();
    const auto messages = phase::generate_changes(session_);
    // A warning is taken to mean that the list was not replaced, so the rows, their selection and
    // looks stay. Errors and infos do not prevent the redraw, and the messages are shown after it.
    const bool stopped = std::any_of(messages.begin(), messages.end(), [](const auto& m) {
        return m.kind == reports::Message::Kind::warning;
    });
    if (!stopped) {
        _render_changes();
    }
    show_messages(messages);
}

void CompareModelsReportWindow::_reload_changes() {
    if (!confirm_replace(QStringLiteral("Reload"))) {
        return;
    }
    read_selections();
    const auto messages = phase::reload_changes(session_);
    // The file may hold other models now, so the choices are filled again; the selections just
    // read are put back, as placeholders if their names are gone.
    refresh_model_choices();
    // The list was replaced when both selections are set and no warning stopped the
    // comparison; a file that could not be read again still compares the models read before.
    const auto set = [](const std::string& t) {
        // A name made only of spaces, tabs or line breaks counts as not set.
        return t.find_first_not_of(" \t\r\n") != std::string::npos;
    };
    const bool warned = std::any_of(messages.begin(), messages.end(), [](const auto& m) {
        return m.kind == reports::Message::Kind::warning;
    });
    if (set(session_.baseline_selection) && set(session_.improved_selection) && !warned) {
        _render_changes();
    }
    show_messages(messages);
}

void CompareModelsReportWindow::_generate_phase_plan() {
    if (const auto m = phase::prepare_phase_plan(session_)) {
        show_message(*m);
        return;
    }
    // Shows the session's values after the preparation, without renumbering. This happens before
    // the file dialog, so the table is up to date even if the export is then cancelled.
    _refresh_row_positions(false);
    FileDialogRequest req;
    req.title = QStringLiteral("Export Phase Report to PDF");
    req.filters = {QStringLiteral("PDF (*.pdf)")};
    req.default_suffix = QStringLiteral("pdf");
    const QString path = dialogs_.save_file_name(this, req);
    if (path.isEmpty()) {
        return;
    }
    if (const auto m = reports::refuse_workbook_as_output("Phase Report", path.toStdString(),
                                                          session_.db_path)) {
        show_message(*m);
        return;
    }
    // An empty string means success; otherwise the text is the reason shown in the failure
    // message.
    const QString error = phase::_export_phase_report_pdf(session_, path);
    show_message(error.isEmpty() ? phase::phase_plan_success()
                                 : phase::phase_plan_failure(error.toStdString()));
}

void CompareModelsReportWindow::_export_csv() {
    _save_csv();
}

void CompareModelsReportWindow::_open_csv() {
    if (!confirm_replace(QStringLiteral("Open CSV"))) {
        return;
    }
    FileDialogRequest req;
    req.title = QStringLiteral("Open CSV");
    req.filters = {QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*.*)")};
    const QString path = dialogs_.open_file_name(this, req);
    if (path.isEmpty()) {
        return;
    }
    if (const auto m = phase::open_csv(session_, path.toStdString())) {
        show_message(*m);
        return;
    }
    _render_changes();
    description_->setText(to_qstring(std::string(phase::DESCRIPTION)));
}

void CompareModelsReportWindow::on_drag_start(int row, QPoint global_pos) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // Clears whatever an earlier drag left behind before the new indexes are set; called later, it
    // would reset them to -1.
    end_drag();
    dragged_row_ = row;
    last_drop_index_ = row;
    model_->row(row).set_dragging(true);
    _select_row(row);
    const ChangeRow& r = model_->row(row);
    make_ghost(r.text(COL_SEQ) + QStringLiteral("  ") + r.text(COL_OP) +
               QStringLiteral("  \u2014  ") + r.text(COL_SUMMARY));
    // The ghost is a child of the window, so the screen position is mapped into window
    // coordinates. It is moved before it is shown, which avoids a flash in the corner, and then
    // raised above its siblings.
    ghost_->move(mapFromGlobal(global_pos) + QPoint(GHOST_DX, GHOST_DY));
    ghost_->show();
    ghost_->raise();
}

void CompareModelsReportWindow::on_drag_motion(QPoint global_pos) {
    if (dragged_row_ < 0 || !ghost_) {
        return;
    }
    ghost_->move(mapFromGlobal(global_pos) + QPoint(GHOST_DX, GHOST_DY));
    const QWidget* vp = view_->viewport();
    const int top = vp->mapToGlobal(QPoint(0, 0)).y();
    const int bottom = top + vp->height();
    // Each motion near an edge asks for one scroll step. With a viewport from y 200 to 600, the
    // list scrolls up for y below 228 and down for y above 572.
    if (global_pos.y() < top + AUTOSCROLL_EDGE) {
        view_->scroll_units(-1, 0);
    } else if (global_pos.y() > bottom - AUTOSCROLL_EDGE) {
        view_->scroll_units(1, 0);
    }
    // Limits reordering to one step per 15 ms. The position is taken when the timer starts;
    // motions that arrive while it runs move the ghost but do not change pending_y_ or restart the
    // timer.
    if (!reorder_timer_.isActive()) {
        pending_y_ = global_pos.y();
        reorder_timer_.start();
    }
}

// Estimates the row from the spacing, then compares the real middles of that row and its two
// neighbours, which absorbs rounding. With a pitch of 50 and the first middle at 100, y = 180
// gives (80 + 25) / 50 = 2; row 2 at 200 is 20 px away and beats row 1 at 150, 30 px away. On a
// tie the upper row wins.
int CompareModelsReportWindow::drop_target(int global_y) const {
    const int n = model_->rowCount();
    // Besides having no row to return, an empty list would give std::clamp an upper bound of -1
    // below its lower bound of 0, which is undefined.
    if (n == 0) {
        return -1;
    }
    // Rows are evenly spaced, so the nearest middle is one of the rows around the pointer.
    const int first_mid = view_->row_middle_global(0);
    const int pitch = ui_px(ChangeListView::ROW_PITCH);
    // Integer division rounds toward zero, so positions above the first row need the extra -1 to
    // round down; the clamp then brings the guess back into the list.
    const int guess = std::clamp((global_y - first_mid + pitch / 2) / pitch +
                                     (global_y < first_mid - pitch / 2 ? -1 : 0),
                                 0, n - 1);
    int best = -1;
    int best_dist = 0;
    for (int r = std::max(0, guess - 1); r <= std::min(n - 1, guess + 1); ++r) {
        const int d = std::abs(view_->row_middle_global(r) - global_y);
        if (best < 0 || d < best_dist) {
            best = r;
            best_dist = d;
        }
    }
    return best_dist > MAX_DROP_DISTANCE ? -1 : best;
}

void CompareModelsReportWindow::reorder_step() {
    reorder_timer_.stop(); // the pending mark
    if (dragged_row_ < 0) {
        return;
    }
    const int target = drop_target(pending_y_);
    if (target < 0 || target == last_drop_index_) {
        return;
    }
    // The dragged change sits at last_drop_index_, so the move starts there and both indexes
    // follow it. Dragging from row 2 to 5 calls move_row(2, 5); a later step toward row 4 calls
    // move_row(5, 4). If nothing moved, the indexes stay.
    if (model_->move_row(last_drop_index_, target, session_.snapshot())) {
        last_drop_index_ = target;
        dragged_row_ = target;
        view_->viewport()->update();
    }
}

void CompareModelsReportWindow::move_selected(int step) {
    if (dragged_row_ >= 0) {
        return; // a drag under way owns the order
    }
    int row = selected_row();
    if (row < 0) {
        row = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
    }
    const int target = row + step;
    // The row is tested as well as the target: with no row found, row is -1 and a step of +1 would
    // give the valid-looking target 0. A change at either end of the list stays where it is.
    if (row < 0 || target < 0 || target >= model_->rowCount()) {
        return;
    }
    if (!model_->move_row(row, target, session_.snapshot())) {
        return;
    }
    _select_row(target);
    // Keeps the keyboard in the same column and moves it along with the change, so that repeated
    // key presses go on moving the same one.
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : COL_SEQ;
    const QModelIndex now = model_->index(target, column);
    view_->setCurrentIndex(now);
    view_->scrollTo(now);
    view_->viewport()->update();
}

void CompareModelsReportWindow::on_drag_release() {
    if (dragged_row_ < 0) {
        return;
    }
    // Ends the drag before the refresh, which cancels a waiting reorder step: no row can move
    // after the KPIs and numbers have been brought up to date.
    end_drag();
    phase::recompute_kpis(session_);
    _refresh_row_positions(true);
}

// Receives wheel events that the child widgets left unhandled, so the list scrolls even with the
// pointer over another part of the window. Accepting the event keeps it from going further up.
void CompareModelsReportWindow::wheelEvent(QWheelEvent* event) {
    view_->scroll_by_wheel(*event);
    event->accept();
}

CompareModelsReportWindow* open_report(QWidget* master, const QString& db_path,
                                       DialogService& dialogs) {
    auto* w = new CompareModelsReportWindow(master, db_path, dialogs);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace zal::phase_window
