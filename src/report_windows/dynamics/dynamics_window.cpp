/*
 * Edits the parameters of one model's operations, simulates the line on a worker thread and shows
 * the outcome as headline figures, a chart and three tables. Fields are copied into session_ by
 * read_fields_into_session() before an action uses them, and refresh_parameters() and
 * refresh_results() write the session back to the widgets. run() hands the worker a request of its
 * own; the worker shares only cancel_ and progress_value_ with the window, and finish_run() takes
 * the outcome back on the window's thread. Actions that would drop unsaved edits first pass
 * through settle_pending_edits().
 */
#include "report_windows/dynamics/dynamics_window.h"

#include "report_pdf/dynamics_pdf.h"
#include "report_windows/dynamics/parameter_table_model.h"
#include "report_windows/dynamics/states_chart.h"
#include "reports/output_target.h"
#include "widgets/dialog_service.h"
#include "widgets/qt_text.h"
#include "widgets/report_view.h"
#include "widgets/ui_scale.h"
#include "widgets/workbook_controller.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zal::dynamics {

namespace {

// The headline has seven figures; the layout and the tests know them by place.
constexpr int HEADLINE_FIGURES = 7;

// Rebuilds the whole model from the table, with read-only items. A row must not have more cells
// than the header, since header[c] is read for each cell. bold_row counts from 0 and marks one
// row, or none when it is empty. An empty TextTable leaves the model with no rows and no columns.
void fill(QStandardItemModel* model, const TextTable& t, std::optional<std::size_t> bold_row) {
    // clear() removes the header labels as well as the rows, so they are set again each time.
    model->clear();
    QStringList header;
    for (const auto& h : t.header) {
        header << to_qstring(h);
    }
    model->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        QList<QStandardItem*> items;
        for (std::size_t c = 0; c < t.rows[r].size(); ++c) {
            auto* item = new QStandardItem(to_qstring(t.rows[r][c]));
            item->setEditable(false);
            item->setTextAlignment(t.header[c] == "Operation" ? Qt::AlignLeft | Qt::AlignVCenter
                                                              : Qt::AlignRight | Qt::AlignVCenter);
            // Caption and value together, as a screen reader should say them.
            item->setData(to_qstring(t.header[c]) + QStringLiteral(", ") + item->text(),
                          Qt::AccessibleTextRole);
            if (bold_row && *bold_row == r) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            items << item;
        }
        // The model takes ownership of the items, which is why nothing here deletes them.
        model->appendRow(items);
    }
}

// Shows `text` in a label a screen reader names by its caption and what it says.
void say(QLabel* label, const QString& caption, const QString& text) {
    label->setText(text);
    // An empty text leaves the bare caption, so a screen reader says "Status" and not "Status, "
    // with nothing after it.
    label->setAccessibleName(text.isEmpty() ? caption : caption + QStringLiteral(", ") + text);
    label->setAccessibleDescription(text);
}

QLabel* section_title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    l->setFont(f);
    return l;
}

} // namespace

// The timer's handler uses progress_, which build() creates later; that works because the timer is
// not started until set_running(true). The worker reports a fraction and the bar counts to 1000,
// so 0.25 is drawn as 250. reload() comes last because it fills the widgets that build() makes.
DynamicsWindow::DynamicsWindow(DialogService& dialogs, const QString& db_path, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), db_path_(db_path) {
    setWindowTitle(to_qstring(WINDOW_TITLE));
    setAttribute(Qt::WA_DeleteOnClose);
    progress_timer_.setInterval(PROGRESS_POLL_MS);
    connect(&progress_timer_, &QTimer::timeout, this,
            [this] { progress_->setValue(static_cast<int>(progress_value_.load() * 1000.0)); });
    build();
    resize(ui_px(QSize(1360, 920)));
    reload();
}

