#pragma once

#include "reports/comparison/comparison_session.h"
#include "reports/message.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace zal {
class DialogService;
}

namespace zal::comparison {

class ComparisonChart;
class ComparisonTableModel;

// Reports > "Compare Models": every model of the workbook file as it is on disk, side by side
// against a base, recomputed when the days or the demand change. The window lays out and
// forwards; ComparisonSession holds the state and the rules.
class ComparisonWindow : public QWidget {
    Q_OBJECT

public:
    // Typing in a field recomputes this long after the last key, as the other report windows do.
    static constexpr int RECOMPUTE_DELAY_MS = 200;

    ComparisonWindow(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr);
    ~ComparisonWindow() override;

    const ComparisonSession& session() const { return session_; }

    // Reads the workbook file again (as on opening); a failure is shown.
    void reload();
    // Recomputes from the fields now rather than after the delay.
    void recompute_now();
    void sort_by_column(int column);
    void export_csv();
    void export_pdf();

    QComboBox* base_selector() const { return base_; }
    QLineEdit* days_field() const { return days_; }
    QLineEdit* demand_field() const { return demand_; }
    QLabel* days_hint() const { return days_hint_; }
    QLabel* demand_hint() const { return demand_hint_; }
    QLabel* description_label() const { return description_; }
    QLabel* status_label() const { return status_; }
    ComparisonChart* chart() const { return chart_; }
    QTableView* table_view() const { return view_; }
    bool recompute_pending() const { return timer_.isActive(); }

private:
    void build();
    void refresh();
    void refresh_selector();
    void show_message(const reports::Message& m);
    QString save_path(const QString& title, const QString& suffix, const QString& filter);

    DialogService& dialogs_;
    QString db_path_;
    ComparisonSession session_;
    QTimer timer_;

    QComboBox* base_ = nullptr;
    QLineEdit* days_ = nullptr;
    QLineEdit* demand_ = nullptr;
    QLabel* days_hint_ = nullptr;
    QLabel* demand_hint_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* status_ = nullptr;
    ComparisonChart* chart_ = nullptr;
    QTableView* view_ = nullptr;
    ComparisonTableModel* model_ = nullptr;
};

} // namespace zal::comparison
