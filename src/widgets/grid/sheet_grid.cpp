/*
 * Implements an editable sheet on a table view: SheetModel holds the texts, column settings and
 * undo stack, and the grid adds selection, clipboard, keyboard and mouse behaviour. Cut, delete
 * and paste each send the model one list of changes with one undo text. An edit runs from
 * editor_opened() through commitData() to closeEditor(), which checks the pointer left by
 * commitData() to tell a commit from a cancel. Code that closes an editor itself must therefore
 * call commitData() first if the text is to be kept.
 */
#include "widgets/grid/sheet_grid.h"

#include "widgets/grid/sheet_delegate.h"
#include "widgets/grid/tsv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <limits>

namespace zal {

SheetGrid::SheetGrid(QWidget* parent)
    : QTableView(parent), sheet_(new SheetModel(this)), delegate_(new SheetDelegate(this)) {
    setModel(sheet_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A single click is not among the triggers; mouseReleaseEvent() handles it when edit_on_click_
    // is set.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Every row has the same height, which keeps scrolling through thousands of rows cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setAccessibleName(tr("Sheet"));
}

SheetGrid::~SheetGrid() = default;

QUndoStack* SheetGrid::undo_stack() const {
    return sheet_->undo_stack();
}

void SheetGrid::set_column_titles(const QStringList& titles) {
    if (CellEditor* editor = cell_editor()) {
        // No commitData() came before, so the typed text is dropped and edit_cancelled is emitted.
        // This happens before the columns change, while the editor's cell is still valid.
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    sheet_->set_column_titles(titles);
}

QStringList SheetGrid::column_titles() const {
    return sheet_->column_titles();
}

int SheetGrid::row_count() const {
    return sheet_->rowCount();
}

int SheetGrid::column_count() const {
    return sheet_->columnCount();
}

void SheetGrid::set_header_height(int pixels) {
    horizontalHeader()->setFixedHeight(pixels);
}

int SheetGrid::header_height() const {
    return horizontalHeader()->height();
}

void SheetGrid::set_header_alignment(Qt::Alignment alignment) {
    horizontalHeader()->setDefaultAlignment(alignment);
    sheet_->set_header_alignment(alignment);
}

void SheetGrid::set_column_widths(const QList<int>& widths) {
    // The shorter side decides: three widths for five columns set the first three and leave the
    // other two as they were.
    const int n = std::min(column_count(), static_cast<int>(widths.size()));
    for (int c = 0; c < n; ++c) {
        setColumnWidth(c, widths[c]);
    }
}

QList<int> SheetGrid::column_widths() const {
    QList<int> widths;
    widths.reserve(column_count());
    for (int c = 0; c < column_count(); ++c) {
        widths.append(columnWidth(c));
    }
    return widths;
}

void SheetGrid::fit_column_to_content(int column) {
    if (column >= 0 && column < column_count()) {
        resizeColumnToContents(column);
    }
}

void SheetGrid::set_column_alignment(int column, Qt::Alignment alignment) {
    sheet_->set_column_alignment(column, alignment);
}

void SheetGrid::set_all_columns_alignment(Qt::Alignment alignment) {
    for (int c = 0; c < column_count(); ++c) {
        sheet_->set_column_alignment(c, alignment);
    }
}

Qt::Alignment SheetGrid::column_alignment(int column) const {
    return sheet_->column_alignment(column);
}

void SheetGrid::set_column_read_only(int column, bool read_only) {
    sheet_->set_column_read_only(column, read_only);
}

bool SheetGrid::is_column_read_only(int column) const {
    return sheet_->is_column_read_only(column);
}

void SheetGrid::set_rows(const QList<QStringList>& rows) {
    if (CellEditor* editor = cell_editor()) {
        // Closed before the reset, because afterwards the editor's cell would be invalid and
        // closeEditor() would emit no signal for it.
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    // A model reset gives the header default section sizes; the user's widths must stay.
    const QList<int> widths = column_widths();
    sheet_->set_content(rows);
    set_column_widths(widths);
}

const QList<QStringList>& SheetGrid::rows() const {
    return sheet_->all_rows();
}

QString SheetGrid::cell_text(int row, int column) const {
    return sheet_->cell_text(row, column);
}

bool SheetGrid::set_cell(int row, int column, const QString& text, UndoMode mode) {
    return sheet_->set_cell_text(row, column, text, mode);
}

int SheetGrid::set_cells(const QList<CellChange>& changes, UndoMode mode) {
    return sheet_->set_cells(changes, mode);
}

void SheetGrid::set_input_filter(SheetModel::InputFilter filter) {
    sheet_->set_input_filter(std::move(filter));
}

void SheetGrid::highlight_cell(int row, int column, const QColor& background, const QColor& text) {
    sheet_->set_cell_highlight(row, column, CellHighlight{background, text});
}

void SheetGrid::highlight_row(int row, const QColor& background, const QColor& text) {
    sheet_->set_row_highlight(row, CellHighlight{background, text});
}

void SheetGrid::clear_highlights() {
    sheet_->clear_highlights();
}

std::optional<CellRef> SheetGrid::current_cell() const {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) {
        return std::nullopt;
    }
    return CellRef{at.row(), at.column()};
}

bool SheetGrid::select_cell(int row, int column) {
    const QModelIndex at = sheet_->index(row, column);
    if (!at.isValid()) {
        return false;
    }
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool SheetGrid::select_whole_row(int row) {
    const QModelIndex first = sheet_->index(row, 0);
    if (!first.isValid()) {
        return false;
    }
    const QModelIndex last = sheet_->index(row, column_count() - 1);
    // The current cell moves without touching the selection; the next call then replaces the
    // selection with the full row in one step.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    return true;
}

QList<int> SheetGrid::selected_whole_rows() const {
    QList<int> result;
    if (column_count() == 0) {
        return result;
    }
    // selectedRows(0) lists a row only when all its columns are selected, and in no promised
    // order, hence the sort.
    const QModelIndexList whole = selectionModel()->selectedRows(0);
    result.reserve(whole.size());
    for (const QModelIndex& at : whole) {
        result.append(at.row());
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void SheetGrid::scroll_to_cell(int row, int column) {
    const QModelIndex at = sheet_->index(row, column);
    if (at.isValid()) {
        // Just after a replacement the scroll ranges are not laid out yet.
        executeDelayedItemsLayout();
        scrollTo(at, QAbstractItemView::EnsureVisible);
    }
}

int SheetGrid::row_at_position(const QPoint& viewport_pos) const {
    return rowAt(viewport_pos.y());
}

void SheetGrid::refresh() {
    // The header paints in a viewport of its own, which updating the cells' viewport does not
    // reach.
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

CellEditor* SheetGrid::cell_editor() const {
    return open_editor_.data();
}

bool SheetGrid::can_undo() const {
    return undo_stack()->canUndo();
}

bool SheetGrid::can_redo() const {
    return undo_stack()->canRedo();
}

// Being empty, this switches off the view's type-ahead search, which would move the current cell
// to a matching text when a key is typed on a cell that cannot be edited.
void SheetGrid::keyboardSearch(const QString& /*search*/) {}

void SheetGrid::undo() {
    // An open editor has its own text history, so the command acts inside it and the sheet's stack
    // stays untouched; undone_or_redone is then not emitted.
    if (CellEditor* editor = cell_editor()) {
        editor->undo();
        return;
    }
    if (undo_stack()->canUndo()) {
        undo_stack()->undo();
        Q_EMIT undone_or_redone();
    }
}

void SheetGrid::redo() {
    if (CellEditor* editor = cell_editor()) {
        editor->redo();
        return;
    }
    if (undo_stack()->canRedo()) {
        undo_stack()->redo();
        Q_EMIT undone_or_redone();
    }
}

QModelIndexList SheetGrid::target_cells() const {
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid()) {
        cells.append(currentIndex());
    }
    return cells;
}

void SheetGrid::copy() {
    const QModelIndexList cells = target_cells();
    if (cells.isEmpty()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int left = top;
    int bottom = -1;
    int right = -1;
    for (const QModelIndex& at : cells) {
        top = std::min(top, at.row());
        bottom = std::max(bottom, at.row());
        left = std::min(left, at.column());
        right = std::max(right, at.column());
    }
    // The block spans the bounding rectangle, and cells inside it that are not selected stay
    // empty. Cells (2, 1) and (4, 3) give a 3 x 3 block with texts at [0][0] and [2][2] and seven
    // empty entries.
    QList<QStringList> block(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex& at : cells) {
        block[at.row() - top][at.column() - left] = sheet_->cell_text(at.row(), at.column());
    }
    QGuiApplication::clipboard()->setText(to_tsv(block));
}

void SheetGrid::clear_cells(const QString& undo_text) {
    const QModelIndexList cells = target_cells();
    QList<CellChange> changes;
    changes.reserve(cells.size());
    for (const QModelIndex& at : cells) {
        changes.append(CellChange{at.row(), at.column(), QString()});
    }
    sheet_->apply_user_changes(changes, undo_text);
    Q_EMIT cells_cleared();
}

void SheetGrid::cut() {
    if (target_cells().isEmpty()) {
        return;
    }
    // The copy has to come first, as clearing empties the cells it reads.
    copy();
    clear_cells(tr("Cut"));
}

void SheetGrid::delete_selected_cells() {
    if (target_cells().isEmpty()) {
        return;
    }
    clear_cells(tr("Delete"));
}

void SheetGrid::paste() {
    const QList<QStringList> block = from_tsv(QGuiApplication::clipboard()->text());
    const QModelIndexList cells = target_cells();
    if (block.isEmpty() || cells.isEmpty()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int left = top;
    for (const QModelIndex& at : cells) {
        top = std::min(top, at.row());
        left = std::min(left, at.column());
    }
    QList<CellChange> changes;
    // A single value with several target cells fills each of them and leaves the selection alone.
    // Any other block is laid out from the top-left corner of the targets, whatever their shape.
    if (block.size() == 1 && block.first().size() == 1 && cells.size() > 1) {
        for (const QModelIndex& at : cells) {
            changes.append(CellChange{at.row(), at.column(), block.first().first()});
        }
        sheet_->apply_user_changes(changes, tr("Paste"));
        Q_EMIT pasted();
        return;
    }
    // These grow to the last row and column written, so the final selection covers the pasted
    // area. Starting at the top-left cell keeps the range valid even if nothing is written.
    int bottom = top;
    int right = left;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const int row = top + static_cast<int>(i);
        // Whatever passes the sheet's edge is dropped and no rows are added: a block of three rows
        // pasted at row 8 of a 10-row sheet fills rows 8 and 9.
        if (row >= row_count()) {
            break;
        }
        for (qsizetype j = 0; j < block[i].size(); ++j) {
            const int column = left + static_cast<int>(j);
            if (column >= column_count()) {
                break;
            }
            changes.append(CellChange{row, column, block[i][j]});
            bottom = std::max(bottom, row);
            right = std::max(right, column);
        }
    }
    sheet_->apply_user_changes(changes, tr("Paste"));
    const QModelIndex first = sheet_->index(top, left);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, sheet_->index(bottom, right)),
                             QItemSelectionModel::ClearAndSelect);
    Q_EMIT pasted();
}

// Maps a key to its command and returns whether there is one. With `run` false nothing is
// executed, which lets event() ask with the same table that keyPressEvent() acts on, so a key
// added here works in both.
bool SheetGrid::handle_edit_key(QKeyEvent* event, bool run) {
    void (SheetGrid::*action)() = nullptr;
    const QKeyCombination combo = event->keyCombination();
    if (event->matches(QKeySequence::Undo)) {
        action = &SheetGrid::undo;
    } else if (event->matches(QKeySequence::Redo) ||
               combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
               combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        action = &SheetGrid::redo;
    } else if (event->matches(QKeySequence::Cut)) {
        action = &SheetGrid::cut;
    } else if (event->matches(QKeySequence::Copy)) {
        action = &SheetGrid::copy;
    } else if (event->matches(QKeySequence::Paste)) {
        action = &SheetGrid::paste;
    } else if (event->key() == Qt::Key_Delete &&
               (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The numeric pad's Del key carries KeypadModifier, so that bit is ignored. With any other
        // modifier Delete is not taken here, though Shift+Delete can match the platform's Cut
        // above.
        action = &SheetGrid::delete_selected_cells;
    }
    if (action == nullptr) {
        return false;
    }
    if (run) {
        (this->*action)();
    }
    return true;
}

bool SheetGrid::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        handle_edit_key(static_cast<QKeyEvent*>(event), false)) {
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a window shortcut on the same keys.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void SheetGrid::keyPressEvent(QKeyEvent* event) {
    if (handle_edit_key(event, true)) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        return_action();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SheetGrid::return_action() {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) {
        return;
    }
    const int row = at.row();
    const int column = at.column();
    if (move_down_on_return_ && row + 1 < row_count()) {
        select_cell(row + 1, column);
        scroll_to_cell(row + 1, column);
    }
    // Reports the cell where Return was pressed, not the one moved to; on the last row there is no
    // move but the signal is still sent. Handlers already find the new current cell.
    Q_EMIT return_pressed(row, column);
}

void SheetGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (ctrl_click_menu_ && event->button() == Qt::LeftButton &&
        (event->modifiers() & Qt::ControlModifier)) {
        // The base class is not called, so the selection stays as it was when the menu is
        // requested.
        event->accept();
        Q_EMIT context_menu_requested(pos, event->globalPosition().toPoint());
        return;
    }
    pressed_cell_ = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        // Only a plain left press is remembered; the persistent index turns invalid if the row is
        // removed before the button is released.
        pressed_cell_ = indexAt(pos);
    }
    QTableView::mousePressEvent(event);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex pressed = pressed_cell_;
    pressed_cell_ = QPersistentModelIndex();
    if (!edit_on_click_ || event->button() != Qt::LeftButton ||
        event->modifiers() != Qt::NoModifier || !pressed.isValid() || is_editing() ||
        indexAt(event->position().toPoint()) != pressed ||
        !(sheet_->flags(pressed) & Qt::ItemIsEditable)) {
        return;
    }
    const QItemSelection selected = selectionModel()->selection();
    // size() counts ranges, not cells, so the corners are compared too: the one range must be
    // exactly the pressed cell.
    if (selected.size() == 1 && selected.first().topLeft() == pressed &&
        selected.first().bottomRight() == pressed) {
        edit(pressed);
    }
}

void SheetGrid::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    Q_EMIT context_menu_requested(event->pos(), event->globalPos());
}

void SheetGrid::editor_opened(CellEditor* editor) {
    // Stored before the signal, so a handler can already reach the editor through cell_editor().
    open_editor_ = editor;
    const QModelIndex at = editor->cell();
    Q_EMIT edit_begun(at.row(), at.column());
}

void SheetGrid::commitData(QWidget* editor) {
    // Remembered before the base class writes the text to the model, so closeEditor() reports
    // edit_ended even if it is reached during that write.
    committed_editor_ = editor;
    QTableView::commitData(editor);
}

void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* cell_ed = qobject_cast<CellEditor*>(editor);
    const QModelIndex at = cell_ed != nullptr ? cell_ed->cell() : QModelIndex();
    const bool committed = committed_editor_ == editor;
    committed_editor_ = nullptr;
    // Cleared before the signals, so their handlers see no open editor, and one that a handler
    // opens is not forgotten afterwards.
    if (open_editor_ == editor) {
        open_editor_ = nullptr;
    }
    // The hint is acted on here, after the hooks, so that a tab's end-of-edit handler runs
    // before the next editor opens (Tab) or the selection moves (Return).
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // When the edited row was removed meanwhile there is no cell to name, so neither signal is
    // sent.
    if (at.isValid()) {
        if (committed) {
            Q_EMIT edit_ended(at.row(), at.column());
        } else {
            Q_EMIT edit_cancelled(at.row(), at.column());
        }
    }
    switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem: {
        // moveCursor() starts from the current cell as the handlers left it. A read-only target is
        // selected but gets no editor, so Tab stops there.
        const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem
                                                ? QAbstractItemView::MoveNext
                                                : QAbstractItemView::MovePrevious,
                                            Qt::NoModifier);
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
            if (sheet_->flags(next) & Qt::ItemIsEditable) {
                edit(next);
            }
        }
        break;
    }
    case QAbstractItemDelegate::SubmitModelCache:
        return_action();
        break;
    default:
        break;
    }
}