// The worker uses cancel_ and progress_value_ through this, so it must have ended before the
// members go. Destroying a std::thread that is still joinable would also end the program. Setting
// the flag first lets the simulation stop early; the join then blocks until the worker has
// returned.
DynamicsWindow::~DynamicsWindow() {
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void DynamicsWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(ui_px(QMargins(14, 12, 14, 12)));
    root->setSpacing(ui_px(8));

    auto labelled = [this](QHBoxLayout* row, const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(field);
        field->setAccessibleName(
            QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        row->addWidget(l);
        row->addWidget(field);
    };
    // Takes an unscaled width; ui_px() is applied here, so callers pass plain numbers.
    auto line_field = [this](const QString& text, int width) {
        auto* f = new QLineEdit(text, this);
        f->setFixedWidth(ui_px(width));
        return f;
    };

    // Model and the line-wide values.
    auto* top = new QHBoxLayout();
    selector_ = new QComboBox(this);
    selector_->setMinimumWidth(ui_px(220));
    labelled(top, QStringLiteral("&Model:"), selector_);
    auto* reload_button = new QPushButton(QStringLiteral("Reload"), this);
    top->addWidget(reload_button);
    top->addSpacing(ui_px(18));
    // The three line-wide fields start empty because refresh_parameters() fills them once the
    // workbook is loaded. The run options further down take their starting texts from the session
    // here and are not written back later.
    default_mttr_ = line_field(QString(), 70);
    labelled(top, QStringLiteral("Line-wide MTTR (min):"), default_mttr_);
    default_cv_ = line_field(QString(), 60);
    labelled(top, QStringLiteral("Line-wide cv:"), default_cv_);
    default_buffer_ = line_field(QString(), 90);
    labelled(top, QStringLiteral("Line-wide buffer (pcs):"), default_buffer_);
    top->addSpacing(ui_px(18));
    // This text is not part of read_fields_into_session(). It is handed to set_every_buffer() when
    // the button or Return is pressed, and typing in it changes nothing.
    every_buffer_ = line_field(QString(), 80);
    every_buffer_->setPlaceholderText(QStringLiteral("5 or unlimited"));
    labelled(top, QStringLiteral("Every buffer:"), every_buffer_);
    auto* every_button = new QPushButton(QStringLiteral("Set every buffer"), this);
    top->addWidget(every_button);
    top->addStretch(1);
    save_button_ = new QPushButton(QStringLiteral("Save parameters"), this);
    top->addWidget(save_button_);
    root->addLayout(top);

    // Run options.
    auto* options = new QHBoxLayout();
    days_ = line_field(to_qstring(session_.run.days), 60);
    labelled(options, QStringLiteral("&Days:"), days_);
    warmup_ = line_field(to_qstring(session_.run.warmup_days), 50);
    labelled(options, QStringLiteral("&Warm-up days:"), warmup_);
    replications_ = line_field(to_qstring(session_.run.replications), 60);
    labelled(options, QStringLiteral("Re&plications:"), replications_);
    seed_ = line_field(to_qstring(session_.run.seed), 90);
    labelled(options, QStringLiteral("&Seed:"), seed_);
    options->addSpacing(ui_px(18));
    plan_box_ = new QCheckBox(QStringLiteral("&Buffer plan with"), this);
    plan_box_->setAccessibleName(QStringLiteral("Buffer plan"));
    options->addWidget(plan_box_);
    plan_slots_ = new QSpinBox(this);
    plan_slots_->setRange(1, 1000);
    plan_slots_->setValue(10);
    plan_slots_->setSuffix(QStringLiteral(" extra slots"));
    plan_slots_->setAccessibleName(QStringLiteral("Buffer plan extra slots"));
    options->addWidget(plan_slots_);
    options->addSpacing(ui_px(18));
    run_button_ = new QPushButton(QStringLiteral("&Run"), this);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button_->setEnabled(false);
    progress_ = new QProgressBar(this);
    // The polling handler scales the fraction by 1000, so this range and that factor must change
    // together.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setMinimumWidth(ui_px(160));
    progress_->setAccessibleName(QStringLiteral("Run progress"));
    options->addWidget(run_button_);
    options->addWidget(cancel_button_);
    options->addWidget(progress_);
    options->addStretch(1);
    auto* csv = new QPushButton(QStringLiteral("Export CSV"), this);
    auto* pdf = new QPushButton(QStringLiteral("Export PDF"), this);
    options->addWidget(csv);
    options->addWidget(pdf);
    for (auto* b :
         {reload_button, every_button, save_button_, run_button_, cancel_button_, csv, pdf}) {
        b->setAccessibleName(QString(b->text()).remove(QLatin1Char('&')));
    }
    root->addLayout(options);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("Status"));
    root->addWidget(status_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // Left: the parameters.
    auto* left = new QWidget(split);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(section_title(QStringLiteral("Parameters"), left));
    parameters_note_ = new QLabel(
        QStringLiteral("Grey values are the line-wide ones; type a value to set an operation "
                       "apart, clear it to return to the line-wide value."),
        left);
    parameters_note_->setWordWrap(true);
    left_layout->addWidget(parameters_note_);
    parameters_ = new ParameterTableModel(session_, this);
    parameters_view_ = report_table_view(parameters_, QStringLiteral("Parameters"), left);
    // A single cell is edited here, so any edit trigger opens it and the selection goes by cell.
    // The result tables stay read-only because fill() makes their items so.
    parameters_view_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    parameters_view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    left_layout->addWidget(parameters_view_, 1);
    split->addWidget(left);

    // Right: the results.
    auto* right = new QWidget(split);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    auto* figures = new QGridLayout();
    figures->setHorizontalSpacing(ui_px(16));
    // Two figures to a row, each taking a caption column and a value column. Figure 5 lands in row
    // 2, columns 2 and 3; the seventh, i = 6, sits alone in row 3. The two vectors keep the same
    // order, so one index finds both the caption and its value in refresh_results().
    for (int i = 0; i < HEADLINE_FIGURES; ++i) {
        auto* caption = new QLabel(right);
        auto* value = new QLabel(QStringLiteral("-"), right);
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addWidget(caption, i / 2, (i % 2) * 2);
        figures->addWidget(value, i / 2, (i % 2) * 2 + 1);
        headline_captions_.push_back(caption);
        headline_values_.push_back(value);
    }
    figures->setColumnStretch(1, 1);
    figures->setColumnStretch(3, 1);
    right_layout->addLayout(figures);
    run_summary_ = new QLabel(right);
    run_summary_->setWordWrap(true);
    run_summary_->setAccessibleName(QStringLiteral("Run"));
    right_layout->addWidget(run_summary_);
    // The chart above the tables, the line between them movable.
    auto* results = new QSplitter(Qt::Vertical, right);
    // Dragging the handle can shrink the chart or the tables but not hide either one.
    results->setChildrenCollapsible(false);
    auto* chart_box = new QWidget(results);
    auto* chart_layout = new QVBoxLayout(chart_box);
    chart_layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new StatesChart(chart_box);
    chart_->setMinimumHeight(ui_px(220));
    chart_layout->addWidget(chart_, 1);
    auto* note = new QLabel(to_qstring(bottleneck_note()), chart_box);
    note->setWordWrap(true);
    note->setAccessibleName(QStringLiteral("Bottleneck criterion, ") + note->text());
    chart_layout->addWidget(note);
    results->addWidget(chart_box);
    auto* tables_box = new QWidget(results);

    states_ = new QStandardItemModel(this);
    buffers_ = new QStandardItemModel(this);
    plan_ = new QStandardItemModel(this);
    states_view_ = report_table_view(states_, QStringLiteral("Operation states"), tables_box);
    buffers_view_ = report_table_view(buffers_, QStringLiteral("Buffers"), tables_box);
    plan_view_ = report_table_view(plan_, QStringLiteral("Buffer plan"), tables_box);
    auto* tables = new QHBoxLayout(tables_box);
    tables->setContentsMargins(0, 0, 0, 0);
    auto* states_column = new QVBoxLayout();
    states_column->addWidget(section_title(QStringLiteral("Operation states"), tables_box));
    states_column->addWidget(states_view_, 1);
    auto* side_column = new QVBoxLayout();
    side_column->addWidget(section_title(QStringLiteral("Buffers"), tables_box));
    side_column->addWidget(buffers_view_, 3);
    side_column->addWidget(section_title(QStringLiteral("Buffer plan"), tables_box));
    plan_summary_ = new QLabel(tables_box);
    plan_summary_->setWordWrap(true);
    plan_summary_->setAccessibleName(QStringLiteral("Buffer plan summary"));
    side_column->addWidget(plan_summary_);
    side_column->addWidget(plan_view_, 2);
    tables->addLayout(states_column, 3);
    tables->addLayout(side_column, 2);
    results->addWidget(tables_box);
    results->setStretchFactor(0, 3);
    results->setStretchFactor(1, 2);
    right_layout->addWidget(results, 1);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The parameters keep room for their five columns; the results take the rest.
    split->setSizes(ui_px(QList<int>{470, 870}));
    root->addWidget(split, 1);

    // Edits are settled while session_.selection still names the old model, so a save goes to the
    // model they were made for; select_model() may run only after that. Choosing the current model
    // again returns early and so asks nothing. If the save fails, refresh_selector() puts the old
    // name back with signals blocked, so this handler is not entered again.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) {
            return;
        }
        const auto name = selector_->itemText(index).toStdString();
        if (name == session_.selection) {
            return;
        }
        if (!settle_pending_edits()) {
            refresh_selector(); // the edits stay, and so does the model
            return;
        }
        select_model(session_, name);
        show_other_rows();
        refresh_parameters();
    });
    // A line-wide value shows through in the rows that have none of their own, so the table is
    // repainted at each key. textEdited ignores setText(), so refresh_parameters() writing these
    // fields does not lead back here.
    auto defaults_edited = [this] {
        read_fields_into_session();
        parameters_->refresh_all();
    };
    for (auto* f : {default_mttr_, default_cv_, default_buffer_}) {
        connect(f, &QLineEdit::textEdited, this, defaults_edited);
    }
    connect(parameters_, &ParameterTableModel::edited, this, [this] { refresh_parameters(); });
    // reload() does not ask about unsaved edits, so the button asks first. The constructor calls
    // it directly because nothing can have been edited by then.
    connect(reload_button, &QPushButton::clicked, this, [this] {
        if (settle_pending_edits()) {
            reload();
        }
    });
    connect(every_button, &QPushButton::clicked, this, &DynamicsWindow::set_every_buffer_now);
    connect(every_buffer_, &QLineEdit::returnPressed, this, &DynamicsWindow::set_every_buffer_now);
    connect(save_button_, &QPushButton::clicked, this, &DynamicsWindow::save);
    connect(run_button_, &QPushButton::clicked, this, &DynamicsWindow::run);
    connect(cancel_button_, &QPushButton::clicked, this, &DynamicsWindow::cancel_run);
    connect(csv, &QPushButton::clicked, this, &DynamicsWindow::export_csv);
    connect(pdf, &QPushButton::clicked, this, &DynamicsWindow::export_pdf);
    // Puts the captions, the dashes and the hint to run in place before there is a result.
    refresh_results();
}

