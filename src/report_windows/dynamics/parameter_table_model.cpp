/*
 * Presents the session's operation rows to a Qt view as an editable table. Cell texts are not
 * copied here: data() reads them from the session, and setData() hands typed text to set_cell,
 * then repaints and emits edited(). The model's own state is a row count taken in reset_rows(),
 * which has to be called after the session's rows are replaced, because the view works with the
 * old count until then. The line-wide values stand in for blank cells when shown and are not
 * written into the rows.
 */
#include "report_windows/dynamics/parameter_table_model.h"

#include "widgets/qt_text.h"

#include "reports/palette.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace zal::dynamics {

namespace {

// Parsed once for the program, so data() does not read a colour string again for each cell it
// paints.
const QColor INHERITED_COLOUR = QColor::fromString(QLatin1StringView(palette::INHERITED_INK));
const QColor PROBLEM_BACKGROUND = QColor::fromString(QLatin1StringView(palette::PROBLEM_FACE));

} // namespace

ParameterTableModel::ParameterTableModel(DynamicsSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

void ParameterTableModel::reset_rows() {
    // The count changes inside the reset bracket; a bare change would leave the view holding
    // indexes for rows that may be gone.
    beginResetModel();
    rows_ = static_cast<int>(session_.rows.size());
    endResetModel();
}

void ParameterTableModel::refresh_all() {
    // An empty table has no valid corner index to send. Otherwise one rectangle covers the whole
    // table, since a new line-wide value can alter any blank cell.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int ParameterTableModel::rowCount(const QModelIndex& parent) const {
    // Qt passes a valid parent to ask for the children of a cell, and a flat table has to answer
    // 0.
    return parent.isValid() ? 0 : rows_;
}

int ParameterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PARAMETER_COLUMNS;
}

bool ParameterTableModel::editable(int row, int column) const {
    // A buffer sits between an operation and the next one: of 5 rows, rows 0 to 3 have an editable
    // buffer and row 4 has none.
    if (column == COL_BUFFER) {
        return row + 1 < rowCount();
    }
    return column == COL_MTTR || column == COL_CV;
}

// The row is used as an index unchecked, so callers must pass one that exists in the session.
QString ParameterTableModel::shown(int row, int column) const {
    const auto& r = session_.rows[static_cast<std::size_t>(row)];
    switch (column) {
    case COL_NUM:
        return QString::number(r.op_num);
    case COL_OPERATION:
        return QString::fromStdString(r.op_name);
    case COL_MTTR:
        // Blank means inherit: with a line-wide "30", an empty mttr shows 30, while a row holding
        // "45" shows 45.
        return QString::fromStdString(r.mttr.empty() ? session_.default_mttr : r.mttr);
    case COL_CV:
        return QString::fromStdString(r.cv.empty() ? session_.default_cv : r.cv);
    case COL_BUFFER:
        if (row + 1 == rowCount()) {
            return QStringLiteral("none (last operation)");
        }
        return QString::fromStdString(r.buffer_after.empty() ? session_.default_buffer
                                                             : r.buffer_after);
    default:
        return {};
    }
}

QVariant ParameterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    const auto& r = session_.rows[static_cast<std::size_t>(row)];
    // Stays null for Num and Operation, so an operation with an empty name is not taken for an
    // inherited value.
    const std::string* own = column == COL_MTTR     ? &r.mttr
                             : column == COL_CV     ? &r.cv
                             : column == COL_BUFFER ? &r.buffer_after
                                                    : nullptr;
    const bool inherited = own && own->empty();
    const auto problem =
        cell_problem(session_, static_cast<std::size_t>(row), static_cast<ParameterColumn>(column));
    switch (role) {
    case Qt::DisplayRole:
        return shown(row, column);
    case Qt::EditRole:
        // The editor opens on the row's own text, blank when inherited. Offering the shown value
        // instead would turn the line-wide value into the row's own as soon as the editor was
        // closed.
        return own ? QString::fromStdString(*own) : shown(row, column);
    case Qt::ForegroundRole:
        // The last buffer cell shows a fixed text, so it is grey even if the row holds a buffer
        // text.
        if (inherited || (column == COL_BUFFER && row + 1 == rowCount())) {
            return QBrush(INHERITED_COLOUR);
        }
        return {};
    case Qt::FontRole:
        if (inherited) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        return problem.empty() ? QVariant() : QVariant(QBrush(PROBLEM_BACKGROUND));
    case Qt::ToolTipRole:
        // A problem takes precedence over the hint about the line-wide value.
        if (!problem.empty()) {
            return to_qstring(problem);
        }
        return inherited ? QStringLiteral("Line-wide value; type a value for this operation alone")
                         : QVariant();
    case Qt::AccessibleTextRole: {
        // The caption, the operation and the value, so a screen reader says all three.
        QString t = to_qstring(PARAMETER_HEADERS[column]) + QStringLiteral(", Num ") +
                    QString::number(r.op_num) + QStringLiteral(": ") + shown(row, column);
        if (inherited) {
            t += QStringLiteral(" (line-wide)");
        }
        if (!problem.empty()) {
            t += QStringLiteral(", ") + to_qstring(problem);
        }
        return t;
    }
    case Qt::TextAlignmentRole:
        return column == COL_OPERATION ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool ParameterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // editable() is asked again because setData() can be called from code that never looked at
    // flags().
    if (!index.isValid() || role != Qt::EditRole || !editable(index.row(), index.column())) {
        return false;
    }
    // Trimming turns a cell of spaces into a blank one. Nothing is rejected here for its content:
    // cell_problem judges it later, when data() is asked for the cell.
    set_cell(session_, static_cast<std::size_t>(index.row()),
             static_cast<ParameterColumn>(index.column()),
             value.toString().trimmed().toStdString());
    // Rows of the same number took the text too.
    refresh_all();
    // Sent last, so listeners find the session already updated.
    Q_EMIT edited();
    return true;
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editable(index.row(), index.column())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range test guards the array lookup below. Vertical headers get Qt's default, the row
    // number counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= PARAMETER_COLUMNS) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return to_qstring(PARAMETER_HEADERS[section]);
    }
    if (role == Qt::ToolTipRole && section == COL_MTTR) {
        return QStringLiteral("Mean time to repair a breakdown, in minutes");
    }
    if (role == Qt::ToolTipRole && section == COL_CV) {
        return QStringLiteral("Coefficient of variation of the process time (0: every piece "
                              "takes its mean time, 1: exponential)");
    }
    return {};
}

} // namespace zal::dynamics
