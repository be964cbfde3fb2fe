/*
 * Holds a TextTable converted to Qt strings and serves it to a table view. set_table() replaces
 * everything inside a model reset and forgets the bold rows, so those have to be set again after
 * it. Alignment is decided once per column while loading; data() and headerData() then just look
 * up what was stored.
 */
#include "report_windows/capacity/text_table_model.h"

#include <QFont>

#include <algorithm>

namespace zal::capacity {

void TextTableModel::set_table(const TextTable& table) {
    beginResetModel();
    header_.clear();
    notes_.clear();
    left_.clear();
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        const auto& h = table.header[c];
        header_ << QString::fromStdString(h);
        // Padded with empty notes up to the header's length, so headerData() can index notes_ by
        // any valid section.
        notes_ << (c < table.header_notes.size() ? QString::fromStdString(table.header_notes[c])
                                                 : QString());
        // Alignment hangs on the exact header text: renaming one of these columns without changing
        // this line turns it right-aligned.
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
    // Row numbers of the old table mean nothing in the new one.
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
        // value() gives an empty string where a row has fewer cells than the header.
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
    // Vertical headers go to the base class, which supplies row numbers counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= header_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return header_[section];
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (!notes_[section].isEmpty()) {
            return notes_[section];
        }
        break;
    default:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zal::capacity
