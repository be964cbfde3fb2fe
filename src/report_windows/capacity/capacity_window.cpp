/*
 * Builds the capacity report window and keeps it in step with one CapacitySession. Input flows one
 * way: the fields are copied into session_ as text, recompute() works on the session, and
 * refresh() redraws the widgets from it without changing it. Picking a model, pressing Return and
 * exporting recompute at once, while typing goes through a single-shot timer that restarts on
 * every edit. reload() is the path that reads the workbook file again and refills the model list.
 * Both exports recompute first, then pass a precheck, a file dialog and a check of the chosen path
 * before writing.
 */
#include "report_windows/capacity/capacity_window.h"

#include "report_pdf/capacity_pdf.h"
#include "report_windows/capacity/capacity_chart.h"
#include "report_windows/capacity/text_table_model.h"
#include "reports/output_target.h"
#include "widgets/dialog_service.h"
#include "widgets/qt_text.h"
#include "widgets/report_view.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace zal::capacity {

namespace {

// Bold and one point larger than the label's inherited font, so titles scale with the application
// font.
QLabel* section_title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    l->setFont(f);
    return l;
}

// A title above a table, in one box.
QWidget* titled(const QString& title, QWidget* below, QWidget* parent, QLabel* note = nullptr) {
    // Adding below and note to this layout makes box their parent, whatever parent they were
    // created with. Hiding the returned box therefore hides title, note and table together.
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(ui_px(4));
    l->addWidget(section_title(title, box));
    if (note) {
        l->addWidget(note);
    }
    // The stretch of 1 gives all spare height to the table; title and note keep their natural
    // height.
    l->addWidget(below, 1);
    return box;
}

} // namespace

// Keeps a reference to dialogs, which must outlive the window. build() has to run before reload(),
// because reload() reads the days and demand fields and refresh() writes to nearly every widget
// created there.
CapacityWindow::CapacityWindow(DialogService& dialogs, const QString& db_path, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), db_path_(db_path) {
    setWindowTitle(to_qstring(WINDOW_TITLE));
    // Closing deletes the window, so it must be created with new, and a pointer kept elsewhere
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Single shot: one burst of typing gives one recompute, and the timer stays idle until the
    // next edit.
    timer_.setSingleShot(true);
    timer_.setInterval(RECOMPUTE_DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &CapacityWindow::recompute_now);
    build();
    resize(ui_px(QSize(1280, 900)));
    reload();
}

CapacityWindow::~CapacityWindow() = default;

