#pragma once

#include "reports/comparison/comparison_session.h"

#include <QAbstractTableModel>

namespace zal::comparison {

// The comparison table as the window shows it: each change in the Phase Report's variation
// colours, every cell read out with its caption.
class ComparisonTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_table(ComparisonTable table);
    const ComparisonTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    ComparisonTable table_;
};

} // namespace zal::comparison
