#include "widgets/grid/sheet_model.h"

#include <QBrush>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <utility>

namespace zal {

// One undo step: a batch of cell writes. The writes are already stored when the command is
// pushed, so its first redo does nothing.
class SetCellsCommand : public QUndoCommand {
public:
    static constexpr int COMMAND_ID = 0x5e17;

    SetCellsCommand(SheetModel* sheet, QList<SheetModel::Write> cell_writes, const QString& text)
        : QUndoCommand(text), model(sheet), writes(std::move(cell_writes)) {}

    void redo() override {
        if (pending) {
            pending = false;
            return;
        }
        model->store(writes, true);
    }
    void undo() override { model->store(writes, false); }
    int id() const override { return COMMAND_ID; }

    void append(const QList<SheetModel::Write>& more) { writes.append(more); }
    void append(const SheetModel::Write& one) { writes.append(one); }

private:
    SheetModel* model;
    QList<SheetModel::Write> writes;
    bool pending = true;
};

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent), history(new QUndoStack(this)) {}

SheetModel::~SheetModel() = default;

void SheetModel::setColumnTitles(const QStringList& newTitles) {
    if (newTitles.size() == titles.size()) {
        titles = newTitles;
        if (!titles.isEmpty()) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles.size()) - 1);
        }
        return;
    }
    beginResetModel();
    titles = newTitles;
    const qsizetype n = titles.size();
    alignments.resize(n, Qt::AlignLeft);
    readOnly.resize(n, false);
    for (QStringList& row : content) {
        row.resize(n);
    }
    cellHighlights.clear();
    rowHighlights.clear();
    pendingBottom = -1;
    endResetModel();
    history->clear();
}

void SheetModel::setContent(QList<QStringList> rows) {
    beginResetModel();
    content = std::move(rows);
    const qsizetype n = titles.size();
    for (qsizetype r = 0; r < content.size(); ++r) {
        if (std::as_const(content)[r].size() != n) {
            content[r].resize(n);
        }
    }
    cellHighlights.clear();
    rowHighlights.clear();
    pendingBottom = -1;
    endResetModel();
    history->clear();
}

QString SheetModel::cellText(int row, int column) const {
    return inside(row, column) ? content[row][column] : QString();
}

bool SheetModel::inside(int row, int column) const {
    return row >= 0 && column >= 0 && row < content.size() && column < titles.size();
}

// Redo stores the writes in order, undo their before texts in reverse order, so that several
// writes to one cell in a batch restore the oldest text.
void SheetModel::store(const QList<Write>& writes, bool after) {
    if (writes.isEmpty()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int left = top;
    int bottom = -1;
    int right = -1;
    auto put = [&](const Write& w) {
        content[w.row][w.column] = after ? w.after : w.before;
        top = std::min(top, w.row);
        bottom = std::max(bottom, w.row);
        left = std::min(left, w.column);
        right = std::max(right, w.column);
    };
    if (after) {
        for (const Write& w : writes) {
            put(w);
        }
    } else {
        for (auto it = writes.crbegin(); it != writes.crend(); ++it) {
            put(*it);
        }
    }
    textChanged(top, left, bottom, right);
}

void SheetModel::textChanged(int top, int left, int bottom, int right) {
    if (passDepth == 0) {
        static const QList<int> roles{Qt::DisplayRole, Qt::EditRole};
        Q_EMIT dataChanged(index(top, left), index(bottom, right), roles);
        return;
    }
    if (pendingBottom < 0) {
        pendingTop = top;
        pendingLeft = left;
        pendingBottom = bottom;
        pendingRight = right;
        return;
    }
    pendingTop = std::min(pendingTop, top);
    pendingLeft = std::min(pendingLeft, left);
    pendingBottom = std::max(pendingBottom, bottom);
    pendingRight = std::max(pendingRight, right);
}

void SheetModel::beginPass() {
    ++passDepth;
}

void SheetModel::endPass() {
    if (passDepth == 0 || --passDepth > 0 || pendingBottom < 0) {
        return;
    }
    const int bottom = std::min(pendingBottom, rowCount() - 1);
    const int right = std::min(pendingRight, columnCount() - 1);
    pendingBottom = -1;
    if (bottom >= pendingTop && right >= pendingLeft) {
        textChanged(pendingTop, pendingLeft, bottom, right);
    }
}

// The step the next Undo would undo, when it is ours and nothing waits to be redone.
SetCellsCommand* SheetModel::lastStep() const {
    const int count = history->count();
    if (count == 0 || history->index() != count) {
        return nullptr;
    }
    // Only this model pushes on its stack, and its commands are not const.
    auto* top = const_cast<QUndoCommand*>(history->command(count - 1)); // NOLINT
    return top->id() == SetCellsCommand::COMMAND_ID ? static_cast<SetCellsCommand*>(top) : nullptr;
}

bool SheetModel::appendToLastStep(const Write& write) {
    if (history->count() == 0) {
        return true; // nothing to join: the write belongs to the loaded content
    }
    if (SetCellsCommand* last = lastStep()) {
        last->append(write);
        return true;
    }
    return false;
}

void SheetModel::record(QList<Write> writes, UndoMode mode, const QString& undoText) {
    if (writes.isEmpty() || mode == UndoMode::None) {
        return;
    }
    if (mode == UndoMode::JoinLast) {
        if (history->count() == 0) {
            return;
        }
        if (SetCellsCommand* last = lastStep()) {
            last->append(writes);
            return;
        }
    }
    history->push(new SetCellsCommand(this, std::move(writes),
                                      undoText.isEmpty() ? tr("Set cells") : undoText));
}

int SheetModel::setCells(const QList<CellChange>& changes, UndoMode mode, const QString& undoText) {
    QList<Write> writes;
    writes.reserve(changes.size());
    for (const CellChange& c : changes) {
        if (!inside(c.row, c.column)) {
            continue;
        }
        const QString& current = std::as_const(content)[c.row][c.column];
        if (current == c.text) {
            continue;
        }
        writes.append(Write{c.row, c.column, current, c.text});
        // Stored at once so that a later change of the same cell sees this one as its before.
        content[c.row][c.column] = c.text;
    }
    if (writes.isEmpty()) {
        return 0;
    }
    const auto written = static_cast<int>(writes.size());
    int top = std::numeric_limits<int>::max();
    int left = top;
    int bottom = -1;
    int right = -1;
    for (const Write& w : writes) {
        top = std::min(top, w.row);
        bottom = std::max(bottom, w.row);
        left = std::min(left, w.column);
        right = std::max(right, w.column);
    }
    textChanged(top, left, bottom, right);
    record(std::move(writes), mode, undoText);
    return written;
}

// The single-cell path avoids the batch's allocations: clean-up passes call it per cell.
bool SheetModel::setCellText(int row, int column, const QString& text, UndoMode mode) {
    if (!inside(row, column)) {
        return false;
    }
    QString& cell = content[row][column];
    if (cell == text) {
        return false;
    }
    Write write{row, column, cell, text};
    cell = text;
    textChanged(row, column, row, column);
    if (mode == UndoMode::None || (mode == UndoMode::JoinLast && appendToLastStep(write))) {
        return true;
    }
    record({std::move(write)}, mode, tr("Set cell"));
    return true;
}

QString SheetModel::filteredInput(int row, int column, const QString& typed) const {
    return inputFilter ? inputFilter(row, column, typed) : typed;
}

int SheetModel::applyUserChanges(const QList<CellChange>& changes, const QString& undoText) {
    QList<CellChange> allowed;
    allowed.reserve(changes.size());
    for (const CellChange& c : changes) {
        if (inside(c.row, c.column) && !readOnly[c.column]) {
            allowed.append(CellChange{c.row, c.column, filteredInput(c.row, c.column, c.text)});
        }
    }
    return setCells(allowed, UndoMode::Record, undoText);
}

void SheetModel::setColumnReadOnly(int column, bool ro) {
    if (column < 0 || column >= readOnly.size() || readOnly[column] == ro) {
        return;
    }
    readOnly[column] = ro;
    if (!content.isEmpty()) {
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

bool SheetModel::isColumnReadOnly(int column) const {
    return column >= 0 && column < readOnly.size() && readOnly[column];
}

void SheetModel::setColumnAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= alignments.size()) {
        return;
    }
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignments[column] == alignment) {
        return;
    }
    alignments[column] = alignment;
    if (!content.isEmpty()) {
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column),
                           {Qt::TextAlignmentRole});
    }
}