// Creates the widgets once and connects them last, so no handler can run while a member pointer is
// still null. Figures are left empty here; refresh() fills them.
void CapacityWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(ui_px(QMargins(14, 12, 14, 12)));
    root->setSpacing(ui_px(10));

    auto* controls = new QHBoxLayout();
    auto add_field = [this, controls](const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, this);
        // The buddy makes the caption's & shortcut move the focus to the field. The accessible
        // name drops the markup, so "D&emand (pcs/day):" is announced as "Demand (pcs/day)".
        l->setBuddy(field);
        field->setAccessibleName(
            QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        controls->addWidget(l);
        controls->addWidget(field);
    };
    selector_ = new QComboBox(this);
    selector_->setMinimumWidth(ui_px(240));
    add_field(QStringLiteral("&Model:"), selector_);
    controls->addSpacing(ui_px(16));
    // An empty label beside a field, filled by refresh(). Its minimum width reserves room, so a
    // short note can come and go without shifting the controls after it.
    auto add_note = [this, controls] {
        auto* l = new QLabel(this);
        l->setMinimumWidth(ui_px(120));
        controls->addWidget(l);
        return l;
    };
    // Starts from the session's own default text. reload() copies the field back into the session,
    // so an empty field here would wipe that default on the first load.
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

    auto* strip = new QHBoxLayout();
    // Captions are read once, from the session before any load, and the visible ones are never
    // updated; refresh() replaces just the values. headline() must give at least as many entries
    // as headline_values_ holds, in a fixed order.
    const auto captions = headline(session_);
    for (std::size_t i = 0; i < headline_values_.size(); ++i) {
        auto* box = new QFrame(this);
        box->setFrameShape(QFrame::StyledPanel);
        // QLabel derives from QFrame, so the first rule would also draw a border and background
        // around the caption and value inside the box. The second rule takes them off again.
        box->setStyleSheet(
            ui_css(css("QFrame { background: %1; border: 1px solid %2; border-radius: 6px; }"
                       " QLabel { border: none; background: transparent; }",
                       {palette::NOTE_FACE, palette::NOTE_BORDER})));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(ui_px(QMargins(12, 6, 12, 6)));
        auto* caption = new QLabel(to_qstring(captions[i].caption), box);
        caption->setStyleSheet(css("color: %1;", {palette::NOTE_INK}));
        auto* value = new QLabel(box);
        QFont f = value->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() + 4);
        value->setFont(f);
        // Lets the user select a figure with the mouse and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(caption);
        l->addWidget(value);
        headline_values_[i] = value;
        strip->addWidget(box, 1);
    }
    root->addLayout(strip);

    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("Status"));
    root->addWidget(status_);

    auto* split = new QSplitter(Qt::Vertical, this);
    chart_ = new CapacityChart(split);
    chart_->setMinimumHeight(ui_px(200));
    split->addWidget(chart_);

    auto* tables = new QWidget(split);
    auto* grid = new QGridLayout(tables);
    grid->setContentsMargins(ui_px(QMargins(0, 4, 0, 0)));
    grid->setHorizontalSpacing(ui_px(14));
    // The models belong to the window and live as long as it does; refresh() swaps their contents
    // rather than replacing the models, so the views stay attached.
    operations_ = new TextTableModel(this);
    improvements_ = new TextTableModel(this);
    lowering_ = new TextTableModel(this);
    plan_ = new TextTableModel(this);
    operations_view_ =
        report_table_view(operations_, QStringLiteral("Operations in constraint order"), tables);
    improvements_view_ =
        report_table_view(improvements_, QStringLiteral("Best improvements"), tables);
    lowering_view_ =
        report_table_view(lowering_, QStringLiteral("Levers that lower the throughput"), tables);
    plan_view_ = report_table_view(plan_, QStringLiteral("Equipment plan"), tables);
    // The names take the room; the added count stays by them.
    plan_view_->horizontalHeader()->setStretchLastSection(false);
    plan_summary_ = new QLabel(tables);
    plan_summary_->setWordWrap(true);
    plan_summary_->setAccessibleName(QStringLiteral("Equipment plan summary"));
    lowering_note_ = new QLabel(to_qstring(LOWERING_NOTE), tables);
    lowering_note_->setWordWrap(true);
    lowering_note_->setAccessibleName(QStringLiteral("Why these levers lower the throughput"));
    lowering_note_->setAccessibleDescription(to_qstring(LOWERING_NOTE));

    grid->addWidget(
        titled(QStringLiteral("Operations in constraint order"), operations_view_, tables), 0, 0);
    grid->addWidget(titled(QStringLiteral("Best improvements"), improvements_view_, tables), 0, 1);
    grid->addWidget(titled(QStringLiteral("Equipment that meets the demand"), plan_view_, tables,
                           plan_summary_),
                    1, 0);
    // The whole box is kept, not just its table, so that refresh() can hide title, note and table
    // in one call when there are no such levers.
    lowering_box_ = titled(QStringLiteral("Levers that lower the throughput"), lowering_view_,
                           tables, lowering_note_);
    grid->addWidget(lowering_box_, 1, 1);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);
    split->addWidget(tables);
    // Extra height is shared 2 to 3 between chart and tables; inside the tables the upper row gets
    // 3 parts and the lower 2.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    root->addWidget(split, 1);

    // An index of -1 means no current item, which must not replace the selection with an empty
    // name. refresh_selector() blocks this signal, so refilling the list does not end up here.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            session_.selection = selector_->itemText(index).toStdString();
            recompute_now();
        }
    });
    // Starting a running timer restarts it. With keys at 0, 100 and 150 ms and a delay of 200 ms,
    // one recompute follows at 350 ms.
    auto typed = [this] {
        timer_.start();
    };
    // textEdited fires for the user's edits but not for setText(), so filling a field from code
    // does not schedule a recompute.
    connect(days_, &QLineEdit::textEdited, this, typed);
    connect(demand_, &QLineEdit::textEdited, this, typed);
    // Return skips the delay. recompute_now() stops the timer, so the pending run does not follow
    // as a second one.
    connect(days_, &QLineEdit::returnPressed, this, &CapacityWindow::recompute_now);
    connect(demand_, &QLineEdit::returnPressed, this, &CapacityWindow::recompute_now);
    connect(reload_button, &QPushButton::clicked, this, &CapacityWindow::reload);
    connect(csv, &QPushButton::clicked, this, &CapacityWindow::export_csv);
    connect(pdf, &QPushButton::clicked, this, &CapacityWindow::export_pdf);
}