// Copies the texts as typed, without checking them; a value that cannot be read is reported by the
// call that uses it, such as prepare_run(). Call this before using the session for a run, a save
// or a test for pending edits. The cells of the parameter table are not read here.
void DynamicsWindow::read_fields_into_session() {
    session_.default_mttr = default_mttr_->text().toStdString();
    session_.default_cv = default_cv_->text().toStdString();
    session_.default_buffer = default_buffer_->text().toStdString();
    session_.run.days = days_->text().toStdString();
    session_.run.warmup_days = warmup_->text().toStdString();
    session_.run.replications = replications_->text().toStdString();
    session_.run.seed = seed_->text().toStdString();
    session_.run.buffer_plan = plan_box_->isChecked();
    session_.run.plan_slots = std::to_string(plan_slots_->value());
}

// Replaces the parameters without asking, so unsaved edits must be settled by the caller. The rows
// are reset before refresh_parameters(), which updates rows that are already in place. The result
// panels are left alone.
void DynamicsWindow::reload() {
    const auto m = load_db(session_, db_path_.toStdString());
    show_other_rows();
    refresh_selector();
    refresh_parameters();
    if (m) {
        show_message(*m);
    }
}

// For a change of the rows themselves, after a load or a switch of model. Plain edits go through
// refresh_parameters(), which leaves the column widths as they are.
void DynamicsWindow::show_other_rows() {
    parameters_->reset_rows();
    // Sized to the new rows once; edits keep the widths the user sees.
    parameters_view_->resizeColumnsToContents();
    // Room for a line-wide value typed later ("0.75", "120.5") without cutting it to "...".
    const int number_width =
        parameters_view_->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + ui_px(12);
    // A column that its contents already made wider than number_width keeps that width; a narrower
    // one is raised to it.
    for (const int column : {COL_MTTR, COL_CV}) {
        parameters_view_->setColumnWidth(
            column, std::max(parameters_view_->columnWidth(column), number_width));
    }
    parameters_view_->horizontalHeader()->setSectionResizeMode(COL_OPERATION, QHeaderView::Stretch);
}

