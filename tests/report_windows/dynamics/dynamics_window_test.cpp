/*
 * Runs the simulation behind a DynamicsWindow and checks what the window shows before, during and
 * after it, and what it saves and exports. A run works in the background: run returns at once, and
 * the tests turn the event loop until running is false before they read results. Parameters are
 * edited through the table's model or the line-wide fields and reach the workbook only by a save,
 * either direct or accepted in a question. Answers to questions and file dialogs are queued before
 * the step that raises them. No simulated figure is compared exactly; the tests look at captions,
 * units and row counts.
 */
#include "report_windows/dynamics/dynamics_window.h"

#include "report_windows/dynamics/states_chart.h"
#include "support/gtest_qtry.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"
#include "widgets/workbook_controller.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <filesystem>
#include <memory>

namespace {

using zal::dynamics::DynamicsWindow;

class DynamicsWindowTest : public ::testing::Test {
protected:
    // "Other" is "Line" without its last operation, so a change of model shows as two rows in
    // place of three. The names sort as Line, Other, Z long, which gives the indexes 0, 1 and 2
    // used below. Operation 610, the 61st, takes 30 s against 20 s for the rest, so it limits the
    // long line.
    void SetUp() override {
        boost::json::object models;
        models["Line"] = zal::test::worked_example_model();
        auto other = zal::test::worked_example_model();
        other.at("operations").as_array().pop_back();
        models["Other"] = other;
        // 120 operations, the 61st the slowest: more labels than the chart's axis has room for.
        boost::json::array long_line;
        for (int j = 1; j <= 120; ++j) {
            long_line.push_back(
                boost::json::object{{"op_num", 10 * j}, {"cycle_time_sec", j == 61 ? 30 : 20}});
        }
        models["Z long"] = boost::json::object{{"operations", long_line}};
        zal::test::write_text(book_,
                              boost::json::serialize(boost::json::object{{"models", models}}));
    }

    // Destroying the window first lets the check below cover dialogs raised by the destruction as
    // well.
    void TearDown() override {
        window_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
    }

    // Opens the fixture's workbook in a window owned by window_. Delete-on-close is off, so a test
    // may close the window and the pointer stays valid.
    DynamicsWindow& open() {
        window_ = std::make_unique<DynamicsWindow>(dialogs_, QString::fromStdString(book_));
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->show();
        return *window_;
    }

    // A short run, so the tests wait little for it.
    static void short_run(DynamicsWindow& w) {
        w.days_field()->setText(QStringLiteral("2"));
        w.replications_field()->setText(QStringLiteral("3"));
    }

    static QString cell(QTableView* v, int row, int column, int role = Qt::DisplayRole) {
        return v->model()->index(row, column).data(role).toString();
    }

