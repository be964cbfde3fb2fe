#pragma once

#include "reports/dynamics/dynamics_session.h"

#include <QAbstractTableModel>

namespace zal::dynamics {

// The parameters table over the session's rows: Num and Operation read only, MTTR, cv and the
// buffer after editable (not the last operation's buffer, which does not exist). A blank cell
// shows the line-wide value in grey; a cell that does not read is marked and says why.
class ParameterTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ParameterTableModel(DynamicsSession& session, QObject* parent = nullptr);

    // The session shows other rows (another model, the file read again).
    void reset_rows();
    // The texts of the rows shown changed (an edit, the line-wide values).
    void refresh_all();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void edited();

private:
    bool editable(int row, int column) const;
    QString shown(int row, int column) const;

    DynamicsSession& session_;
    // The rows the view was told of; the session's rows change before the view hears of it.
    int rows_ = 0;
};

} // namespace zal::dynamics