void DynamicsWindow::refresh_selector() {
    // Filling the box would otherwise emit currentIndexChanged, and the handler would take the
    // first name for the user's choice, ask about unsaved edits and switch models. A selection
    // missing from the list gives -1 and leaves the box empty.
    const QSignalBlocker quiet(selector_);
    selector_->clear();
    for (const auto& n : session_.names) {
        selector_->addItem(QString::fromStdString(n));
    }
    selector_->setCurrentIndex(selector_->findText(QString::fromStdString(session_.selection)));
}

// Writes the session back to the parameter side: the line-wide fields, the table and the status
// line. The status is rebuilt from scratch, so a caller with a text of its own must set it after
// this call.
void DynamicsWindow::refresh_parameters() {
    auto set_text = [](QLineEdit* f, const std::string& t) {
        // setText() moves the cursor to the end, so a field that already holds the text is left
        // alone. Otherwise a run that finishes while the user types in the middle of a field would
        // make the cursor jump.
        if (f->text().toStdString() != t) {
            f->setText(QString::fromStdString(t));
        }
    };
    set_text(default_mttr_, session_.default_mttr);
    set_text(default_cv_, session_.default_cv);
    set_text(default_buffer_, session_.default_buffer);
    parameters_->refresh_all();
    parameters_view_->setAccessibleDescription(
        QStringLiteral("%1 operations").arg(session_.rows.size()));
    QString status;
    // The first case that holds wins: a problem with the stored parameters, then an empty
    // workbook, then unsaved edits. Edits that cannot be read show their problem instead of the
    // note about saving. When none holds the status goes blank, which also clears "Simulating"
    // after a run.
    if (!session_.stored_problem.empty()) {
        status = to_qstring(session_.stored_problem);
    } else if (session_.names.empty()) {
        status = QStringLiteral("This workbook has no models.");
    } else if (has_pending_edits(session_)) {
        const auto t = read_table(session_);
        status = t.parameters ? QStringLiteral("The parameters have changes that are not saved.")
                              : to_qstring(t.problem);
    }
    say(status_, QStringLiteral("Status"), status);
}