    // Keep this order: book_ is made from dir_, and window_ is destroyed before the dialog service
    // it refers to.
    zal::test::TempDir dir_;
    std::string book_ = dir_.file("book.zal");
    zal::ScriptedDialogService dialogs_;
    std::unique_ptr<DynamicsWindow> window_;
};

TEST_F(DynamicsWindowTest, OpensOnTheFirstModelWithTheLineWideValuesShown) {
    auto& w = open();
    EXPECT_EQ(w.model_selector()->currentText(), QStringLiteral("Line"));
    EXPECT_EQ(w.default_mttr_field()->text(), QStringLiteral("30"));
    EXPECT_EQ(w.default_buffer_field()->text(), QStringLiteral("unlimited"));
    auto* v = w.parameters_view();
    // The view itself shows the rows, not only its model.
    ASSERT_EQ(v->verticalHeader()->count(), 3);
    EXPECT_EQ(cell(v, 1, 1), QStringLiteral("Weld"));
    EXPECT_EQ(cell(v, 1, 2), QStringLiteral("30"));
    // The row has no MTTR of its own and shows the line-wide 30. The text for a screen reader says
    // so, since the bare number looks the same in both cases.
    EXPECT_EQ(cell(v, 1, 2, Qt::AccessibleTextRole),
              QStringLiteral("MTTR (min), Num 20: 30 (line-wide)"));
    // A buffer stands between an operation and the next one, so the last operation has none and
    // its cell cannot be edited.
    EXPECT_EQ(cell(v, 2, 4), QStringLiteral("none (last operation)"));
    EXPECT_FALSE(v->model()->flags(v->model()->index(2, 4)) & Qt::ItemIsEditable);
    EXPECT_EQ(w.headline_value(0)->accessibleName(), QStringLiteral("Simulated throughput, -"));
}

TEST_F(DynamicsWindowTest, ChangingModelAsksAboutUnsavedParametersFirst) {
    auto& w = open();
    auto* m = w.parameters_view()->model();
    ASSERT_TRUE(m->setData(m->index(0, 3), QStringLiteral("0.8")));
    // Queued before the change of model, because the question is asked inside setCurrentIndex.
    // False means that the edit is dropped: the new model shows its own 0, and the file gets no
    // "line_dynamics" entry.
    dialogs_.queue_yes_no(false); // discard them
    w.model_selector()->setCurrentIndex(1);
    ASSERT_EQ(dialogs_.records_of(QStringLiteral("question")).size(), 1u);
    EXPECT_EQ(w.session().selection, "Other");
    EXPECT_EQ(w.parameters_view()->verticalHeader()->count(), 2);
    EXPECT_EQ(cell(w.parameters_view(), 0, 3), QStringLiteral("0"));
    EXPECT_EQ(zal::test::read_text(book_).find("line_dynamics"), std::string::npos);
}

TEST_F(DynamicsWindowTest, EditsAreMarkedSavedAndAFailedSaveLeavesTheFile) {
    auto& w = open();
    auto* m = w.parameters_view()->model();
    // The model accepts even text that is not a number. It keeps the entry and reports the problem
    // in the cell's tooltip and the status line, so setData returns true here.
    ASSERT_TRUE(m->setData(m->index(0, 2), QStringLiteral("soon")));
    EXPECT_EQ(cell(w.parameters_view(), 0, 2, Qt::ToolTipRole),
              QStringLiteral("MTTR must be a number of minutes above 0"));
    EXPECT_EQ(w.status_label()->text(),
              QStringLiteral("Num 10, MTTR (min): MTTR must be a number of minutes above 0"));
    ASSERT_TRUE(m->setData(m->index(0, 2), QStringLiteral("45")));
    EXPECT_EQ(w.status_label()->text(),
              QStringLiteral("The parameters have changes that are not saved."));

    const std::string before = zal::test::read_text(book_);
    // A read-only workbook makes the save fail. The rights are restored straight after save and
    // before the assertions, since a failed ASSERT leaves the test and would skip the restoring.
    std::filesystem::permissions(book_, std::filesystem::perms::owner_read);
    w.save();
    std::filesystem::permissions(book_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Save parameters"));
    EXPECT_EQ(zal::test::read_text(book_), before);

    // The edit survives the failed save, so the same value can be saved now without being typed
    // again.
    w.save();
    ASSERT_EQ(dialogs_.messages().size(), 2u);
    EXPECT_EQ(dialogs_.messages()[1].text,
              QStringLiteral("The parameters of 'Line' are saved in the workbook."));
    const auto file = boost::json::parse(zal::test::read_text(book_));
    // Values of single operations are filed under the model's name and then the operation's number
    // as text. The comparison is with a floating-point value, so an integer 45 in the file would
    // not be equal.
    EXPECT_EQ(file.at("line_dynamics").at("Line").at("operations").at("10").at("mttr_min"),
              boost::json::value(45.0));
    EXPECT_EQ(w.status_label()->text(), QString());
}

// Counts what the report asks of its workbook window.
class CountingController : public zal::WorkbookController {
public:
    void _file_save() override {}
    // Counts the notices, so a test can tell one notice per successful save from none or several.
    void raise_models_db_changed() override { ++raised; }
    int raised = 0;
};

TEST_F(DynamicsWindowTest, ASaveTellsTheWorkbookWindowAndAFailedOneDoesNot) {
    auto& w = open();
    CountingController controller;
    w.set_workbook_controller(&controller);
    // A negative CV is refused, so this save ends in an error message and must not tell the
    // workbook window about a change that did not happen.
    w.default_cv_field()->setText(QStringLiteral("-1"));
    w.save();
    EXPECT_EQ(controller.raised, 0);
    w.default_cv_field()->setText(QStringLiteral("1"));
    w.save();
    EXPECT_EQ(controller.raised, 1);
    ASSERT_EQ(dialogs_.messages().size(), 2u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
}

TEST_F(DynamicsWindowTest, SetEveryBufferClearsTheRowsOwnValues) {
    auto& w = open();
    auto* m = w.parameters_view()->model();
    // Gives the first row a buffer of its own. Without it the row would follow the line-wide value
    // anyway, and the test would not show that own values are cleared.
    ASSERT_TRUE(m->setData(m->index(0, 4), QStringLiteral("2")));
    w.every_buffer_field()->setText(QStringLiteral("6"));
    w.set_every_buffer_now();
    EXPECT_EQ(w.default_buffer_field()->text(), QStringLiteral("6"));
    // The edit role gives the row's own value, now empty, while the display role falls back to the
    // line-wide 6.
    EXPECT_EQ(cell(w.parameters_view(), 0, 4, Qt::EditRole), QString());
    EXPECT_EQ(cell(w.parameters_view(), 0, 4), QStringLiteral("6"));
}

TEST_F(DynamicsWindowTest, RunShowsTheStatesBuffersAndPlan) {
    auto& w = open();
    short_run(w);
    w.buffer_plan_box()->setChecked(true);
    // A limited buffer gives the buffers table a definite size to show, "2 pcs", where the default
    // would be unlimited.
    w.default_buffer_field()->setText(QStringLiteral("2"));
    w.run();
    // This holds before any event is handled: run itself disables the button, so a second run
    // cannot be started from it meanwhile.
    EXPECT_FALSE(w.run_button()->isEnabled());
    // Handles events while it waits, for at most 60 seconds. The results checked below are there
    // only after the run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w.running(), 60000);
    EXPECT_TRUE(w.run_button()->isEnabled());
    EXPECT_FALSE(w.cancel_button()->isEnabled());
    EXPECT_EQ(w.progress_bar()->value(), w.progress_bar()->maximum());
    ASSERT_TRUE(w.session().result);
    EXPECT_TRUE(
        w.headline_value(0)->accessibleName().startsWith(QStringLiteral("Simulated throughput, ")));
    EXPECT_TRUE(w.headline_value(1)->text().endsWith(QStringLiteral(" pcs/day")));
    EXPECT_TRUE(
        w.headline_value(6)->accessibleName().startsWith(QStringLiteral("Dynamic bottleneck, ")));
    EXPECT_EQ(w.chart()->bar_count(), 3);
    EXPECT_TRUE(w.chart()->title_text().contains(
        QStringLiteral("largest share of working time working or down")));
    EXPECT_EQ(w.states_view()->model()->rowCount(), 3);
    // Three operations have two gaps between them, hence two buffers.
    EXPECT_EQ(w.buffers_view()->model()->rowCount(), 2);
    EXPECT_EQ(cell(w.buffers_view(), 0, 1), QStringLiteral("2 pcs"));
    // The share of time depends on the simulation, so only the caption is compared: "Working, " is
    // 9 characters long.
    EXPECT_EQ(cell(w.states_view(), 0, 2, Qt::AccessibleTextRole).left(9),
              QStringLiteral("Working, "));
    EXPECT_FALSE(w.plan_summary_label()->text().isEmpty());
    EXPECT_NE(w.plan_summary_label()->text(), QStringLiteral("No buffer plan in this run."));
    EXPECT_EQ(w.plan_summary_label()->accessibleName(),
              QStringLiteral("Buffer plan summary, ") + w.plan_summary_label()->text());
    EXPECT_TRUE(dialogs_.messages().empty());
}

TEST_F(DynamicsWindowTest, ALongLineNamesAsManyOperationsAsFitAndAlwaysTheBottleneck) {
    auto& w = open();
    // A fixed size settles how much room the axis has, and with it the limits on the number of
    // labels below.
    w.resize(1360, 900);
    w.model_selector()->setCurrentIndex(2);
    ASSERT_EQ(w.session().selection, "Z long");
    w.default_buffer_field()->setText(QStringLiteral("2")); // the faster ones then wait on it
    w.days_field()->setText(QStringLiteral("1"));
    w.replications_field()->setText(QStringLiteral("2"));
    w.run();
    QTRY_VERIFY_WITH_TIMEOUT(!w.running(), 60000);
    ASSERT_TRUE(w.session().result);
    // Lays the axis out with the new result, so that the labels read next belong to this run.
    w.chart()->replot();
    const QStringList labels = w.chart()->axis_labels();
    EXPECT_EQ(w.chart()->bar_count(), 120);
    EXPECT_GT(labels.size(), 5);
    EXPECT_LT(labels.size(), 120);
    // Labels picked by spacing alone could pass over the bottleneck. It must be named all the
    // same, with the mark in front of its number: 10 x 61 = 610.
    EXPECT_TRUE(labels.contains(QStringLiteral("▶ 610"))) << labels.join(u' ').toStdString();
}

TEST_F(DynamicsWindowTest, BadRunInputIsToldAndNothingRuns) {
    auto& w = open();
    w.days_field()->setText(QStringLiteral("0"));
    w.run();
    // The input is checked before any work starts, so there is nothing to wait for here.
    EXPECT_FALSE(w.running());
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("The run cannot start: Days must be a number above 0."));
}

TEST_F(DynamicsWindowTest, CancelStopsALongRunAndKeepsTheWindowUsable) {
    auto& w = open();
    // 30,000 days repeated 50 times is far more work than the test's other runs, so the run is
    // still going when it is cancelled.
    w.days_field()->setText(QStringLiteral("30000"));
    w.replications_field()->setText(QStringLiteral("50"));
    w.run();
    ASSERT_TRUE(w.running());
    EXPECT_TRUE(w.cancel_button()->isEnabled());
    // The click asks the run to stop, and the end comes a little later through the event loop. A
    // cancelled run leaves no partial result in the session.
    w.cancel_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.running(), 30000);
    EXPECT_FALSE(w.session().result);
    EXPECT_TRUE(w.status_label()->text().startsWith(QStringLiteral("The run was cancelled")));
    EXPECT_TRUE(w.status_label()->accessibleName().startsWith(
        QStringLiteral("Status, The run was cancelled")));
    EXPECT_TRUE(w.run_button()->isEnabled());
}

TEST_F(DynamicsWindowTest, ClosingDuringARunCancelsIt) {
    // Made directly and not through open, because here the window has to delete itself on close.
    // window_ stays empty, so nothing deletes it twice.
    auto* w = new DynamicsWindow(dialogs_, QString::fromStdString(book_));
    // A QPointer turns null when its object is destroyed, which lets the test watch for the
    // deletion without touching the dead window.
    QPointer<DynamicsWindow> alive(w);
    w->show();
    w->days_field()->setText(QStringLiteral("30000"));
    w->replications_field()->setText(QStringLiteral("50"));
    w->run();
    ASSERT_TRUE(w->running());
    w->close(); // deletes itself, after its run has stopped
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 30000);
}