Qt::Alignment SheetModel::columnAlignment(int column) const {
    return column >= 0 && column < alignments.size() ? alignments[column] : Qt::AlignLeft;
}

void SheetModel::setHeaderAlignment(Qt::Alignment alignment) {
    headerAlign = alignment;
    if (!titles.isEmpty()) {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles.size()) - 1);
    }
}

void SheetModel::setCellHighlight(int row, int column, const CellHighlight& highlight) {
    if (!inside(row, column)) {
        return;
    }
    cellHighlights.insert(key(row, column), highlight);
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::BackgroundRole, Qt::ForegroundRole});
}

void SheetModel::setRowHighlight(int row, const CellHighlight& highlight) {
    if (!inside(row, 0)) {
        return;
    }
    rowHighlights.insert(row, highlight);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole});
}

void SheetModel::clearHighlights() {
    if (cellHighlights.isEmpty() && rowHighlights.isEmpty()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int bottom = -1;
    for (auto it = cellHighlights.cbegin(); it != cellHighlights.cend(); ++it) {
        const int row = static_cast<int>(it.key() >> 32);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    for (auto it = rowHighlights.cbegin(); it != rowHighlights.cend(); ++it) {
        top = std::min(top, it.key());
        bottom = std::max(bottom, it.key());
    }
    cellHighlights.clear();
    rowHighlights.clear();
    Q_EMIT dataChanged(index(top, 0), index(bottom, columnCount() - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole});
}

std::optional<CellHighlight> SheetModel::highlightAt(int row, int column) const {
    if (const auto it = cellHighlights.constFind(key(row, column)); it != cellHighlights.cend()) {
        return *it;
    }
    if (const auto it = rowHighlights.constFind(row); it != rowHighlights.cend()) {
        return *it;
    }
    return std::nullopt;
}

int SheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(content.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles.size());
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !inside(index.row(), index.column())) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return content[index.row()][index.column()];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignments[index.column()] | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (cellHighlights.isEmpty() && rowHighlights.isEmpty()) {
            return {};
        }
        const auto h = highlightAt(index.row(), index.column());
        if (!h) {
            return {};
        }
        const QColor& colour = role == Qt::BackgroundRole ? h->background : h->foreground;
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= titles.size()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return titles[section];
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(headerAlign);
        }
        return {};
    }
    if (section < 0 || section >= content.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return section + 1;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!isColumnReadOnly(index.column())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !inside(index.row(), index.column()) ||
        isColumnReadOnly(index.column())) {
        return false;
    }
    applyUserChanges({CellChange{index.row(), index.column(), value.toString()}}, tr("Edit cell"));
    return true;
}

} // namespace zal
