/*
 * Holds the sheet's cell texts, titles, per-column settings and highlights for Qt views, and turns
 * each write into a redraw signal and, if asked, an undo step. Writes change content_ first, then
 * announce the touched rectangle through text_changed(), then go to record() or
 * append_to_last_step(); undo and redo come back through store(). While an update pass is open,
 * text changes only widen one pending rectangle, which end_pass() sends. User input enters through
 * setData() or apply_user_changes(), which apply read-only flags and the input filter; set_cells()
 * and set_cell_text() skip both. Replacing the content or changing the column count empties the
 * history, because recorded writes address cells by position.
 */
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
    // last_step() compares this id before casting a command. mergeWith() is not overridden, so
    // sharing an id does not make QUndoStack fuse consecutive edits; joining happens only through
    // append().
    static constexpr int COMMAND_ID = 0x5e17;

    SetCellsCommand(SheetModel* sheet, QList<SheetModel::Write> cell_writes, const QString& text)
        : QUndoCommand(text), model_(sheet), writes_(std::move(cell_writes)) {}

    // QUndoStack::push() calls redo() at once. pending_ swallows that one call, so the texts are
    // not written and announced a second time; later calls come from a real redo.
    void redo() override {
        if (pending_) {
            pending_ = false;
            return;
        }
        model_->store(writes_, true);
    }
    void undo() override { model_->store(writes_, false); }
    int id() const override { return COMMAND_ID; }

    // Extends a step that is already on the stack. Nothing is stored here, so the caller must have
    // put the new texts into the sheet already.
    void append(const QList<SheetModel::Write>& more) { writes_.append(more); }
    void append(const SheetModel::Write& one) { writes_.append(one); }

private:
    SheetModel* model_;
    QList<SheetModel::Write> writes_;
    bool pending_ = true;
};

// The undo stack is a child of the model and is deleted with it. Its commands keep a plain pointer
// to the model, which they use only in undo and redo.
SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent), history_(new QUndoStack(this)) {}

SheetModel::~SheetModel() = default;

// With an unchanged column count only the header is redrawn, and texts, history and highlights
// survive. Any other count is a full model reset.
void SheetModel::set_column_titles(const QStringList& new_titles) {
    if (new_titles.size() == titles_.size()) {
        titles_ = new_titles;
        if (!titles_.isEmpty()) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles_.size()) - 1);
        }
        return;
    }
    beginResetModel();
    titles_ = new_titles;
    const qsizetype n = titles_.size();
    // Columns that remain keep their alignment and read-only flag; added ones start left-aligned
    // and editable. Both lists must stay as long as titles_, since other methods index them after
    // checking only against titles_.
    alignments_.resize(n, Qt::AlignLeft);
    read_only_.resize(n, false);
    for (QStringList& row : content_) {
        row.resize(n);
    }
    cell_highlights_.clear();
    row_highlights_.clear();
    pending_bottom_ = -1;
    endResetModel();
    // Recorded writes may name columns that were just cut off, and store() would index past the
    // row's end when undoing them.
    history_->clear();
}

void SheetModel::set_content(QList<QStringList> rows) {
    beginResetModel();
    content_ = std::move(rows);
    const qsizetype n = titles_.size();
    for (qsizetype r = 0; r < content_.size(); ++r) {
        // Reading through as_const keeps a list still shared with the caller from being detached.
        // Only a row of the wrong width pays for a copy.
        if (std::as_const(content_)[r].size() != n) {
            content_[r].resize(n);
        }
    }
    cell_highlights_.clear();
    row_highlights_.clear();
    pending_bottom_ = -1;
    endResetModel();
    history_->clear();
}

QString SheetModel::cell_text(int row, int column) const {
    return inside(row, column) ? content_[row][column] : QString();
}

bool SheetModel::inside(int row, int column) const {
    return row >= 0 && column >= 0 && row < content_.size() && column < titles_.size();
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
        // No bounds check here: this relies on the history being cleared whenever rows or columns
        // are replaced.
        content_[w.row][w.column] = after ? w.after : w.before;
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
        // If one batch took a cell from "a" to "b" and then to "c", its writes are a/b and b/c.
        // Going backwards puts back "b", then "a"; going forwards would leave "b".
        for (auto it = writes.crbegin(); it != writes.crend(); ++it) {
            put(*it);
        }
    }
    text_changed(top, left, bottom, right);
}