void SheetGrid::commit_editor_and_move(CellEditor* editor, int key) {
    const QModelIndex at = editor->cell();
    if (!at.isValid()) {
        return;
    }
    // The target is worked out before the commit, since handlers of the commit may change the
    // model and make `at` stale.
    const int last_row = std::max(0, row_count() - 1);
    const int last_column = std::max(0, column_count() - 1);
    int row = at.row();
    int column = at.column();
    switch (key) {
    case Qt::Key_Right:
        // Clamped at the edge: with 5 columns, Right in column 4 stays in column 4, and the text
        // is still committed.
        column = std::min(column + 1, last_column);
        break;
    case Qt::Key_Left:
        column = std::max(column - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, last_row);
        break;
    case Qt::Key_Up:
        row = std::max(row - 1, 0);
        break;
    default:
        break;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The jump is delayed, so it carries plain row and column numbers; if the sheet has shrunk by
    // then, select_cell() and scroll_to_cell() do nothing when they get no valid index. `this` as
    // context cancels the timer with the grid.
    QTimer::singleShot(EDITOR_MOVE_DELAY_MS, this, [this, row, column] {
        setFocus(Qt::OtherFocusReason);
        select_cell(row, column);
        scroll_to_cell(row, column);
        refresh();
    });
}

bool SheetGrid::commit_editor() {
    CellEditor* editor = cell_editor();
    if (editor == nullptr) {
        return false;
    }
    // Both calls are needed in this order: commitData() writes the text and marks the editor, and
    // closeEditor() alone would report a cancelled edit.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void SheetGrid::commit_editor_and_return(CellEditor* editor) {
    commitData(editor);
    // With this hint closeEditor() finishes with return_action(), so edit_ended comes before
    // return_pressed and before the selection moves down.
    closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
}

} // namespace zal
