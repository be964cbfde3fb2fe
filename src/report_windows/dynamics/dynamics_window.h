#pragma once

#include "reports/dynamics/dynamics_session.h"
#include "reports/message.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace zal {
class DialogService;
class WorkbookController;
} // namespace zal

namespace zal::dynamics {

class ParameterTableModel;
class StatesChart;

// Reports > "Line Dynamics": the parameters of one model of the workbook file as it is on disk,
// the simulation run in the background, and its states, buffers and buffer plan. The window
// lays out and forwards; DynamicsSession holds the state and the rules.
class DynamicsWindow : public QWidget {
    Q_OBJECT

public:
    // How often the progress bar reads the run's progress.
    static constexpr int PROGRESS_POLL_MS = 100;

    DynamicsWindow(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr);
    // Cancels a run under way and waits for its thread.
    ~DynamicsWindow() override;

    const DynamicsSession& session() const { return session_; }

    // The workbook window this report belongs to: after Save parameters has written the file,
    // its tabs reload at once rather than at their next poll, so neither writes its older copy
    // over the saved parameters. None when the window is used on its own.
    void set_workbook_controller(WorkbookController* controller) { controller_ = controller; }

    void reload();
    void run();
    void cancel_run();
    void save();
    void set_every_buffer_now();
    void export_csv();
    void export_pdf();
    bool running() const { return worker_.joinable(); }

    QComboBox* model_selector() const { return selector_; }
    QLineEdit* default_mttr_field() const { return default_mttr_; }
    QLineEdit* default_cv_field() const { return default_cv_; }
    QLineEdit* default_buffer_field() const { return default_buffer_; }
    QLineEdit* every_buffer_field() const { return every_buffer_; }
    QTableView* parameters_view() const { return parameters_view_; }
    QLineEdit* days_field() const { return days_; }
    QLineEdit* replications_field() const { return replications_; }
    QCheckBox* buffer_plan_box() const { return plan_box_; }
    QSpinBox* plan_slots_box() const { return plan_slots_; }
    QPushButton* run_button() const { return run_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QProgressBar* progress_bar() const { return progress_; }
    QLabel* status_label() const { return status_; }
    QLabel* headline_value(int i) const { return headline_values_.at(static_cast<std::size_t>(i)); }
    int headline_count() const { return static_cast<int>(headline_values_.size()); }
    StatesChart* chart() const { return chart_; }
    QTableView* states_view() const { return states_view_; }
    QTableView* buffers_view() const { return buffers_view_; }
    QTableView* plan_view() const { return plan_view_; }
    QLabel* plan_summary_label() const { return plan_summary_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void show_other_rows();
    void refresh_selector();
    void refresh_parameters();
    void refresh_results();
    void set_running(bool on);
    void read_fields_into_session();
    void finish_run(const std::shared_ptr<std::optional<SimulationResult>>& result,
                    const std::shared_ptr<RunRequest>& request, const QString& error);
    bool settle_pending_edits();
    void announce_write(const reports::Message& saved);
    void show_message(const reports::Message& m);
    QString suggested_file(const QString& suffix) const;
    bool choose_export(const QString& title, const QString& suffix, const QString& filter,
                       QString& path);

    DialogService& dialogs_;
    WorkbookController* controller_ = nullptr;
    QString db_path_;
    DynamicsSession session_;

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<double> progress_value_{0.0};
    QTimer progress_timer_;

    QComboBox* selector_ = nullptr;
    QLineEdit* default_mttr_ = nullptr;
    QLineEdit* default_cv_ = nullptr;
    QLineEdit* default_buffer_ = nullptr;
    QLineEdit* every_buffer_ = nullptr;
    QLabel* parameters_note_ = nullptr;
    QTableView* parameters_view_ = nullptr;
    ParameterTableModel* parameters_ = nullptr;
    QLineEdit* days_ = nullptr;
    QLineEdit* warmup_ = nullptr;
    QLineEdit* replications_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QCheckBox* plan_box_ = nullptr;
    QSpinBox* plan_slots_ = nullptr;
    QPushButton* run_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<QLabel*> headline_captions_;
    std::vector<QLabel*> headline_values_;
    QLabel* run_summary_ = nullptr;
    StatesChart* chart_ = nullptr;
    QTableView* states_view_ = nullptr;
    QTableView* buffers_view_ = nullptr;
    QTableView* plan_view_ = nullptr;
    QStandardItemModel* states_ = nullptr;
    QStandardItemModel* buffers_ = nullptr;
    QStandardItemModel* plan_ = nullptr;
    QLabel* plan_summary_ = nullptr;
};

} // namespace zal::dynamics