TEST_F(DynamicsWindowTest, ClosingWithUnsavedEditsAsks) {
    auto& w = open();
    w.default_cv_field()->setText(QStringLiteral("0.5"));
    // Yes means save: close writes the edit before the window goes, and the CV is found in the
    // file under the model itself, not under one of its operations.
    dialogs_.queue_yes_no(true);
    w.close();
    ASSERT_EQ(dialogs_.records_of(QStringLiteral("question")).size(), 1u);
    const auto file = boost::json::parse(zal::test::read_text(book_));
    EXPECT_EQ(file.at("line_dynamics").at("Line").at("cv"), boost::json::value(0.5));
}

TEST_F(DynamicsWindowTest, ExportsCsvAndPdfAfterARun) {
    auto& w = open();
    // Refused before any dialog opens, so no path is queued for it. Its message stays in the
    // record and is the first of the four counted below.
    w.export_csv(); // nothing to export yet
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("There is nothing to export yet: run the simulation first."));
    short_run(w);
    w.run();
    QTRY_VERIFY_WITH_TIMEOUT(!w.running(), 60000);
    const QString csv = QString::fromStdString(dir_.file("out.csv"));
    const QString pdf = QString::fromStdString(dir_.file("out.pdf"));
    dialogs_.queue_path(csv);
    w.export_csv();
    dialogs_.queue_path(pdf);
    w.export_pdf();
    // This refusal comes after the dialog, once the chosen path is known. That is why three
    // dialogs are recorded for four calls.
    dialogs_.queue_path(QString::fromStdString(book_)); // its own workbook: refused
    w.export_csv();
    const auto saves = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("/Line dynamics.csv")))
        << saves[0].text.toStdString();
    const auto messages = dialogs_.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].text, QStringLiteral("CSV file saved:\n") + csv);
    EXPECT_EQ(messages[2].text, QStringLiteral("PDF file saved:\n") + pdf);
    EXPECT_EQ(messages[3].kind, QStringLiteral("error"));
    EXPECT_NE(zal::test::read_text(csv.toStdString()).find("20,Weld,"), std::string::npos);
    const auto content = zal::test::read_pdf(pdf);
    ASSERT_FALSE(content.pages.empty());
    const QString text = content.text();
    // The box for the buffer plan was left unticked, so the PDF says that there is no plan and
    // does not leave the section out.
    for (const char* expected :
         {"Line Dynamics", "Model: Line", "Simulated throughput", "Dynamic bottleneck",
          "Operation states", "Buffers", "No buffer plan in this run."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
}

} // namespace
