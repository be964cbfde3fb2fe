#pragma once

#include "reports/capacity/capacity_session.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace zal::capacity {

// A read-only table of display texts; names and lever texts align left, figures right.
class TextTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_table(const TextTable& table);
    // Rows drawn in bold (for example where the line is held).
    void set_bold_rows(std::vector<int> rows) { bold_ = std::move(rows); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList header_;
    QStringList notes_;
    std::vector<QStringList> rows_;
    std::vector<bool> left_;
    std::vector<int> bold_;
};

} // namespace zal::capacity
