#include "report_windows/capacity/text_table_model.h"

#include <QFont>

#include <algorithm>

namespace zal::capacity {

void TextTableModel::set_table(const TextTable& table) {
    beginResetModel();
    header_.clear();
    left_.clear();
    for (const auto& h : table.header) {
        header_ << QString::fromStdString(h);
        left_.push_back(h == "Operation" || h == "Lever");
    }
    rows_.clear();
    rows_.reserve(table.rows.size());
    for (const auto& r : table.rows) {
        QStringList cells;
        for (const auto& c : r) {
            cells << QString::fromStdString(c);
        }
        rows_.push_back(std::move(cells));
    }
    bold_.clear();
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rows_[static_cast<std::size_t>(index.row())].value(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (left_[static_cast<std::size_t>(index.column())] ? Qt::AlignLeft : Qt::AlignRight) |
            Qt::AlignVCenter);
    case Qt::FontRole:
        if (std::find(bold_.begin(), bold_.end(), index.row()) != bold_.end()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= header_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return header_[section];
}

} // namespace zal::capacity