void DynamicsWindow::refresh_results() {
    // Null until a run has finished, and everything below must cope with that, chart_->plot()
    // included.
    const SimulationResult* r = session_.result ? &*session_.result : nullptr;
    std::vector<Figure> figures;
    if (r) {
        figures = headline(*r);
    } else {
        // Seven captions, as many as HEADLINE_FIGURES, so the grid looks the same before the first
        // run as after it.
        for (const char* caption :
             {"Simulated throughput", "Static throughput", "Loss against static",
              "Per scheduled hour", "Work in process", "Lead time", "Dynamic bottleneck"}) {
            figures.push_back({caption, "-"});
        }
    }
    // Bounded by both lists, so a headline() of another length leaves labels unchanged or figures
    // unshown but does not read past an end.
    for (std::size_t i = 0; i < headline_values_.size() && i < figures.size(); ++i) {
        headline_captions_[i]->setText(to_qstring(figures[i].caption) + QStringLiteral(":"));
        headline_values_[i]->setText(to_qstring(figures[i].value));
        // The name holds the caption and the figure, so a screen reader says both.
        headline_values_[i]->setAccessibleName(to_qstring(figures[i].caption) +
                                               QStringLiteral(", ") + to_qstring(figures[i].value));
    }
    chart_->plot(r);
    if (r) {
        // The name and options are those stored with the result, not the ones now selected or
        // typed, so the summary goes on describing the run that gave the figures. Both texts go in
        // with one arg() call, so a "%2" inside a model name is not replaced.
        const QString summary =
            QStringLiteral("%1: %2").arg(QString::fromStdString(session_.result_model),
                                         to_qstring(run_summary(*r, session_.result_options)));
        run_summary_->setText(summary);
        fill(states_, states_table(*r), r->bottleneck);
        fill(buffers_, buffers_table(*r), std::nullopt);
        fill(plan_, plan_table(*r), std::nullopt);
        plan_summary_->setText(to_qstring(plan_summary(*r, session_.result_options)));
    } else {
        run_summary_->setText(QStringLiteral("Run the simulation to see the line's states."));
        fill(states_, TextTable{}, std::nullopt);
        fill(buffers_, TextTable{}, std::nullopt);
        fill(plan_, TextTable{}, std::nullopt);
        plan_summary_->clear();
    }
    say(run_summary_, QStringLiteral("Run"), run_summary_->text());
    say(plan_summary_, QStringLiteral("Buffer plan summary"), plan_summary_->text());
    for (auto* v : {states_view_, buffers_view_, plan_view_}) {
        v->resizeColumnsToContents();
        v->setAccessibleDescription(QStringLiteral("%1 rows").arg(v->model()->rowCount()));
    }
}