// Outside a pass the signal goes out immediately. Inside one the rectangles are united: changes at
// (2, 5) and (7, 1) become rows 2 to 7, columns 1 to 5, including untouched cells between them. A
// pending_bottom_ of -1 means nothing is waiting.
void SheetModel::text_changed(int top, int left, int bottom, int right) {
    if (pass_depth_ == 0) {
        static const QList<int> ROLES{Qt::DisplayRole, Qt::EditRole};
        Q_EMIT dataChanged(index(top, left), index(bottom, right), ROLES);
        return;
    }
    if (pending_bottom_ < 0) {
        pending_top_ = top;
        pending_left_ = left;
        pending_bottom_ = bottom;
        pending_right_ = right;
        return;
    }
    pending_top_ = std::min(pending_top_, top);
    pending_left_ = std::min(pending_left_, left);
    pending_bottom_ = std::max(pending_bottom_, bottom);
    pending_right_ = std::max(pending_right_, right);
}

void SheetModel::begin_pass() {
    ++pass_depth_;
}

// Passes nest, and only the outermost end sends the signal. An end without a matching begin is
// ignored, as is a pass that changed no text.
void SheetModel::end_pass() {
    if (pass_depth_ == 0 || --pass_depth_ > 0 || pending_bottom_ < 0) {
        return;
    }
    const int bottom = std::min(pending_bottom_, rowCount() - 1);
    const int right = std::min(pending_right_, columnCount() - 1);
    // Emptied before the signal, so that a slot which opens a pass of its own starts with no
    // leftover rectangle. The depth is 0 by now, so text_changed() emits instead of collecting
    // again.
    pending_bottom_ = -1;
    if (bottom >= pending_top_ && right >= pending_left_) {
        text_changed(pending_top_, pending_left_, bottom, right);
    }
}

// The step the next Undo would undo, when it is ours and nothing waits to be redone.
SetCellsCommand* SheetModel::last_step() const {
    const int count = history_->count();
    // An index below the count means some steps have been undone. The top command is then not in
    // effect, and adding writes to it would tie them to a step that is waiting for redo.
    if (count == 0 || history_->index() != count) {
        return nullptr;
    }
    // QUndoStack hands its commands out as const only; every one on this stack was pushed
    // here as a non-const SetCellsCommand, so dropping the const is sound.
    auto* top = const_cast<QUndoCommand*>(history_->command(count - 1));
    return top->id() == SetCellsCommand::COMMAND_ID ? static_cast<SetCellsCommand*>(top) : nullptr;
}

// True means the write needs no further recording, which includes the case of an empty history.
// False tells the caller to push a step of its own.
bool SheetModel::append_to_last_step(const Write& write) {
    if (history_->count() == 0) {
        return true; // nothing to join: the write belongs to the loaded content
    }
    if (SetCellsCommand* last = last_step()) {
        last->append(write);
        return true;
    }
    return false;
}

// Expects writes that are already stored. Joining with an empty history records nothing, so
// clean-up right after loading cannot be undone. Joining while steps wait for redo falls through
// to a new step, and pushing it discards those waiting steps.
void SheetModel::record(QList<Write> writes, UndoMode mode, const QString& undo_text) {
    if (writes.isEmpty() || mode == UndoMode::none) {
        return;
    }
    if (mode == UndoMode::join_last) {
        if (history_->count() == 0) {
            return;
        }
        if (SetCellsCommand* last = last_step()) {
            last->append(writes);
            return;
        }
    }
    history_->push(new SetCellsCommand(this, std::move(writes),
                                       undo_text.isEmpty() ? tr("Set cells") : undo_text));
}

// Positions outside the sheet and texts equal to the current one are dropped, so a batch that
// changes nothing leaves no undo step and sends no signal. The result counts writes, so a cell
// changed twice in one batch counts as two.
int SheetModel::set_cells(const QList<CellChange>& changes, UndoMode mode,
                          const QString& undo_text) {
    QList<Write> writes;
    writes.reserve(changes.size());
    for (const CellChange& c : changes) {
        if (!inside(c.row, c.column)) {
            continue;
        }
        const QString& current = std::as_const(content_)[c.row][c.column];
        if (current == c.text) {
            continue;
        }
        writes.append(Write{c.row, c.column, current, c.text});
        // Stored at once so that a later change of the same cell sees this one as its before.
        content_[c.row][c.column] = c.text;
    }
    if (writes.isEmpty()) {
        return 0;
    }
    // Taken now because the list is moved into record() below.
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
    text_changed(top, left, bottom, right);
    record(std::move(writes), mode, undo_text);
    return written;
}

// The single-cell path avoids the batch's allocations: clean-up passes call it per cell.
bool SheetModel::set_cell_text(int row, int column, const QString& text, UndoMode mode) {
    if (!inside(row, column)) {
        return false;
    }
    QString& cell = content_[row][column];
    if (cell == text) {
        return false;
    }
    // Copies the old text before the next line overwrites it through the reference.
    Write write{row, column, cell, text};
    cell = text;
    text_changed(row, column, row, column);
    // When joining fails, record() finds no step to join either and pushes a new one.
    if (mode == UndoMode::none || (mode == UndoMode::join_last && append_to_last_step(write))) {
        return true;
    }
    record({std::move(write)}, mode, tr("Set cell"));
    return true;
}

