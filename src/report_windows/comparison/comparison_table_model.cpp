/*
 * Serves a prepared ComparisonTable to a Qt view, adding colours, bold type, tooltips and spoken
 * texts by role. The table is kept whole and replaced inside a model reset, so data() reads it
 * directly with no copy per cell. The same cell can show one text and speak another.
 */
#include "report_windows/comparison/comparison_table_model.h"

#include "widgets/qt_text.h"
#include "widgets/theme.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <utility>

namespace zal::comparison {

namespace {} // namespace

// Taken by value and moved in, so a caller can hand over its table without a copy. The reset makes
// views drop their old indexes before they ask for new cells.
void ComparisonTableModel::set_table(ComparisonTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int ComparisonTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ComparisonTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.header.size());
}

QVariant ComparisonTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const auto r = static_cast<std::size_t>(index.row());
    // The bounds above come from the header and the row count, so every row needs a cell for each
    // header entry and error_rows needs an entry for each row.
    const auto& cell = table_.rows[r][static_cast<std::size_t>(index.column())];
    // The model's name is left out, so a row with an error still shows its name in the normal
    // colour.
    const bool error = table_.error_rows[r] && index.column() != COL_MODEL;
    switch (role) {
    case Qt::DisplayRole:
        return to_qstring(cell.text);
    case Qt::ToolTipRole:
        // Repeats the text in full, since an error message may be wider than its column.
        return error ? to_qstring(cell.text) : QVariant();
    case Qt::AccessibleTextRole:
        return to_qstring(cell.spoken);
    case Qt::ForegroundRole:
        // A change takes its own colour even in an error row; red applies to the remaining cells
        // there.
        if (cell.change) {
            return QBrush(QColor(to_qstring(change_colour(*cell.change))));
        }
        if (error) {
            return QBrush(hex(palette::PROBLEM_RED));
        }
        return {};
    case Qt::FontRole:
        // Changes are bold, and so is the name in the first row unless that row has an error.
        if (cell.change || (index.column() == COL_MODEL && r == 0 && !table_.error_rows[r])) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (cell.align_left ? Qt::AlignLeft : Qt::AlignRight));
    default:
        break;
    }
    return {};
}

QVariant ComparisonTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const auto s = static_cast<std::size_t>(section);
    switch (role) {
    case Qt::DisplayRole:
        return to_qstring(table_.header[s]);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The notes may be fewer than the columns, so the length is checked before the lookup.
        return s < table_.header_notes.size() && !table_.header_notes[s].empty()
                   ? to_qstring(table_.header_notes[s])
                   : QVariant();
    // A noted "vs base" column borrows the caption to its left: after "Throughput" it is read as
    // "Throughput against the base". Such a column must therefore never come first.
    case Qt::AccessibleTextRole:
        // "vs base" alone does not say of what.
        return s < table_.header_notes.size() && !table_.header_notes[s].empty() &&
                       table_.header[s] == "vs base"
                   ? to_qstring(table_.header[s - 1]) + QStringLiteral(" against the base")
                   : to_qstring(table_.header[s]);
    default:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zal::comparison