// Switches the controls between idle and running. The selector is locked so that the chosen model
// cannot change under the run. Stopping leaves the bar where it is, because finish_run() sets it
// to empty or full according to the outcome.
void DynamicsWindow::set_running(bool on) {
    run_button_->setEnabled(!on);
    cancel_button_->setEnabled(on);
    selector_->setEnabled(!on);
    progress_->setTextVisible(on);
    if (on) {
        progress_->setValue(0);
        progress_timer_.start();
    } else {
        progress_timer_.stop();
    }
}

// Starts the simulation and returns at once; the outcome arrives later in finish_run(). The guard
// matters because assigning to a std::thread that is still joinable ends the program.
void DynamicsWindow::run() {
    if (running()) {
        return;
    }
    read_fields_into_session();
    auto prepared = prepare_run(session_);
    // Without a request there must be a message, which is dereferenced unchecked. Nothing has been
    // switched to running yet, so returning here leaves the window idle.
    if (!prepared.request) {
        show_message(*prepared.message);
        return;
    }
    // The worker reads this request and not session_, which the window's thread goes on using.
    // Shared ownership keeps it alive for both the worker and the queued call to finish_run().
    auto request = std::make_shared<RunRequest>(std::move(*prepared.request));
    // Both are reset before the thread starts. A flag left over from an earlier cancel would stop
    // the new run straight away, and an old fraction would show on the bar.
    cancel_ = false;
    progress_value_ = 0.0;
    set_running(true);
    status_->setText(QStringLiteral("Simulating %1…").arg(QString::fromStdString(request->model)));
    say(status_, QStringLiteral("Status"), status_->text());
    worker_ = std::thread([this, request] {
        auto result = std::make_shared<std::optional<SimulationResult>>();
        QString error;
        // An exception that leaves a thread's function ends the program, so it is turned into text
        // and carried to finish_run(). The result stays empty both on an error and on a cancel;
        // the error text tells the two apart.
        try {
            Progress p;
            // Runs on the worker's thread, where widgets must not be touched, so it just stores
            // the fraction for the window's timer to poll.
            p.report = [this](double fraction) {
                progress_value_ = fraction;
            };
            p.cancel = &cancel_;
            *result = simulate(request->operations, request->parameters, request->options, p);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Back on the window's thread; dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result, request, error] { finish_run(result, request, error); },
            Qt::QueuedConnection);
    });
}

