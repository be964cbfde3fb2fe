#pragma once

#include "engine/line_computation.h"
#include "engine/model_edits.h"
#include "model_tab/logic/kpi_cards.h"
#include "model_tab/logic/model_session.h"
#include "model_tab/report/model_report_pdf.h"
#include "pdf/document.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <QFrame>
#include <QString>
#include <QTimer>

#include <optional>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;

namespace zal {

// Shown beside the figures while the current model's stored operations are not in Num order.
inline constexpr char MODEL_ORDER_NOTE[] =
    "Shown in Num order; the reports use the stored line order";

class DbChangeWatcher;
class DialogService;
class KpiStrip;
class ProcessSheet;
class SheetGrid;
class ThroughputChart;

// The MODEL tab of a workbook window: one model of the window's backing file in the
// "PROCESS CONDITIONS" sheet, simulated again 200 ms after every change, with the KPI cards,
// the throughput chart and the bottleneck row. It keeps its own copy of the workbook, reads
// and writes only its own window's backing file, and writes only on Save/Refresh, Save Model
// As and Delete Model.
class ModelApp : public QFrame {
    Q_OBJECT

public:
    static constexpr int _autorun_delay_ms = 200;

    // An empty `db_path` means the default workbook.
    // `opened` is the file as just read by the window, taken instead of reading it again.
    ModelApp(DialogService& dialogs, const QString& db_path, QWidget* parent = nullptr,
             std::optional<WorkbookRead> opened = std::nullopt);
    ~ModelApp() override;

    // The backing file. Setting it only changes the path; the window then reloads the tab.
    const QString& db_path() const { return db_path_; }
    void set_db_path(const QString& path);

    // The workbook as last read from the backing file (and changed by this tab's commands).
    const boost::json::object& model_data() const { return session_.store().data(); }
    const ModelSession& session() const { return session_; }
    const std::optional<QString>& current_model_name() const { return session_.current_model(); }
    // The current model's record inside model_data(), or null.
    const boost::json::object* current_model() const;
    const boost::json::array* baseline_ops() const { return session_.baseline_ops(); }
    bool _is_editing_sheet() const;

    SheetGrid* sheet() const;
    ProcessSheet* process_sheet() const { return sheet_; }
    KpiStrip* kpi_strip() const { return strip_; }
    ThroughputChart* chart() const { return chart_; }
    QComboBox* process_selector() const { return selector_; }
    // Beside the figures while the current model's stored operations are not in Num order:
    // the tab computes them sorted, the reports in the order stored.
    QLabel* order_note() const { return order_note_; }
    // Keeps the tab in step with the backing file and with the window's other tab.
    DbChangeWatcher* watcher() const { return watcher_; }
    bool autorun_pending() const { return autorun_.isActive(); }

    // Model selection and the sheet.
    void on_select_model();
    void return_to_baseline();
    void add_row();
    void insert_row_above();
    void delete_row();
    // The sheet's operations as a model record holding only "operations", sorted by op_num.
    boost::json::object _read_model_from_sheet() const;
    void _refresh_installed_capacity_column();
    void reload_db();
    void _reload_db_from_disk_and_refresh_ui();

    // Simulation.
    void _schedule_autorun();
    void run_simulation();
    void _reset_kpi_trends();
    void _update_kpi_trends(double throughput, double tph, double operators, double productivity);
    void _highlight_bottleneck_row(const std::optional<Bottleneck>& bottleneck);
    const LineResult& last_result() const { return last_result_; }

    // Saving.
    // The sheet holds edits that are not in the file: it differs from what showing the
    // current model as stored gives. An open cell edit counts (it is taken in).
    bool has_pending_sheet_edits();
    // The sheet's edits of the current model against the model as stored.
    ModelEdit pending_edit();
    // Stores `operations` as the current model, as Save/Refresh does after reading the sheet;
    // false when that failed (the user was told why).
    bool store_operations(const boost::json::array& operations,
                          const std::vector<std::optional<std::size_t>>* from = nullptr);
    void save_update_model();
    void save_model_as();
    void delete_model();
    // Tells both tabs of this window that the backing file was written.
    void _notify_models_db_changed();

    // The PDF report of what the tab shows after a fresh run.
    void export_to_pdf();
    pdf::Table _pdf_kpi_cards() const;
    pdf::Table _pdf_process_conditions_table() const;

Q_SIGNALS:
    // A simulation run has filled the cards, the highlight and the chart.
    void simulation_ran();

private:
    void build_layout();
    QWidget* build_top_bar();
    QWidget* build_middle();
    void _load_db();
    // Shows a refusal of the session; true when there was none.
    bool show_outcome(const std::optional<ModelSession::Message>& refused);
    // The sheet, with any open edit taken in and every cell in display form, as the record a
    // save stores; nullopt, after saying so, when it has no valid operation.
    std::optional<boost::json::object> sheet_record_to_save();
    void _reload_combo();
    // The current model `name` is gone from the file: when the sheet holds edits of it
    // (against `before`, the record as last read), asks whether to keep them as that model in
    // the file, and does so. True when the edits were kept and stay shown.
    bool keep_edits_of_gone_model(const QString& name, const boost::json::object& before);
    void _load_sheet_from_model(const boost::json::value* operations);
    void select_name(const QString& name);
    void run(bool report_chart_errors);
    // The cards and the chart of a line without operations.
    void show_blank_figures();
    void update_order_note();
    void show_info(const QString& title, const QString& text);
    void show_error(const QString& title, const QString& text);
    std::array<QString, MODEL_REPORT_CARD_COUNT> pdf_card_values() const;
    const boost::json::object& models() const;

    DialogService& dialogs_;
    QString db_path_;
    ModelSession session_;
    KpiTrends trends_;
    LineResult last_result_;
    QTimer autorun_;

    QComboBox* selector_ = nullptr;
    KpiStrip* strip_ = nullptr;
    QLabel* order_note_ = nullptr;
    ThroughputChart* chart_ = nullptr;
    QGroupBox* chart_box_ = nullptr;
    ProcessSheet* sheet_ = nullptr;
    QAbstractButton* export_button_ = nullptr;
    DbChangeWatcher* watcher_ = nullptr;
};

} // namespace zal