QString SheetModel::filtered_input(int row, int column, const QString& typed) const {
    return input_filter_ ? input_filter_(row, column, typed) : typed;
}

// Filtering comes before set_cells() compares texts. If the filter turns "95%" into "95.00" and
// the cell already holds "95.00", nothing is written or recorded.
int SheetModel::apply_user_changes(const QList<CellChange>& changes, const QString& undo_text) {
    QList<CellChange> allowed;
    allowed.reserve(changes.size());
    for (const CellChange& c : changes) {
        if (inside(c.row, c.column) && !read_only_[c.column]) {
            allowed.append(CellChange{c.row, c.column, filtered_input(c.row, c.column, c.text)});
        }
    }
    return set_cells(allowed, UndoMode::record, undo_text);
}

void SheetModel::set_column_read_only(int column, bool ro) {
    if (column < 0 || column >= read_only_.size() || read_only_[column] == ro) {
        return;
    }
    read_only_[column] = ro;
    if (!content_.isEmpty()) {
        // Editability is an item flag, not a data role, so no role is named; views take that as
        // everything having changed.
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

bool SheetModel::is_column_read_only(int column) const {
    return column >= 0 && column < read_only_.size() && read_only_[column];
}

void SheetModel::set_column_alignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= alignments_.size()) {
        return;
    }
    // Only the horizontal part is kept; data() adds the vertical centring.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignments_[column] == alignment) {
        return;
    }
    alignments_[column] = alignment;
    if (!content_.isEmpty()) {
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column),
                           {Qt::TextAlignmentRole});
    }
}

Qt::Alignment SheetModel::column_alignment(int column) const {
    return column >= 0 && column < alignments_.size() ? alignments_[column] : Qt::AlignLeft;
}

void SheetModel::set_header_alignment(Qt::Alignment alignment) {
    header_align_ = alignment;
    if (!titles_.isEmpty()) {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles_.size()) - 1);
    }
}

void SheetModel::set_cell_highlight(int row, int column, const CellHighlight& highlight) {
    if (!inside(row, column)) {
        return;
    }
    cell_highlights_.insert(key(row, column), highlight);
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::BackgroundRole, Qt::ForegroundRole});
}

void SheetModel::set_row_highlight(int row, const CellHighlight& highlight) {
    // Testing column 0 also rejects a sheet without columns, where the last column index below
    // would be -1.
    if (!inside(row, 0)) {
        return;
    }
    row_highlights_.insert(row, highlight);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole});
}

void SheetModel::clear_highlights() {
    if (cell_highlights_.isEmpty() && row_highlights_.isEmpty()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int bottom = -1;
    for (auto it = cell_highlights_.cbegin(); it != cell_highlights_.cend(); ++it) {
        // The key carries the row in its upper 32 bits.
        const int row = static_cast<int>(it.key() >> 32);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    for (auto it = row_highlights_.cbegin(); it != row_highlights_.cend(); ++it) {
        top = std::min(top, it.key());
        bottom = std::max(bottom, it.key());
    }
    // Cleared before the signal, so that views asking for colours in response get none. One signal
    // spans the first to the last highlighted row: highlights in rows 2 and 40 redraw rows 2 to
    // 40.
    cell_highlights_.clear();
    row_highlights_.clear();
    Q_EMIT dataChanged(index(top, 0), index(bottom, columnCount() - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole});
}

// The two highlights are not blended. A cell highlight with an invalid background hides its row's
// background too, and the cell falls back to the view's default.
std::optional<CellHighlight> SheetModel::highlight_at(int row, int column) const {
    if (const auto it = cell_highlights_.constFind(key(row, column));
        it != cell_highlights_.cend()) {
        return *it;
    }
    if (const auto it = row_highlights_.constFind(row); it != row_highlights_.cend()) {
        return *it;
    }
    return std::nullopt;
}

int SheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(content_.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !inside(index.row(), index.column())) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return content_[index.row()][index.column()];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignments_[index.column()] | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // Views ask for colours for every cell they paint, so a sheet without highlights skips the
        // lookups.
        if (cell_highlights_.isEmpty() && row_highlights_.isEmpty()) {
            return {};
        }
        const auto h = highlight_at(index.row(), index.column());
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
        if (section < 0 || section >= titles_.size()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return titles_[section];
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(header_align_);
        }
        return {};
    }
    if (section < 0 || section >= content_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        // Row headers count from 1, while rows in the code count from 0.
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
    if (!is_column_read_only(index.column())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

// The write path for editors. It returns true once the cell accepts input, even if the filtered
// text equals the stored one and no undo step results.
bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !inside(index.row(), index.column()) ||
        is_column_read_only(index.column())) {
        return false;
    }
    apply_user_changes({CellChange{index.row(), index.column(), value.toString()}},
                       tr("Edit cell"));
    return true;
}

} // namespace zal
