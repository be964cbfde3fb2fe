/*
 * Shows a set of models side by side against a chosen base, as a chart above a table, and exports
 * the same figures to CSV or PDF. Input flows one way: the field texts are copied into session_,
 * the session recomputes, and refresh() redraws the hints, status, chart and table from it. Typing
 * goes through a single-shot timer, while Return, a sort and an export recompute at once through
 * recompute_now(). Code that changes session_ must call refresh() afterwards, since no widget
 * follows the session by itself.
 */
#include "report_windows/comparison/comparison_window.h"

#include "report_pdf/comparison_pdf.h"
#include "report_windows/comparison/comparison_chart.h"
#include "report_windows/comparison/comparison_table_model.h"
#include "reports/capacity/capacity_session.h"
#include "reports/output_target.h"
#include "widgets/dialog_service.h"
#include "widgets/report_view.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace zal::comparison {

namespace {} // namespace

// build() has to come before reload(), which reads the days and demand fields and fills the
// selector. Closing the window deletes it, so it must be created with new and a pointer kept
// elsewhere dangles after the close. The dialog service is held by reference and must outlive the
// window.
ComparisonWindow::ComparisonWindow(DialogService& dialogs, const QString& db_path, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), db_path_(db_path) {
    setWindowTitle(to_qstring(WINDOW_TITLE));
    setAttribute(Qt::WA_DeleteOnClose);
    timer_.setSingleShot(true);
    timer_.setInterval(RECOMPUTE_DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &ComparisonWindow::recompute_now);
    build();
    // Wide enough for every figure beside its change without scrolling.
    resize(ui_px(QSize(1560, 880)));
    reload();
}

ComparisonWindow::~ComparisonWindow() = default;

void ComparisonWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(ui_px(QMargins(14, 12, 14, 12)));
    root->setSpacing(ui_px(8));

    auto* controls = new QHBoxLayout();
    // The ampersand makes a shortcut that moves focus to the buddy field. It is stripped from the
    // accessible name along with the colon, so "D&emand (pcs/day):" is announced as "Demand
    // (pcs/day)".
    auto add_field = [this, controls](const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(field);
        field->setAccessibleName(
            QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        controls->addWidget(l);
        controls->addWidget(field);
    };
    // The minimum width keeps the controls to the right from jumping when a short note appears or
    // goes.
    auto add_note = [this, controls] {
        auto* l = new QLabel(this);
        l->setMinimumWidth(ui_px(120));
        controls->addWidget(l);
        return l;
    };
    base_ = new QComboBox(this);
    base_->setMinimumWidth(ui_px(220));
    add_field(QStringLiteral("&Base:"), base_);
    controls->addSpacing(ui_px(16));
    days_ = new QLineEdit(to_qstring(session_.days_text), this);
    days_->setFixedWidth(ui_px(70));
    add_field(QStringLiteral("&Days:"), days_);
    days_hint_ = add_note();
    controls->addSpacing(ui_px(16));
    demand_ = new QLineEdit(this);
    demand_->setFixedWidth(ui_px(110));
    demand_->setPlaceholderText(QStringLiteral("none"));
    add_field(QStringLiteral("D&emand (pcs/day):"), demand_);
    demand_hint_ = add_note();
    controls->addStretch(1);
    auto* reload_button = new QPushButton(QStringLiteral("Reload"), this);
    auto* csv = new QPushButton(QStringLiteral("Export CSV"), this);
    auto* pdf = new QPushButton(QStringLiteral("Export PDF"), this);
    for (auto* b : {reload_button, csv, pdf}) {
        b->setAccessibleName(b->text());
        controls->addWidget(b);
    }
    root->addLayout(controls);

    description_ = new QLabel(to_qstring(DESCRIPTION), this);
    description_->setWordWrap(true);
    description_->setStyleSheet(css("color: %1;", {palette::NOTE_INK}));
    description_->setAccessibleName(QStringLiteral("About these figures"));
    description_->setAccessibleDescription(to_qstring(DESCRIPTION));
    root->addWidget(description_);

    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("Status"));
    root->addWidget(status_);

    auto* split = new QSplitter(Qt::Vertical, this);
    chart_ = new ComparisonChart(split);
    chart_->setMinimumHeight(ui_px(180));
    split->addWidget(chart_);
    model_ = new ComparisonTableModel(this);
    view_ = new QTableView(split);
    view_->setModel(model_);
    view_->setAccessibleName(QStringLiteral("Models compared with the base"));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->setVisible(false);
    view_->verticalHeader()->setDefaultSectionSize(ui_px(24));
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->setWordWrap(false);
    split->addWidget(view_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    root->addWidget(split, 1);

    // An index of -1 means that nothing is selected, so there is no name to pass on. This path
    // does not read the fields: text still waiting on the timer is picked up when the timer fires.
    connect(base_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            set_base(session_, base_->itemText(index).toStdString());
            refresh();
        }
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ComparisonWindow::sort_by_column);
    // Starting a running timer restarts it, so a burst of keys leads to one recompute after the
    // last of them. textEdited fires for the user's typing and not for setText().
    auto typed = [this] {
        timer_.start();
    };
    connect(days_, &QLineEdit::textEdited, this, typed);
    connect(demand_, &QLineEdit::textEdited, this, typed);
    connect(days_, &QLineEdit::returnPressed, this, &ComparisonWindow::recompute_now);
    connect(demand_, &QLineEdit::returnPressed, this, &ComparisonWindow::recompute_now);
    connect(reload_button, &QPushButton::clicked, this, &ComparisonWindow::reload);
    connect(csv, &QPushButton::clicked, this, &ComparisonWindow::export_csv);
    connect(pdf, &QPushButton::clicked, this, &ComparisonWindow::export_pdf);
}

