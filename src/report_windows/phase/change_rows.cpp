/*
 * Holds the table's column layout and texts, and the model between the plan's changes and the
 * list. Each change has a row that caches its cell texts, and row i belongs to change i, so both
 * sequences must be reordered together. Edits of phase and notes go into the change first and the
 * row is refreshed from it. Long texts are clipped when first shown and kept until the text or the
 * width changes. After the list of changes is altered from outside, rebuild brings the rows back
 * in line.
 */
#include "report_windows/phase/change_rows.h"

#include "reports/phase/change_format.h"
#include "reports/phase/phase_plan.h"
#include "widgets/qt_text.h"
#include "widgets/ui_scale.h"

#include <QFontMetrics>

#include <algorithm>

namespace zal::phase_window {

// Indexed by column number, so the order must follow the COL_ constants.
const QStringList& header_texts() {
    static const QStringList TEXTS = {
        QStringLiteral("-"), QStringLiteral("Seq"), QStringLiteral("Operation"),
        QStringLiteral("Variable"), QStringLiteral("Original"), QStringLiteral("Improved"),
        QStringLiteral("Summary"),
        // Pieces per day: the file's column keeps its old title.
        QStringLiteral("Throughput/Day"), QStringLiteral("Operators req"),
        QStringLiteral("Productivity"), QStringLiteral("Phase"), QStringLiteral("Notes")};
    return TEXTS;
}

// The header texts with a spoken name for the handle, whose "-" would tell a screen reader
// nothing.
const QStringList& column_captions() {
    static const QStringList CAPTIONS = [] {
        QStringList c = header_texts();
        c[COL_HANDLE] = QStringLiteral("Drag handle");
        return c;
    }();
    return CAPTIONS;
}

// Width and separator are scaled as one sum, and column_width takes the scaled separator off
// again. The two parts therefore add up exactly to the section whatever the rounding: a section of
// 64 px with a separator of 3 leaves 61 for the cell.
int section_width(int column) {
    const int w = COL_WIDTHS[static_cast<std::size_t>(column)];
    return ui_px(column < COLUMN_COUNT - 1 ? w + SEP_WIDTH : w);
}

int column_width(int column) {
    const int section = section_width(column);
    return column < COLUMN_COUNT - 1 ? section - ui_px(SEP_WIDTH) : section;
}

int row_total_width() {
    return column_left(COLUMN_COUNT);
}

// Adds the sections before the column: 0 for the first, the whole row's width for COLUMN_COUNT,
// which is how row_total_width uses it.
int column_left(int column) {
    int x = 0;
    for (int c = 0; c < column && c < COLUMN_COUNT; ++c) {
        x += section_width(c);
    }
    return x;
}

// These columns are cut by shown_text and get a tooltip when cut. Notes are shortened separately,
// by the delegate.
bool is_clipped(int column) {
    return column == COL_OP || column == COL_VAR || column == COL_ORIG || column == COL_IMPR ||
           column == COL_SUMMARY;
}

QString clip_mark(int column) {
    return column == COL_ORIG || column == COL_IMPR ? QStringLiteral("\u2026")
                                                    : QStringLiteral("...");
}

bool is_left_aligned(int column) {
    return column == COL_OP || column == COL_SUMMARY;
}

// The empty choice comes first, so the index of each other entry equals its phase number.
const QStringList& phase_choices() {
    static const QStringList CHOICES = {QString(),           QStringLiteral("1"),
                                        QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"), QStringLiteral("5")};
    return CHOICES;
}

QStringList ui_font_families() {
    // Where Segoe UI is missing, a font of similar width keeps the headers inside their columns.
    return {QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
}

// Painting and the check in is_cut must both measure with this font, or a cell could look cut
// without having a tooltip.
QFont cell_font() {
    QFont f;
    f.setFamilies(ui_font_families());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(10);
    return f;
}

// Returns the text whole when it fits, nothing when the width is 4 px or less or the mark alone is
// too wide, and otherwise the longest fitting start plus the mark. With 6 px per character,
// "Rebalance" (54 px) in 50 px tries 5 characters (48, fits), 7 (60) and 6 (54), and gives
// "Rebal...".
QString _clip_text(const QString& text, const QFont& font, int max_px, const QString& mark) {
    if (max_px <= 4) {
        return {};
    }
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= max_px) {
        return text;
    }
    const QString& dots = mark;
    if (fm.horizontalAdvance(dots) > max_px) {
        return {};
    }
    // Longest prefix that fits with the dots: about log2(length) measurements.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    while (lo < hi) {
        // Rounding up is needed: with hi = lo + 1, rounding down would give mid = lo and the loop
        // would never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid) + dots) <= max_px) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return text.left(lo) + dots;
}

ChangeRow::ChangeRow(const phase::DeltaChange& change) {
    refresh(change);
}

void ChangeRow::refresh(const phase::DeltaChange& c) {
    // A changed text drops its clipped copy; an unchanged one keeps it, so refreshing a row costs
    // no new measuring.
    const auto set = [this](int column, QString text) {
        auto& slot = texts_[static_cast<std::size_t>(column)];
        if (slot != text) {
            slot = std::move(text);
            clipped_for_[static_cast<std::size_t>(column)] = 0;
        }
    };
    set(COL_HANDLE, QStringLiteral("\u2261"));
    set(COL_SEQ, QString::number(c.seq));
    set(COL_OP, to_qstring(phase::operation_text(c)));
    set(COL_VAR, to_qstring(c.variable));
    set(COL_ORIG, to_qstring(phase::original_text(c)));
    set(COL_IMPR, to_qstring(phase::improved_text(c)));
    set(COL_SUMMARY, to_qstring(c.summary));
    set(COL_PHASE, to_qstring(c.phase));
    set(COL_NOTES, to_qstring(c.notes));
    refresh_kpi_labels(c);
}

// Writes the texts without resetting the clip cache, which is right as long as none of these
// columns is in is_clipped. The sequence number is included because moving a change can alter the
// numbers of other rows.
void ChangeRow::refresh_kpi_labels(const phase::DeltaChange& c) {
    texts_[COL_SEQ] = QString::number(c.seq);
    texts_[COL_TPH] = to_qstring(phase::throughput_cell_text(c.throughput_hr));
    texts_[COL_OPS] = to_qstring(phase::operators_cell_text(c.operators_req));
    texts_[COL_PROD] = to_qstring(phase::productivity_cell_text(c.productivity));
}

// The text width the delegate paints into: with a column of 200 px and a margin of 6, it is 188
// for left-aligned text and 194 for centred text.
int ChangeRow::clip_width(int column) {
    const int margins = ui_px(CELL_MARGIN) * (is_left_aligned(column) ? 2 : 1);
    return column_width(column) - margins;
}

// Clips on first use and keeps the result per column, keyed by width but not by font, so callers
// must pass the same font for a clipped column each time. The reference points into the row and
// lasts until the row's text or clipping changes.
const QString& ChangeRow::shown_text(int column, int inner_width, const QFont& font) const {
    const auto i = static_cast<std::size_t>(column);
    if (!is_clipped(column)) {
        return texts_[i];
    }
    // Width 0 marks "not clipped yet"; a cell is never clipped to nothing on purpose.
    const int key = std::max(1, inner_width);
    if (clipped_for_[i] != key) {
        clipped_[i] = _clip_text(texts_[i], font, inner_width, clip_mark(column));
        clipped_for_[i] = key;
    }
    return clipped_[i];
}

// Compares with the full text instead of looking for the mark, so a text that itself ends in dots
// does not count as cut.
bool ChangeRow::is_cut(int column) const {
    return is_clipped(column) &&
           shown_text(column, clip_width(column), cell_font()) != text(column);
}

// The model works on the caller's vector, which must outlive it, and building the rows already
// renumbers the changes in it.
ChangeListModel::ChangeListModel(std::vector<phase::DeltaChange>& changes, QObject* parent)
    : QAbstractTableModel(parent), changes_(changes) {
    rebuild();
}

// Counts the rows, not the changes, so a change added to the vector stays unseen until rebuild. A
// valid parent has no children, as the table is flat.
int ChangeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChangeListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ChangeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ChangeRow& r = row(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.text(col);
    case Qt::AccessibleTextRole: {
        // What the cell is and what it shows, so a screen reader reads both.
        const QString& caption = column_captions()[col];
        if (col == COL_HANDLE) {
            return caption + QStringLiteral(", change ") + r.text(COL_SEQ);
        }
        const QString& value = r.text(col);
        return caption + QStringLiteral(", ") + (value.isEmpty() ? QStringLiteral("empty") : value);
    }
    case Qt::AccessibleDescriptionRole: {
        QString d = QStringLiteral("Change ") + r.text(COL_SEQ);
        if (col == COL_HANDLE) {
            d += QStringLiteral("; drag to reorder");
        } else if (col == COL_PHASE) {
            d += QStringLiteral("; phase drop-down, choices empty and 1 to 5");
        } else if (col == COL_NOTES) {
            d += QStringLiteral("; notes entry");
        }
        if (r.is_cut(col)) {
            // The cell shows the text cut short; the description gives all of it.
            d += QStringLiteral("; whole text: ") + r.text(col);
        }
        if (r.selected()) {
            d += QStringLiteral("; selected");
        }
        return d;
    }
    case Qt::ToolTipRole:
        if (r.is_cut(col)) {
            return r.text(col);
        }
        return {};
    default:
        return {};
    }
}

// Accepts only phase and notes. The change is written first, then the row's text is taken from it,
// and only then is the view told, since it reads the row again at once.
bool ChangeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) {
        return false;
    }
    auto& c = changes_[static_cast<std::size_t>(index.row())];
    if (index.column() == COL_PHASE) {
        c.phase = value.toString().toStdString();
    } else if (index.column() == COL_NOTES) {
        c.notes = value.toString().toStdString();
    } else {
        return false;
    }
    row(index.row()).refresh(c);
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant ChangeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return header_texts()[section];
    }
    if (role == Qt::AccessibleTextRole) {
        return column_captions()[section];
    }
    return {};
}