// Ends a run in one of three ways: an error text, an empty result for a cancel, or a result to
// keep. The error is tested first because the result is empty then too. After an error or a cancel
// the session keeps the result it had. A cancel pressed too late to stop the simulation still
// counts as finished, since the result decides and not cancel_.
void DynamicsWindow::finish_run(const std::shared_ptr<std::optional<SimulationResult>>& result,
                                const std::shared_ptr<RunRequest>& request, const QString& error) {
    // Posting this call is the last thing the worker does, so the join is short. It also leaves
    // worker_ free to be assigned by the next run.
    if (worker_.joinable()) {
        worker_.join();
    }
    set_running(false);
    if (!error.isEmpty()) {
        progress_->setValue(0);
        refresh_parameters();
        show_message({reports::Message::Kind::error, "Run",
                      "The simulation could not run.\n\nDetails: " + error.toStdString()});
        return;
    }
    if (!*result) {
        progress_->setValue(0);
        // Has to come before the cancel text, because it rewrites the status line.
        refresh_parameters();
        status_->setText(QStringLiteral("The run was cancelled; the figures shown are the last "
                                        "finished run's."));
        say(status_, QStringLiteral("Status"), status_->text());
        return;
    }
    // The timer has stopped, and its last poll may have caught the run at 0.98, that is 980, so
    // the bar is filled by hand.
    progress_->setValue(progress_->maximum());
    // The result is moved into the session, so *result must not be used afterwards.
    // refresh_results() then reads it from there.
    take_result(session_, *request, std::move(**result));
    refresh_parameters();
    refresh_results();
}

// Only asks the worker to stop. The buttons stay in their running state until finish_run() is
// called.
void DynamicsWindow::cancel_run() {
    cancel_ = true;
}

// save_parameters() returns a message whether it worked or not, and its kind tells which: info
// stands for success.
void DynamicsWindow::save() {
    read_fields_into_session();
    const auto m = save_parameters(session_);
    announce_write(m);
    refresh_parameters(); // before the message, so the window behind it is already right
    show_message(m);
}

// Returns true when the caller may go on: nothing was pending, the user chose not to save, or the
// save worked. Answering no does not remove the edits here; they are lost when the caller loads,
// switches or closes. A failed save returns false, and the caller must then leave the model and
// its edits in place.
bool DynamicsWindow::settle_pending_edits() {
    read_fields_into_session();
    if (!has_pending_edits(session_)) {
        return true;
    }
    const bool keep = dialogs_.question(
        this, to_qstring(WINDOW_TITLE),
        QStringLiteral("The parameters of '%1' have changes that are not saved.\nSave them now?")
            .arg(QString::fromStdString(session_.selection)));
    if (!keep) {
        return true;
    }
    const auto m = save_parameters(session_);
    announce_write(m);
    show_message(m);
    return m.kind == reports::Message::Kind::info;
}