// The pending timer is stopped because the field texts are taken over here, before load_db() runs.
// A failure is shown last, so the window behind the message already matches the session.
void ComparisonWindow::reload() {
    timer_.stop();
    session_.days_text = days_->text().toStdString();
    session_.demand_text = demand_->text().toStdString();
    const auto m = load_db(session_, db_path_.toStdString());
    refresh_selector();
    refresh();
    if (m) {
        show_message(*m);
    }
}

// Stopping the timer first keeps a pending keystroke from causing a second recompute of the same
// texts.
void ComparisonWindow::recompute_now() {
    timer_.stop();
    session_.days_text = days_->text().toStdString();
    session_.demand_text = demand_->text().toStdString();
    recompute(session_);
    refresh();
}

// Recomputing first brings in text that still waits on the timer, so the sort works on the figures
// for what the fields say now.
void ComparisonWindow::sort_by_column(int column) {
    recompute_now();
    sort_by(session_, column);
    refresh();
}

void ComparisonWindow::refresh_selector() {
    // Without the blocker, clear() and the first addItem() would emit currentIndexChanged, and its
    // handler would make the first model the base before the session's own base is selected below.
    // A base that is not in the list gives -1, which leaves the selector empty.
    const QSignalBlocker quiet(base_);
    base_->clear();
    for (const auto& n : session_.names) {
        base_->addItem(QString::fromStdString(n));
    }
    base_->setCurrentIndex(base_->findText(QString::fromStdString(session_.base)));
}