Qt::ItemFlags ChangeListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Cells are enabled but not selectable. Without the editable flag the view would refuse to
    // open an editor.
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == COL_PHASE || index.column() == COL_NOTES) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

// Renumbering comes first because the rows copy the numbers as text. The rows are made anew, so a
// selected or dragging look is not carried over.
void ChangeListModel::rebuild() {
    beginResetModel();
    phase::renumber(changes_);
    rows_.clear();
    rows_.reserve(changes_.size());
    for (const auto& c : changes_) {
        rows_.emplace_back(c);
    }
    endResetModel();
}

// Out-of-range positions are clamped, and false means that nothing was moved. The target is the
// row's final index: moving 1 to 3 in A B C D E gives A C D B E. The row object itself moves, so
// it keeps its look and its clipped texts.
bool ChangeListModel::move_row(int from, int to, const boost::json::value* snapshot) {
    if (rows_.empty()) {
        return false;
    }
    const int last = static_cast<int>(rows_.size()) - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, 0, last);
    if (!phase::move_change(changes_, static_cast<std::size_t>(from), static_cast<std::size_t>(to),
                            snapshot)) {
        return false;
    }
    // This must give the same order as move_change gave the changes, because refresh_all pairs the
    // two by index.
    ChangeRow moved = std::move(rows_[static_cast<std::size_t>(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(moved));
    refresh_all();
    return true;
}

// Renews the sequence numbers and figures but not the other texts. An empty list sends no signal,
// as it has no cells to name.
void ChangeListModel::refresh_all() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].refresh_kpi_labels(changes_[i]);
    }
    if (!rows_.empty()) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, COLUMN_COUNT - 1));
    }
}

// Reports the whole row as changed so that the view repaints it; a row number out of range is
// ignored.
void ChangeListModel::row_changed(int r) {
    if (r >= 0 && r < rowCount()) {
        Q_EMIT dataChanged(index(r, 0), index(r, COLUMN_COUNT - 1));
    }
}

} // namespace zal::phase_window
