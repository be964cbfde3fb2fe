#pragma once

#include "reports/capacity/capacity_session.h"
#include "reports/message.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zal {
class DialogService;
}

namespace zal::capacity {

class CapacityChart;
class TextTableModel;

// Reports > "Capacity Analysis": the analysis of one model of the workbook file as it is on
// disk, recomputed whenever the model, the days or the demand change. The window lays out and
// forwards; CapacitySession holds the state and the rules.
class CapacityWindow : public QWidget {
    Q_OBJECT

public:
    // Typing in a field recomputes this long after the last key, as the model tab's run does.
    static constexpr int RECOMPUTE_DELAY_MS = 200;

    CapacityWindow(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr);
    ~CapacityWindow() override;

    const CapacitySession& session() const { return session_; }

    // Reads the workbook file again (as on opening) and recomputes; a failure is shown.
    void reload();
    // Recomputes from the fields now rather than after the delay.
    void recompute_now();
    void export_csv();
    void export_pdf();

    QComboBox* model_selector() const { return selector_; }
    QLineEdit* days_field() const { return days_; }
    QLineEdit* demand_field() const { return demand_; }
    QLabel* demand_hint() const { return demand_hint_; }
    QLabel* days_hint() const { return days_hint_; }
    QLabel* headline_value(int i) const { return headline_values_.at(static_cast<std::size_t>(i)); }
    QLabel* status_label() const { return status_; }
    QLabel* plan_summary() const { return plan_summary_; }
    QLabel* lowering_note() const { return lowering_note_; }
    CapacityChart* chart() const { return chart_; }
    QTableView* operations_view() const { return operations_view_; }
    QTableView* improvements_view() const { return improvements_view_; }
    QTableView* lowering_view() const { return lowering_view_; }
    QTableView* plan_view() const { return plan_view_; }
    bool recompute_pending() const { return timer_.isActive(); }

private:
    void build();
    void refresh();
    void refresh_selector();
    void show_message(const reports::Message& m);
    QString suggested_file(const QString& suffix) const;

    DialogService& dialogs_;
    QString db_path_;
    CapacitySession session_;
    QTimer timer_;

    QComboBox* selector_ = nullptr;
    QLineEdit* days_ = nullptr;
    QLineEdit* demand_ = nullptr;
    QLabel* demand_hint_ = nullptr;
    QLabel* days_hint_ = nullptr;
    std::array<QLabel*, 4> headline_values_{};
    QLabel* status_ = nullptr;
    CapacityChart* chart_ = nullptr;
    QLabel* plan_summary_ = nullptr;
    QLabel* lowering_note_ = nullptr;
    QTableView* operations_view_ = nullptr;
    QTableView* improvements_view_ = nullptr;
    QTableView* lowering_view_ = nullptr;
    QTableView* plan_view_ = nullptr;
    TextTableModel* operations_ = nullptr;
    TextTableModel* improvements_ = nullptr;
    TextTableModel* lowering_ = nullptr;
    TextTableModel* plan_ = nullptr;
    QWidget* lowering_box_ = nullptr;
};

} // namespace zal::capacity