void ComparisonWindow::refresh() {
    base_->setAccessibleDescription(QString::fromStdString(session_.base));
    auto show_note = [](QLabel* label, const capacity::FieldNote& note, const QString& caption) {
        label->setText(to_qstring(note.text));
        label->setStyleSheet(note.problem ? css("color: %1;", {palette::PROBLEM_RED})
                                          : css("color: %1;", {palette::NOTE_INK}));
        label->setAccessibleName(
            note.text.empty() ? caption : caption + QStringLiteral(", ") + to_qstring(note.text));
        label->setAccessibleDescription(label->text());
    };
    show_note(days_hint_, capacity::days_note(session_.days_text), QStringLiteral("Days note"));
    show_note(demand_hint_, capacity::demand_note(session_.demand_text),
              QStringLiteral("Demand note"));
    status_->setText(to_qstring(session_.status));
    status_->setVisible(!session_.status.empty());
    status_->setAccessibleDescription(status_->text());

    chart_->plot(session_);
    auto table = comparison_table(session_);
    // The flags are copied out because the table is moved into the model before they are used.
    // Spans belong to the view and not to the model, so the old ones are cleared first or they
    // would stay on rows that now hold another model.
    const auto error_rows = table.error_rows;
    view_->clearSpans();
    model_->set_table(std::move(table));
    for (std::size_t r = 0; r < error_rows.size(); ++r) {
        // An error row has no figures to show, so its cell at COL_THROUGHPUT stretches over the
        // remaining columns up to the last one.
        if (error_rows[r]) {
            view_->setSpan(static_cast<int>(r), COL_THROUGHPUT, 1, COLUMN_COUNT - COL_THROUGHPUT);
        }
    }
    // The session decides column and direction. Setting the indicator from it overrides whatever
    // the header did by itself on the click.
    view_->horizontalHeader()->setSortIndicator(
        session_.sort_column, session_.sort_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    view_->resizeColumnsToContents();
    view_->horizontalHeader()->setMinimumSectionSize(ui_px(48));
    // The bottleneck's operation name takes the room that is left.
    view_->horizontalHeader()->setSectionResizeMode(COL_BOTTLENECK, QHeaderView::Stretch);
    // The three texts go into one arg() call, which replaces them in a single pass. A model name
    // that contains "%3" is therefore left as it is.
    view_->setAccessibleDescription(
        QStringLiteral("%1 models, base %2, %3, demand %4")
            .arg(model_->rowCount())
            .arg(QString::fromStdString(session_.base.empty() ? "none" : session_.base),
                 to_qstring(horizon_text(session_)), to_qstring(demand_text(session_))));
}

void ComparisonWindow::show_message(const reports::Message& m) {
    show_report_message(dialogs_, this, m);
}

// Returns an empty string both when the user cancels and when the choice is refused, so callers
// just stop; a refusal has already been shown. The suggestion lies beside the workbook file:
// "/data/plant.db" with suffix "csv" gives "/data/plant compared.csv". A file name with nothing
// before its only dot, such as ".db", falls back to "models compared.csv".
QString ComparisonWindow::save_path(const QString& title, const QString& suffix,
                                    const QString& filter) {
    const QString folder = QFileInfo(db_path_).absolutePath();
    const QString stem = QFileInfo(db_path_).completeBaseName();
    const QString suggested = QDir(folder).filePath(
        (stem.isEmpty() ? QStringLiteral("models") : stem) + QStringLiteral(" compared.") + suffix);
    QString path =
        dialogs_.save_file_name(this, FileDialogRequest{title, suggested, {filter}, suffix});
    if (path.isEmpty()) {
        return {};
    }
    // Checked after the dialog because the user can pick any path there, the workbook file itself
    // included.
    if (const auto m = reports::refuse_workbook_as_output(title.toStdString(), path.toStdString(),
                                                          db_path_.toStdString())) {
        show_message(*m);
        return {};
    }
    return path;
}

// The recompute makes the file agree with the fields even when the last key was typed less than
// the delay ago. The precheck comes before the file dialog, so nobody picks a name for an export
// that cannot be made.
void ComparisonWindow::export_csv() {
    recompute_now();
    if (const auto m = export_precheck(session_)) {
        show_message(*m);
        return;
    }
    const QString path = save_path(QStringLiteral("Export CSV"), QStringLiteral("csv"),
                                   QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    try {
        write_comparison_csv(path.toStdString(), session_);
        show_message(export_success("CSV file", path.toStdString()));
    } catch (const std::exception& e) {
        show_message(export_failure("CSV file", e.what()));
    }
}

// Follows the same steps as export_csv(), but failure arrives as a returned text instead of an
// exception; an empty text means success.
void ComparisonWindow::export_pdf() {
    recompute_now();
    if (const auto m = export_precheck(session_)) {
        show_message(*m);
        return;
    }
    const QString path = save_path(QStringLiteral("Export PDF"), QStringLiteral("pdf"),
                                   QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    const QString error = export_comparison_pdf(path, session_);
    if (error.isEmpty()) {
        show_message(export_success("PDF file", path.toStdString()));
    } else {
        show_message(export_failure("PDF file", error.toStdString()));
    }
}

} // namespace zal::comparison