// Reads the fields into the session before loading, so text typed just before Reload counts; the
// pending timer is stopped because its work is done here. The model list is refilled before
// refresh() in both outcomes, since the names may have changed.
void CapacityWindow::reload() {
    timer_.stop();
    session_.days_text = days_->text().toStdString();
    session_.demand_text = demand_->text().toStdString();
    // A returned message means the load failed. The session is then recomputed and drawn before
    // the message is shown, so the window already matches the session's state behind the dialog.
    if (const auto m = load_db(session_, db_path_.toStdString())) {
        recompute(session_);
        refresh_selector();
        refresh();
        show_message(*m);
        return;
    }
    refresh_selector();
    refresh();
}

// Works on the data already loaded and leaves the model list alone. Stopping the timer first keeps
// an earlier edit from triggering a second, identical run.
void CapacityWindow::recompute_now() {
    timer_.stop();
    session_.days_text = days_->text().toStdString();
    session_.demand_text = demand_->text().toStdString();
    recompute(session_);
    refresh();
}

void CapacityWindow::refresh_selector() {
    // Without the blocker, adding the first name to the emptied box would make it current and run
    // the selection handler. With names A, B, C and B selected, the selection would become A
    // before it could be restored below.
    const QSignalBlocker quiet(selector_);
    selector_->clear();
    for (const auto& n : session_.names) {
        selector_->addItem(QString::fromStdString(n));
    }
    // findText() gives -1 if the selection is not among the names; the box then shows no current
    // item while session_.selection keeps its value.
    selector_->setCurrentIndex(selector_->findText(QString::fromStdString(session_.selection)));
    selector_->setAccessibleDescription(QString::fromStdString(session_.selection));
}

// Redraws everything except the model list from session_. It must follow every change to the
// session, as the widgets hold copies of its texts.
void CapacityWindow::refresh() {
    const auto h = headline(session_);
    for (std::size_t i = 0; i < headline_values_.size(); ++i) {
        headline_values_[i]->setText(to_qstring(h[i].value));
        // The name holds the caption and the figure, so a screen reader says both.
        headline_values_[i]->setAccessibleName(to_qstring(h[i].caption) + QStringLiteral(", ") +
                                               to_qstring(h[i].value));
    }
    selector_->setAccessibleDescription(QString::fromStdString(session_.selection));
    // What each field was read as, beside it; red where the text is not a number.
    auto show_note = [](QLabel* label, const FieldNote& note, const QString& caption) {
        label->setText(to_qstring(note.text));
        label->setStyleSheet(note.problem ? css("color: %1;", {palette::PROBLEM_RED})
                                          : css("color: %1;", {palette::NOTE_INK}));
        label->setAccessibleName(
            note.text.empty() ? caption : caption + QStringLiteral(", ") + to_qstring(note.text));
        label->setAccessibleDescription(label->text());
    };
    show_note(days_hint_, days_note(session_.days_text), QStringLiteral("Days note"));
    show_note(demand_hint_, demand_note(session_.demand_text), QStringLiteral("Demand note"));
    status_->setText(to_qstring(session_.status));
    // Hidden when empty, so the layout gives its space to the chart and tables.
    status_->setVisible(!session_.status.empty());
    status_->setAccessibleDescription(status_->text());

    // Null when the session has no analysis. The chart is told so too, and the tables are emptied
    // below, so no figures of an earlier analysis stay on screen.
    const CapacityAnalysis* a = session_.analysis ? &*session_.analysis : nullptr;
    chart_->plot(a);
    if (a) {
        operations_->set_table(operations_table(*a));
        // Collects table rows, not operation indices: k is the position in constraint_order, which
        // the table's rows must follow. If the order is 2, 0, 1 and operation 2 has rank 1, row 0
        // becomes bold. Several operations may share rank 1.
        std::vector<int> held;
        for (std::size_t k = 0; k < a->constraint_order.size(); ++k) {
            if (a->operations[a->constraint_order[k]].constraint_rank == 1) {
                held.push_back(static_cast<int>(k));
            }
        }
        // Must come after set_table(), which clears the bold rows, and before the columns are
        // resized below, so that the wider bold text is measured.
        operations_->set_bold_rows(held);
        improvements_->set_table(improvements_table(*a));
        lowering_->set_table(lowering_table(*a));
        plan_->set_table(equipment_plan_table(*a));
        plan_summary_->setText(to_qstring(equipment_plan_summary(*a)));
    } else {
        for (auto* m : {operations_, improvements_, lowering_, plan_}) {
            m->set_table(TextTable{});
        }
        plan_summary_->setText(QString());
    }
    plan_summary_->setAccessibleDescription(plan_summary_->text());
    // The box is shown only when there is an analysis with at least one lowering lever.
    lowering_box_->setVisible(a && !a->lowering_levers.empty());
    for (auto* v : {operations_view_, improvements_view_, lowering_view_, plan_view_}) {
        v->resizeColumnsToContents();
        v->horizontalHeader()->setMinimumSectionSize(ui_px(36));
        v->setAccessibleDescription(QStringLiteral("%1 rows").arg(v->model()->rowCount()));
    }
    // An empty table has no columns, and setting the mode of a missing section is invalid. The
    // mode is set on each refresh because emptying the table also drops its header sections.
    if (plan_->columnCount() > 1) {
        plan_view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    }
}