// Raised only after a successful write, so a failed save does not make others read the file again
// for nothing. A window without a controller stays silent.
void DynamicsWindow::announce_write(const reports::Message& saved) {
    if (controller_ && saved.kind == reports::Message::Kind::info) {
        controller_->raise_models_db_changed();
    }
}

// A returned message means the value was refused, so it is shown and the table is not refreshed.
// The new buffers are edits like any other and reach the workbook file when the user saves.
void DynamicsWindow::set_every_buffer_now() {
    read_fields_into_session();
    if (const auto m = set_every_buffer(session_, every_buffer_->text().toStdString())) {
        show_message(*m);
        return;
    }
    refresh_parameters();
}

// Ignoring the event keeps the window open, and a run under way then carries on, because the flag
// is set only once the close is certain.
void DynamicsWindow::closeEvent(QCloseEvent* event) {
    if (!settle_pending_edits()) {
        event->ignore();
        return;
    }
    // A run under way stops; the destructor waits for its thread.
    cancel_ = true;
    QWidget::closeEvent(event);
}

void DynamicsWindow::show_message(const reports::Message& m) {
    show_report_message(dialogs_, this, m);
}

// Named after the model the result belongs to, which need not be the one selected now, and placed
// in the workbook file's folder.
QString DynamicsWindow::suggested_file(const QString& suffix) const {
    const QString folder = QFileInfo(db_path_).absolutePath();
    return QDir(folder).filePath(
        report_file_stem(session_.result_model, QStringLiteral("dynamics")) + QStringLiteral(".") +
        suffix);
}

// Returns true only with a result in the session and an accepted path, so callers may dereference
// session_.result after it. path is also written when the choice is cancelled or refused, so use
// it only on true. The fields are not read: an export holds the last finished run, whatever has
// been typed since.
bool DynamicsWindow::choose_export(const QString& title, const QString& suffix,
                                   const QString& filter, QString& path) {
    if (!session_.result) {
        show_message(nothing_to_export());
        return false;
    }
    path = dialogs_.save_file_name(
        this, FileDialogRequest{title, suggested_file(suffix), {filter}, suffix});
    if (path.isEmpty()) {
        return false;
    }
    if (const auto m = reports::refuse_workbook_as_output(title.toStdString(), path.toStdString(),
                                                          db_path_.toStdString())) {
        show_message(*m);
        return false;
    }
    return true;
}

// The writer throws when it fails, and the catch turns that into a message. The model name and
// options come from the stored result, so the file matches the figures on screen.
void DynamicsWindow::export_csv() {
    QString path;
    if (!choose_export(QStringLiteral("Export CSV"), QStringLiteral("csv"),
                       QStringLiteral("CSV files (*.csv)"), path)) {
        return;
    }
    try {
        write_dynamics_csv(path.toStdString(), session_.result_model, *session_.result,
                           session_.result_options);
        show_message(export_success("CSV file", path.toStdString()));
    } catch (const std::exception& e) {
        show_message(export_failure("CSV file", e.what()));
    }
}

void DynamicsWindow::export_pdf() {
    QString path;
    if (!choose_export(QStringLiteral("Export PDF"), QStringLiteral("pdf"),
                       QStringLiteral("PDF files (*.pdf)"), path)) {
        return;
    }
    // Failure comes back as text here and not as an exception; an empty text means the file was
    // written.
    const QString error =
        export_dynamics_pdf(path, session_.result_model, *session_.result, session_.result_options);
    if (error.isEmpty()) {
        show_message(export_success("PDF file", path.toStdString()));
    } else {
        show_message(export_failure("PDF file", error.toStdString()));
    }
}

} // namespace zal::dynamics
