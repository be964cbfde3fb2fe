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
    : QTableView(parent), sheet(new SheetModel(this)), delegate(new SheetDelegate(this)) {
    setModel(sheet);
    setItemDelegate(delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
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

QUndoStack* SheetGrid::undoStack() const {
    return sheet->undoStack();
}

void SheetGrid::setColumnTitles(const QStringList& titles) {
    if (CellEditor* editor = cellEditor()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    sheet->setColumnTitles(titles);
}

QStringList SheetGrid::columnTitles() const {
    return sheet->columnTitles();
}

int SheetGrid::rowCount() const {
    return sheet->rowCount();
}

int SheetGrid::columnCount() const {
    return sheet->columnCount();
}

void SheetGrid::setHeaderHeight(int pixels) {
    horizontalHeader()->setFixedHeight(pixels);
}

int SheetGrid::headerHeight() const {
    return horizontalHeader()->height();
}

void SheetGrid::setHeaderAlignment(Qt::Alignment alignment) {
    horizontalHeader()->setDefaultAlignment(alignment);
    sheet->setHeaderAlignment(alignment);
}

void SheetGrid::setColumnWidths(const QList<int>& widths) {
    const int n = std::min(columnCount(), static_cast<int>(widths.size()));
    for (int c = 0; c < n; ++c) {
        setColumnWidth(c, widths[c]);
    }
}

QList<int> SheetGrid::columnWidths() const {
    QList<int> widths;
    widths.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c) {
        widths.append(columnWidth(c));
    }
    return widths;
}

void SheetGrid::fitColumnToContent(int column) {
    if (column >= 0 && column < columnCount()) {
        resizeColumnToContents(column);
    }
}

void SheetGrid::setColumnAlignment(int column, Qt::Alignment alignment) {
    sheet->setColumnAlignment(column, alignment);
}

void SheetGrid::setAllColumnsAlignment(Qt::Alignment alignment) {
    for (int c = 0; c < columnCount(); ++c) {
        sheet->setColumnAlignment(c, alignment);
    }
}

Qt::Alignment SheetGrid::columnAlignment(int column) const {
    return sheet->columnAlignment(column);
}

void SheetGrid::setColumnReadOnly(int column, bool readOnly) {
    sheet->setColumnReadOnly(column, readOnly);
}

bool SheetGrid::isColumnReadOnly(int column) const {
    return sheet->isColumnReadOnly(column);
}

void SheetGrid::setRows(const QList<QStringList>& rows) {
    if (CellEditor* editor = cellEditor()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    // A model reset gives the header default section sizes; the user's widths must stay.
    const QList<int> widths = columnWidths();
    sheet->setContent(rows);
    setColumnWidths(widths);
}

const QList<QStringList>& SheetGrid::rows() const {
    return sheet->allRows();
}

QString SheetGrid::cellText(int row, int column) const {
    return sheet->cellText(row, column);
}

bool SheetGrid::setCell(int row, int column, const QString& text, UndoMode mode) {
    return sheet->setCellText(row, column, text, mode);
}

int SheetGrid::setCells(const QList<CellChange>& changes, UndoMode mode) {
    return sheet->setCells(changes, mode);
}

void SheetGrid::setInputFilter(SheetModel::InputFilter filter) {
    sheet->setInputFilter(std::move(filter));
}

void SheetGrid::highlightCell(int row, int column, const QColor& background, const QColor& text) {
    sheet->setCellHighlight(row, column, CellHighlight{background, text});
}

void SheetGrid::highlightRow(int row, const QColor& background, const QColor& text) {
    sheet->setRowHighlight(row, CellHighlight{background, text});
}

void SheetGrid::clearHighlights() {
    sheet->clearHighlights();
}

std::optional<CellRef> SheetGrid::currentCell() const {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) {
        return std::nullopt;
    }
    return CellRef{at.row(), at.column()};
}

bool SheetGrid::selectCell(int row, int column) {
    const QModelIndex at = sheet->index(row, column);
    if (!at.isValid()) {
        return false;
    }
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool SheetGrid::selectWholeRow(int row) {
    const QModelIndex first = sheet->index(row, 0);
    if (!first.isValid()) {
        return false;
    }
    const QModelIndex last = sheet->index(row, columnCount() - 1);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    return true;
}

QList<int> SheetGrid::selectedWholeRows() const {
    QList<int> result;
    if (columnCount() == 0) {
        return result;
    }
    const QModelIndexList whole = selectionModel()->selectedRows(0);
    result.reserve(whole.size());
    for (const QModelIndex& at : whole) {
        result.append(at.row());
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void SheetGrid::scrollToCell(int row, int column) {
    const QModelIndex at = sheet->index(row, column);
    if (at.isValid()) {
        // Just after a replacement the scroll ranges are not laid out yet.
        executeDelayedItemsLayout();
        scrollTo(at, QAbstractItemView::EnsureVisible);
    }
}

int SheetGrid::rowAtPosition(const QPoint& viewportPos) const {
    return rowAt(viewportPos.y());
}

void SheetGrid::refresh() {
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

CellEditor* SheetGrid::cellEditor() const {
    return openEditor.data();
}

bool SheetGrid::canUndo() const {
    return undoStack()->canUndo();
}

bool SheetGrid::canRedo() const {
    return undoStack()->canRedo();
}

void SheetGrid::keyboardSearch(const QString& /*search*/) {}

void SheetGrid::undo() {
    if (CellEditor* editor = cellEditor()) {
        editor->undo();
        return;
    }
    if (undoStack()->canUndo()) {
        undoStack()->undo();
        Q_EMIT undoneOrRedone();
    }
}

void SheetGrid::redo() {
    if (CellEditor* editor = cellEditor()) {
        editor->redo();
        return;
    }
    if (undoStack()->canRedo()) {
        undoStack()->redo();
        Q_EMIT undoneOrRedone();
    }
}

QModelIndexList SheetGrid::targetCells() const {
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid()) {
        cells.append(currentIndex());
    }
    return cells;
}

void SheetGrid::copy() {
    const QModelIndexList cells = targetCells();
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
    QList<QStringList> block(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex& at : cells) {
        block[at.row() - top][at.column() - left] = sheet->cellText(at.row(), at.column());
    }
    QGuiApplication::clipboard()->setText(toTsv(block));
}

void SheetGrid::clearCells(const QString& undoText) {
    const QModelIndexList cells = targetCells();
    QList<CellChange> changes;
    changes.reserve(cells.size());
    for (const QModelIndex& at : cells) {
        changes.append(CellChange{at.row(), at.column(), QString()});
    }
    sheet->applyUserChanges(changes, undoText);
    Q_EMIT cellsCleared();
}

void SheetGrid::cut() {
    if (targetCells().isEmpty()) {
        return;
    }
    copy();
    clearCells(tr("Cut"));
}

void SheetGrid::deleteSelectedCells() {
    if (targetCells().isEmpty()) {
        return;
    }
    clearCells(tr("Delete"));
}

void SheetGrid::paste() {
    const QList<QStringList> block = fromTsv(QGuiApplication::clipboard()->text());
    const QModelIndexList cells = targetCells();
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
    if (block.size() == 1 && block.first().size() == 1 && cells.size() > 1) {
        for (const QModelIndex& at : cells) {
            changes.append(CellChange{at.row(), at.column(), block.first().first()});
        }
        sheet->applyUserChanges(changes, tr("Paste"));
        Q_EMIT pasted();
        return;
    }
    int bottom = top;
    int right = left;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const int row = top + static_cast<int>(i);
        if (row >= rowCount()) {
            break;
        }
        for (qsizetype j = 0; j < block[i].size(); ++j) {
            const int column = left + static_cast<int>(j);
            if (column >= columnCount()) {
                break;
            }
            changes.append(CellChange{row, column, block[i][j]});
            bottom = std::max(bottom, row);
            right = std::max(right, column);
        }
    }
    sheet->applyUserChanges(changes, tr("Paste"));
    const QModelIndex first = sheet->index(top, left);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, sheet->index(bottom, right)),
                             QItemSelectionModel::ClearAndSelect);
    Q_EMIT pasted();
}

bool SheetGrid::handleEditKey(QKeyEvent* event, bool run) {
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
        action = &SheetGrid::deleteSelectedCells;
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
        handleEditKey(static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void SheetGrid::keyPressEvent(QKeyEvent* event) {
    if (handleEditKey(event, true)) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        returnAction();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SheetGrid::returnAction() {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) {
        return;
    }
    const int row = at.row();
    const int column = at.column();
    if (moveDownOnReturn && row + 1 < rowCount()) {
        selectCell(row + 1, column);
        scrollToCell(row + 1, column);
    }
    Q_EMIT returnPressed(row, column);
}

void SheetGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (ctrlClickMenu && event->button() == Qt::LeftButton &&
        (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        Q_EMIT contextMenuRequested(pos, event->globalPosition().toPoint());
        return;
    }
    pressedCell = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        pressedCell = indexAt(pos);
    }
    QTableView::mousePressEvent(event);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex pressed = pressedCell;
    pressedCell = QPersistentModelIndex();
    if (!editOnClick || event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier ||
        !pressed.isValid() || isEditing() || indexAt(event->position().toPoint()) != pressed ||
        !(sheet->flags(pressed) & Qt::ItemIsEditable)) {
        return;
    }
    const QItemSelection selected = selectionModel()->selection();
    if (selected.size() == 1 && selected.first().topLeft() == pressed &&
        selected.first().bottomRight() == pressed) {
        edit(pressed);
    }
}

void SheetGrid::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    Q_EMIT contextMenuRequested(event->pos(), event->globalPos());
}

void SheetGrid::editorOpened(CellEditor* editor) {
    openEditor = editor;
    const QModelIndex at = editor->cell();
    Q_EMIT editBegun(at.row(), at.column());
}

void SheetGrid::commitData(QWidget* editor) {
    committedEditor = editor;
    QTableView::commitData(editor);
}

void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* cellEd = qobject_cast<CellEditor*>(editor);
    const QModelIndex at = cellEd != nullptr ? cellEd->cell() : QModelIndex();
    const bool committed = committedEditor == editor;
    committedEditor = nullptr;
    if (openEditor == editor) {
        openEditor = nullptr;
    }
    // The hint is acted on here, after the hooks, so that a tab's end-of-edit handler runs
    // before the next editor opens (Tab) or the selection moves (Return).
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (at.isValid()) {
        if (committed) {
            Q_EMIT editEnded(at.row(), at.column());
        } else {
            Q_EMIT editCancelled(at.row(), at.column());
        }
    }
    switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem: {
        const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem
                                                ? QAbstractItemView::MoveNext
                                                : QAbstractItemView::MovePrevious,
                                            Qt::NoModifier);
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
            if (sheet->flags(next) & Qt::ItemIsEditable) {
                edit(next);
            }
        }
        break;
    }
    case QAbstractItemDelegate::SubmitModelCache:
        returnAction();
        break;
    default:
        break;
    }
}

void SheetGrid::commitEditorAndMove(CellEditor* editor, int key) {
    const QModelIndex at = editor->cell();
    if (!at.isValid()) {
        return;
    }
    const int lastRow = std::max(0, rowCount() - 1);
    const int lastColumn = std::max(0, columnCount() - 1);
    int row = at.row();
    int column = at.column();
    switch (key) {
    case Qt::Key_Right:
        column = std::min(column + 1, lastColumn);
        break;
    case Qt::Key_Left:
        column = std::max(column - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, lastRow);
        break;
    case Qt::Key_Up:
        row = std::max(row - 1, 0);
        break;
    default:
        break;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    QTimer::singleShot(EDITOR_MOVE_DELAY_MS, this, [this, row, column] {
        setFocus(Qt::OtherFocusReason);
        selectCell(row, column);
        scrollToCell(row, column);
        refresh();
    });
}

bool SheetGrid::commitEditor() {
    CellEditor* editor = cellEditor();
    if (editor == nullptr) {
        return false;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void SheetGrid::commitEditorAndReturn(CellEditor* editor) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
}

} // namespace zal