void CapacityWindow::show_message(const reports::Message& m) {
    show_report_message(dialogs_, this, m);
}

// Proposes a file in the workbook's own folder, named from the selected model. The suffix is
// passed without its dot.
QString CapacityWindow::suggested_file(const QString& suffix) const {
    const QString folder = QFileInfo(db_path_).absolutePath();
    return QDir(folder).filePath(report_file_stem(session_.selection, QStringLiteral("capacity")) +
                                 QStringLiteral(".") + suffix);
}

// Recomputes first so that the file holds what the fields say now, even if the typing delay has
// not run out. Each later step can end the export with nothing written.
void CapacityWindow::export_csv() {
    recompute_now();
    if (const auto m = export_precheck(session_)) {
        show_message(*m);
        return;
    }
    const QString path =
        dialogs_.save_file_name(this, FileDialogRequest{QStringLiteral("Export CSV"),
                                                        suggested_file(QStringLiteral("csv")),
                                                        {QStringLiteral("CSV files (*.csv)")},
                                                        QStringLiteral("csv")});
    // An empty path means the dialog was cancelled, so the export ends without a message.
    if (path.isEmpty()) {
        return;
    }
    // Checked against the workbook's path before the file is opened for writing; a returned
    // message ends the export, so the export cannot replace the data it was read from.
    if (const auto m = reports::refuse_workbook_as_output("Export CSV", path.toStdString(),
                                                          db_path_.toStdString())) {
        show_message(*m);
        return;
    }
    // Writing reports failure by exception, which is turned into a message here so that it does
    // not escape into Qt's event loop.
    try {
        write_capacity_csv(path.toStdString(), session_);
        show_message(export_success("CSV file", path.toStdString()));
    } catch (const std::exception& e) {
        show_message(export_failure("CSV file", e.what()));
    }
}

// Passes the same gates in the same order as export_csv(), but also needs a picture of the chart.
// That picture shows the state just recomputed, since recompute_now() has replotted the chart.
void CapacityWindow::export_pdf() {
    recompute_now();
    if (const auto m = export_precheck(session_)) {
        show_message(*m);
        return;
    }
    const QString path =
        dialogs_.save_file_name(this, FileDialogRequest{QStringLiteral("Export PDF"),
                                                        suggested_file(QStringLiteral("pdf")),
                                                        {QStringLiteral("PDF files (*.pdf)")},
                                                        QStringLiteral("pdf")});
    if (path.isEmpty()) {
        return;
    }
    if (const auto m = reports::refuse_workbook_as_output("Export PDF", path.toStdString(),
                                                          db_path_.toStdString())) {
        show_message(*m);
        return;
    }
    // Laid out near the page's width in points, so its texts keep a readable size, and drawn
    // at three times that so bars and labels stay sharp when printed.
    const QImage image = chart_->render_image(1000, 320, 3.0);
    // Here failure comes back as text rather than as an exception; an empty string means the file
    // was written.
    const QString error = export_capacity_pdf(path, session_, image);
    if (error.isEmpty()) {
        show_message(export_success("PDF file", path.toStdString()));
    } else {
        show_message(export_failure("PDF file", error.toStdString()));
    }
}

} // namespace zal::capacity
