/*
 * Drives the whole MODEL tab against a real workbook file in a temporary folder, with dialogs
 * answered from a script. Each test writes a file, opens a ModelApp on it, types or calls a
 * command, and then compares the cards, sheet, chart, dialogs and stored JSON. Two things happen
 * late: edits start a delayed run, and a change of the file reaches the tab through its watcher,
 * so the tests wait on the simulation_ran signal or poll for the expected value. Answers must be
 * queued before the command that asks for them. Tests that need an exact moment for a reload stop
 * the polling or call the reload themselves.
 */
#include "model_tab/model_app.h"

#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/logic/sheet_format.h"
#include "model_tab/parts/kpi_strip.h"
#include "model_tab/parts/process_sheet.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"
#include "widgets/app_paths.h"
#include "widgets/db_watch/db_change_watcher.h"
#include "widgets/grid/sheet_delegate.h"

#include <boost/json.hpp>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace zal;
using boost::json::object;
using boost::json::parse;
using boost::json::value;

// Holds everything one test shares: the folder, the workbook path, the scripted dialogs and the
// tab. The helpers that use ASSERT have to return void, and a failed ASSERT leaves only the
// helper, not the test that called it.
class ModelAppTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The tab goes first, while the dialogs and the folder it works with still exist. The
        // check after it then also covers what the tab asked while closing.
        app_.reset();
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
    }

    // Writes `models` as the backing file and opens a tab on it.
    void open(const object& models, const char* extra = nullptr) {
        object book;
        if (extra) {
            book = parse(extra).as_object();
        }
        book["models"] = models;
        save_json_file(path_, book);
        open_existing();
    }
    void open_existing() {
        // A second call in the same test replaces the tab. The new one is built before the old one
        // is destroyed, so for a moment both exist on the same path.
        app_ = std::make_unique<ModelApp>(dialogs_, QString::fromStdString(path_));
        app_->resize(1500, 950);
        app_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.get()));
    }
    static object worked(const char* name = "Line A") {
        return object{{name, test::worked_example_model()}};
    }

    KpiStrip& strip() { return *app_->kpi_strip(); }
    ProcessSheet& sheet() { return *app_->process_sheet(); }
    QString card(KpiStrip::Card c) { return strip().value_text(c); }
    // Replaces a field's text key by key, as a user types it, and waits for the one run.
    void type_field(QLineEdit* field, const QString& text) {
        // The spy has to exist before the first key, or a run could pass uncounted. The keys must
        // follow each other faster than the autorun delay, as exactly one run is expected for the
        // whole text.
        QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // A run must be waiting right after the last key; the empty text is let through without
        // this check.
        EXPECT_TRUE(app_->autorun_pending() || text.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, test::WAIT_MS);
    }
    // Types into a cell through the in-cell editor, commits with Return and waits for the run.
    void type_cell(int row, int column, const QString& text) {
        QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
        sheet().select_cell(row, column);
        // Opening the editor by code skips the double click or key a user would need. From here
        // until Return the tab must report that the sheet is being edited.
        sheet().edit(sheet().sheet_model()->index(row, column));
        ASSERT_NE(sheet().cell_editor(), nullptr);
        EXPECT_TRUE(app_->_is_editing_sheet());
        sheet().cell_editor()->setText(text);
        QTest::keyClick(sheet().cell_editor(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, test::WAIT_MS);
        EXPECT_FALSE(app_->_is_editing_sheet());
    }
    // Save/Refresh and the reload its change notice brings, as after the user's click.
    void save_and_settle() {
        QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
        app_->save_update_model();
        // The first run belongs to the save, the second to the reload that follows when the
        // watcher sees the changed file. Waiting for both means that later checks read the sheet
        // as reloaded, not as typed.
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 2, test::WAIT_MS);
    }
    std::string file_text() const { return test::read_text(path_); }
    // Parses the file afresh and returns a reference into stored_. The next call replaces stored_,
    // so a reference from an earlier call must not be used after it.
    const boost::json::array& stored_ops(const char* name) {
        stored_ = parse(file_text());
        return stored_.at("models").at(name).at("operations").as_array();
    }
    // Covers the message dialogs only; name prompts and yes/no questions are recorded under other
    // kinds and must be asked for separately.
    std::vector<DialogRecord> shown() const {
        return dialogs_.records_of(QStringLiteral("message_dialog"));
    }

    // The order of these members matters: path_ is built from dir_, and app_, declared after the
    // folder and the dialogs, is destroyed before them.
    test::TempDir dir_;
    std::string path_ = dir_.file("book.zal");
    ScriptedDialogService dialogs_;
    std::unique_ptr<ModelApp> app_;
    value stored_;
};

TEST_F(ModelAppTest, WorkedExampleFromTheFile) {
    open(worked());
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Line A"));
    EXPECT_EQ(app_->process_selector()->currentText(), QStringLiteral("Line A"));
    // Productivity is the one card this changes: 160.83 pieces an hour over 6 operators and 2
    // indirect is 20.1032, where 6 operators alone would give 26.8042.
    type_field(strip().indirect_field(), QStringLiteral("2"));
    EXPECT_EQ(card(KpiStrip::DAYS), QStringLiteral("1.00"));
    EXPECT_EQ(card(KpiStrip::SCHEDULED_HOURS), QStringLiteral("8.00"));
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT),
              QStringLiteral("1,287 pcs")); // scrap 1 %, not 100 %
    EXPECT_EQ(card(KpiStrip::THROUGHPUT_PER_HOUR), QStringLiteral("161 pcs/hour"));
    EXPECT_EQ(card(KpiStrip::OPERATORS), QStringLiteral("6.00"));
    EXPECT_EQ(card(KpiStrip::PRODUCTIVITY), QStringLiteral("20.1032"));
    EXPECT_EQ(card(KpiStrip::BOTTLENECK), QStringLiteral("Operation # 20"));

    ThroughputChart& chart = *app_->chart();
    ASSERT_EQ(chart.bar_count(), 3);
    const auto totals = bar_totals(app_->last_result());
    EXPECT_NEAR(totals[0], 1920.0, 1e-9);
    EXPECT_NEAR(totals[1], 1440.0, 1e-9);
    EXPECT_NEAR(totals[2], 9000.0, 1e-9);
    EXPECT_EQ(chart.yAxis->range().lower, 0.0);
    EXPECT_EQ(chart.y_top(), 9500.0);
    // Rows count from 0, so row 1 is operation 20, the one named on the bottleneck card.
    EXPECT_EQ(sheet().bottleneck_row(), 1);
    EXPECT_EQ(sheet().sheet_model()->highlight_at(1, COL_NUM)->background, QColor(Qt::red));
    EXPECT_EQ(sheet().cell_text(0, COL_INST_CAP), QStringLiteral("1,920"));

    // The note over a segment names it.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    for (const auto& s : chart.hover_records()) {
        if (s.series == 2 && s.op_num == 20) {
            ASSERT_TRUE(chart.hover_at(chart.segment_centre(s)));
            EXPECT_EQ(chart.hover_text(), QStringLiteral("Op 20\nrework: 68 pcs"));
        }
    }
}

// The top bar's round buttons take their images from "assets" only, like every MODEL button:
// an image beside the program alone gives the text button, not an empty round one.
TEST_F(ModelAppTest, TopBarImagesComeFromAssetsOnly) {
    // The resource folder is set by a free function and so outlives the tab. It is set before the
    // tab is built, since the buttons get their images then, and put back right after.
    set_resource_dir(QString::fromStdString(dir_.path().string()));
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // This image lies beside the assets folder, not in it, so Save Model As must ignore it. The
    // Delete Model image below lies inside and must be used.
    ASSERT_TRUE(img.save(QString::fromStdString(dir_.file("Save Model As icon.png"))));
    std::filesystem::create_directories(dir_.path() / "assets");
    ASSERT_TRUE(img.save(QString::fromStdString(dir_.file("assets/Delete Model button.png"))));
    open(worked());
    set_resource_dir({});
    // Buttons are found by accessible name, as one with an image has no text to search for. It
    // also proves that the image button still has a name for a screen reader.
    auto button = [this](const QString& name) -> QAbstractButton* {
        for (auto* b : app_->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == name) {
                return b;
            }
        }
        return nullptr;
    };
    QAbstractButton* save_as = button(QStringLiteral("Save Model As"));
    ASSERT_NE(save_as, nullptr);
    EXPECT_EQ(save_as->text(), QStringLiteral("Save Model As"));
    EXPECT_TRUE(save_as->icon().isNull());
    QAbstractButton* del = button(QStringLiteral("Delete Model"));
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(del->text().isEmpty());
    EXPECT_FALSE(del->icon().isNull());
}

TEST_F(ModelAppTest, NumberOfDaysAsTyped) {
    open(worked());
    // One day makes about 1286.6 pieces, and the days multiply the unrounded figure: 2.5 days give
    // 3216.5, shown as 3,217. Zero, a negative number and plain text count as one day. The rate
    // per hour stays at 161 throughout.
    const struct {
        const char* typed;
        const char* throughput;
    } cases[] = {
        {"0", "1,287 pcs"},   {"-2", "1,287 pcs"}, {"abc", "1,287 pcs"},
        {"2,5", "3,217 pcs"}, {"50%", "643 pcs"},  {"5", "6,433 pcs"},
    };
    for (const auto& c : cases) {
        type_field(strip().days_field(), QString::fromUtf8(c.typed));
        EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QString::fromUtf8(c.throughput)) << c.typed;
        EXPECT_EQ(card(KpiStrip::THROUGHPUT_PER_HOUR), QStringLiteral("161 pcs/hour")) << c.typed;
        EXPECT_EQ(strip().days_text(), QString::fromUtf8(c.typed)); // never rewritten
    }
}

TEST_F(ModelAppTest, KeystrokesCollapseIntoOneRun) {
    open(worked());
    QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
    // Clearing the field and typing two digits makes three changes, and all three must end in a
    // single run.
    strip().days_field()->clear();
    QTest::keyClicks(strip().days_field(), QStringLiteral("12"));
    QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, test::WAIT_MS);
    // The wait above ends as soon as the count reaches 1. Only staying on for longer than the
    // autorun delay shows that no second run follows.
    QTest::qWait(ModelApp::_autorun_delay_ms + 100);
    EXPECT_EQ(ran.count(), 1);
    // 12 days at about 1286.6 pieces give 15,439, so the one run used the finished text and not
    // the 1 typed first.
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("15,439 pcs"));
}

TEST_F(ModelAppTest, TrendMarksCompareWithTheFirstRun) {
    open(worked());
    // The marks are numbered 0 for throughput, 1 for the rate per hour, 2 for operators and 3 for
    // productivity. The run made on opening is the first one, so nothing is marked yet.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip().trend_text(i), QString());
    }
    type_field(strip().days_field(), QStringLiteral("2"));
    EXPECT_EQ(strip().trend_text(0), QString::fromUtf8("\u25B2"));
    EXPECT_EQ(strip().trend_colour_name(0), QStringLiteral("#2ecc71"));
    EXPECT_EQ(strip().trend_text(1), QString()); // per hour stays
    EXPECT_EQ(strip().trend_text(2), QString());
    EXPECT_EQ(strip().trend_text(3), QString());
    // Within a hundredth of a percent of the first run: no mark.
    type_field(strip().days_field(), QStringLiteral("1.00005"));
    // 1.00005 days change the throughput by 0.005 %, half of the tolerance. The mark left by the 2
    // days before must go again.
    EXPECT_EQ(strip().trend_text(0), QString());
    type_field(strip().indirect_field(), QStringLiteral("1"));
    // One indirect person spreads the same 160.8 pieces an hour over 7 people instead of 6, so
    // productivity falls from about 26.8 to 23.0.
    EXPECT_EQ(strip().trend_text(3), QString::fromUtf8("\u25BC"));
    EXPECT_EQ(strip().trend_colour_name(3), QStringLiteral("#e74c3c"));
    // More operators are green too.
    type_cell(0, COL_OPS_PER_EQUIP, QStringLiteral("2"));
    EXPECT_EQ(strip().trend_text(2), QString::fromUtf8("\u25B2"));
    EXPECT_EQ(strip().trend_colour_name(2), QStringLiteral("#2ecc71"));
    // Return to Baseline starts the comparison afresh.
    app_->return_to_baseline();
    // The operators per equipment return to the stored 1.00, which shows that the sheet itself was
    // rebuilt and not just the marks cleared.
    EXPECT_EQ(sheet().cell_text(0, COL_OPS_PER_EQUIP), QStringLiteral("1.00"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip().trend_text(i), QString());
    }
}

TEST_F(ModelAppTest, PercentCellsTypedAndEmptied) {
    open(worked());
    // Works out the expected card from the engine, with the uptime given as a fraction. A typed
    // 0.5 must therefore act as 50 %, not as half a percent, for the two to agree.
    auto expected_throughput = [](double uptime10) {
        auto model = test::worked_example_model();
        model.at("operations").as_array()[0].as_object()["uptime_pct"] = uptime10;
        return format_grouped(compute_serial_line(model, 1.0).line_throughput_horizon, 0) +
               QStringLiteral(" pcs");
    };
    type_cell(0, COL_UPTIME, QStringLiteral("0.5"));
    // The cell keeps the number as typed, although the run takes it as 50 %. It turns into 50.00
    // only after a save and the reload.
    EXPECT_EQ(sheet().cell_text(0, COL_UPTIME), QStringLiteral("0.50"));
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), expected_throughput(0.5));

    QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
    sheet().select_cell(0, COL_UPTIME);
    // The key goes to the sheet and not to an editor, so it empties the selected cell. An emptied
    // uptime becomes 0.00 rather than blank, and an operation that is never up stops the whole
    // line.
    QTest::keyClick(&sheet(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, test::WAIT_MS);
    EXPECT_EQ(sheet().cell_text(0, COL_UPTIME), QStringLiteral("0.00"));
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("0 pcs"));
}

TEST_F(ModelAppTest, ArrowKeysCommitAndMoveOn) {
    open(worked());
    QSignalSpy ran(app_.get(), &ModelApp::simulation_ran);
    sheet().select_cell(2, COL_SCRAP);
    sheet().edit(sheet().sheet_model()->index(2, COL_SCRAP));
    ASSERT_NE(sheet().cell_editor(), nullptr);
    sheet().cell_editor()->setText(QStringLiteral("95%"));
    // The right arrow does three things here: it commits the text, closes the editor and moves to
    // the next column. The percent sign is read and dropped, so 95% shows as 95.00.
    QTest::keyClick(sheet().cell_editor(), Qt::Key_Right);
    EXPECT_EQ(sheet().cell_editor(), nullptr);
    EXPECT_EQ(sheet().cell_text(2, COL_SCRAP), QStringLiteral("95.00"));
    // The new current cell is polled for rather than compared at once, so the move may come a
    // little after the commit.
    QTRY_COMPARE(sheet().current_cell(), (CellRef{2, COL_REWORK}));
    QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, test::WAIT_MS);
    EXPECT_FALSE(app_->_is_editing_sheet());
    // Pack receives about 1300 pieces, so 95 % is well over 600, while a misread 0.95 % would be
    // about 12.
    EXPECT_GT(app_->last_result().op_rows[2].scrap, 600.0); // 95 % of what Pack receives
}

TEST_F(ModelAppTest, RowMenuRunsTheRowCommands) {
    open(worked());
    const QRect cell = sheet().visualRect(sheet().sheet_model()->index(1, COL_EQUIP));
    // The menu is opened over row 1, and the insert command that follows must act on that row.
    sheet().open_row_menu(cell.center(), sheet().viewport()->mapToGlobal(cell.center()));
    sheet().insert_row_action()->trigger();
    // The popup would otherwise stay open over the sheet for the rest of the test.
    sheet().row_menu()->hide();
    ASSERT_EQ(sheet().row_count(), 4);
    // The new row sits between 10 and 20 and takes the number above it plus one. Weld has moved
    // down to row 2 and comes back to row 1 once the new row is deleted.
    EXPECT_EQ(sheet().cell_text(1, COL_NUM), QStringLiteral("11"));
    sheet().select_whole_row(1);
    sheet().delete_row_action()->trigger();
    EXPECT_EQ(sheet().row_count(), 3);
    EXPECT_EQ(sheet().cell_text(1, COL_OPERATION), QStringLiteral("Weld"));
}

TEST_F(ModelAppTest, BlankSheetGivesZeroCardsAndAnEmptyChart) {
    // A row counts as blank when its number is 0 or empty and its name is empty or only spaces.
    // The two rows cover both spellings, and neither reaches the calculation.
    open(object{{"Blank", parse(R"({"operations": [{"op_num": 0, "op_name": " "},
                                                      {"op_num": "", "op_name": ""}]})")}});
    EXPECT_EQ(card(KpiStrip::SCHEDULED_HOURS), QStringLiteral("0.00"));
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("0 pcs"));
    EXPECT_EQ(card(KpiStrip::THROUGHPUT_PER_HOUR), QStringLiteral("0 pcs/hour"));
    EXPECT_EQ(card(KpiStrip::OPERATORS), QStringLiteral("0.00"));
    EXPECT_EQ(card(KpiStrip::PRODUCTIVITY), QStringLiteral("0.0000"));
    EXPECT_EQ(card(KpiStrip::BOTTLENECK), QStringLiteral("-"));
    EXPECT_EQ(app_->chart()->bar_count(), 0);
    EXPECT_TRUE(app_->chart()->hover_records().empty());
    // With no bottleneck the row is an empty optional, so no row may be highlighted, not even row
    // 0.
    EXPECT_FALSE(sheet().bottleneck_row());

    // Save/Refresh has nothing to store and leaves the file alone.
    const std::string before = file_text();
    app_->save_update_model();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(shown()[0].text, QStringLiteral("There are no valid operations to save."));
    EXPECT_EQ(shown()[0].detail, QStringLiteral("error"));
    EXPECT_EQ(file_text(), before);
}

TEST_F(ModelAppTest, OperationsRunInNumberOrderWithoutReorderingTheSheet) {
    // The operation called Zero has number 0 but a name, so it is not blank and runs first. The
    // row with neither is left out.
    open(object{{"Mixed", parse(R"({"operations": [
        {"op_num": 30, "op_name": "C"}, {"op_num": 10, "op_name": "A"},
        {"op_num": 0, "op_name": ""}, {"op_num": 0, "op_name": "Zero"},
        {"op_num": 20, "op_name": "B"}]})")}});
    // This refers to the tab's last result, so it is read only before the next command can replace
    // it.
    const auto& rows = app_->last_result().op_rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].op_name, "Zero");
    EXPECT_EQ(rows[1].op_num, 10);
    EXPECT_EQ(rows[3].op_num, 30);
    EXPECT_EQ(sheet().cell_text(0, COL_OPERATION), QStringLiteral("C"));
    EXPECT_EQ(sheet().cell_text(2, COL_INST_CAP), QString()); // the blank row
    // The results go back to the sheet row they came from, skipping the blank one. The operation
    // gives no values of its own, so 2,880 comes from the defaults: one piece every 10 seconds
    // over 8 hours.
    EXPECT_EQ(sheet().cell_text(3, COL_INST_CAP), QStringLiteral("2,880"));

    // Saving stores them sorted, without the blank row, and the reload shows that.
    app_->save_update_model();
    const auto& ops = stored_ops("Mixed");
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].at("op_name").as_string(), "Zero");
    EXPECT_EQ(ops[3].at("op_num").as_int64(), 30);
    // The sheet changes its order only with the reload after the save, hence the wait.
    QTRY_COMPARE(sheet().cell_text(0, COL_OPERATION), QStringLiteral("Zero"));
    EXPECT_EQ(sheet().row_count(), 4);
}

TEST_F(ModelAppTest, RowCommands) {
    open(object{{"Empty", parse(R"({"operations": []})")}});
    EXPECT_EQ(sheet().row_count(), 0);
    app_->add_row();
    // An empty sheet starts at 10. After a last row of 35 the next number is 40, the next multiple
    // of ten, and not 45.
    EXPECT_EQ(sheet().cell_text(0, COL_NUM), QStringLiteral("10"));
    EXPECT_EQ(sheet().cell_text(0, COL_AVAIL_HRS), QStringLiteral("8.00"));
    QTRY_COMPARE(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("2,880 pcs"));
    sheet().set_cell(0, COL_NUM, QStringLiteral("35"));
    app_->add_row();
    EXPECT_EQ(sheet().cell_text(1, COL_NUM), QStringLiteral("40"));

    // Qt keeps the selection and the current index apart, so both are cleared to leave no row that
    // a command could take as chosen.
    sheet().clearSelection();
    sheet().setCurrentIndex(QModelIndex());
    app_->insert_row_above();
    app_->delete_row();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Attention"));
    EXPECT_EQ(shown()[0].text, QStringLiteral("Please select a row to insert above."));
    EXPECT_EQ(shown()[1].text, QStringLiteral("Please select a row to delete."));

    sheet().select_cell(0, COL_CYCLE_TIME);
    app_->insert_row_above();
    // The top row has no number above it, so the new row takes the one below minus one: 35 gives
    // 34. Selecting a single cell is enough to choose the row.
    EXPECT_EQ(sheet().cell_text(0, COL_NUM), QStringLiteral("34"));
    // All three rows, 34, 35 and 40, are selected, and a single delete must remove them together.
    sheet().selectionModel()->select(
        QItemSelection(sheet().sheet_model()->index(0, 0), sheet().sheet_model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    app_->delete_row();
    EXPECT_EQ(sheet().row_count(), 0);
    app_->delete_row(); // an empty sheet: nothing, not even a message
    EXPECT_EQ(shown().size(), 2u);
    // Row commands never touch the file.
    EXPECT_EQ(stored_ops("Empty").size(), 0u);
}

TEST_F(ModelAppTest, LoadedPercentagesSurviveSaveRefresh) {
    open(object{{"Fine", parse(R"({"operations": [{"op_num": 10, "op_name": "A",
        "uptime_pct": 0.995, "scrap_pct": 0.005, "rework_pct": 0.01}]})")}});
    // 0.50 here means half a percent, as the stored 0.005 is shown in percent. The same text typed
    // by the user would mean 50 %, so a save that read the cell's text alone would store 0.5.
    EXPECT_EQ(sheet().cell_text(0, COL_SCRAP), QStringLiteral("0.50"));
    save_and_settle();
    // This is read after the reload, so it shows the value from the file and not the old cell.
    EXPECT_EQ(sheet().cell_text(0, COL_SCRAP), QStringLiteral("0.50"));
    const auto& op = stored_ops("Fine")[0].as_object();
    // The values are compared exactly: going through percent and back must not leave a rounding
    // difference such as 0.99499999.
    EXPECT_EQ(op.at("uptime_pct").as_double(), 0.995);
    EXPECT_EQ(op.at("scrap_pct").as_double(), 0.005);
    EXPECT_EQ(op.at("rework_pct").as_double(), 0.01);
    EXPECT_FALSE(op.contains("line_name"));

    // A typed 0.5 is 50 %, and reads back as 50.00 after the save and its reload.
    type_cell(0, COL_UPTIME, QStringLiteral("0.5"));
    save_and_settle();
    // The typed 0.5 is stored as the fraction 0.5, unlike the loaded scrap that also showed 0.50.
    // The reload then shows it in percent.
    EXPECT_EQ(stored_ops("Fine")[0].at("uptime_pct").as_double(), 0.5);
    QTRY_COMPARE(sheet().cell_text(0, COL_UPTIME), QStringLiteral("50.00"));
}

TEST_F(ModelAppTest, SaveRefreshReplacesTheRecordOnly) {
    open(object{{"A", parse(R"({"line_name": "A", "extra": 1, "operations": [{"op_num": 10}]})")},
                {"B", test::worked_example_model()}},
         R"({"settings": {"keep": true}})");
    type_cell(0, COL_CYCLE_TIME, QStringLiteral("12"));
    app_->save_update_model();
    const value book = parse(file_text());
    EXPECT_TRUE(book.at("settings").at("keep").as_bool());
    const auto& models = book.at("models").as_object();
    EXPECT_EQ(models.begin()->key(), "A"); // kept its place
    const auto& rec = models.at("A").as_object();
    // The record is written anew with its operations alone, so "line_name" and "extra" are gone.
    // Everything outside the record, such as the settings and model B, stays.
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.at("operations").at(0).at("cycle_time_sec").as_double(), 12.0);
    EXPECT_EQ(models.at("B"), test::worked_example_model());
    EXPECT_TRUE(shown().empty()); // no success message
}

TEST_F(ModelAppTest, TextLeftInAnOpenCellEditorIsKeptByTheCommands) {
    // The user types into a cell and, without leaving it, runs a command from a button, a
    // menu or a shortcut: what was typed is part of the sheet the command reads or rebuilds.
    const struct {
        // Each case pairs a command with the place where the typed 77 must turn up: in the file
        // for the two that save, in the sheet for the two that change rows.
        const char* command;
        std::function<void(ModelApp&)> run;
        std::function<QString()> typed_value;
    } cases[] = {
        {"Save/Refresh", [](ModelApp& m) { m.save_update_model(); },
         [this] {
             return QString::number(stored_ops("Line A")[0].at("cycle_time_sec").as_double());
         }},
        {"Save Model As",
         [this](ModelApp& m) {
             // The name is queued before the command, which asks for it while it runs.
             dialogs_.queue_text(QStringLiteral("Line B"));
             m.save_model_as();
         },
         [this] {
             return QString::number(stored_ops("Line B")[0].at("cycle_time_sec").as_double());
         }},
        {"Add Row", [](ModelApp& m) { m.add_row(); },
         [this] {
             return sheet().cell_text(0, COL_CYCLE_TIME);
         }},
        {"Insert Row Above", [](ModelApp& m) { m.insert_row_above(); },
         [this] {
             // The row typed into was row 0 and is pushed down by the insert, so its value is
             // looked for in row 1.
             return sheet().cell_text(1, COL_CYCLE_TIME);
         }},
    };
    for (const auto& c : cases) {
        // Writes the file anew and opens a new tab, so the Line B saved by one case is not there
        // for the next.
        open(worked());
        sheet().setFocus();
        sheet().select_cell(0, COL_CYCLE_TIME);
        sheet().edit(sheet().sheet_model()->index(0, COL_CYCLE_TIME));
        ASSERT_NE(sheet().cell_editor(), nullptr) << c.command;
        sheet().cell_editor()->setText(QStringLiteral("77"));
        c.run(*app_);
        const QString v = c.typed_value();
        // The number read from the file gives 77, the cell shows two decimals and gives 77.00.
        EXPECT_TRUE(v == QStringLiteral("77") || v == QStringLiteral("77.00"))
            << c.command << " " << v.toStdString();
        EXPECT_FALSE(sheet().is_editing()) << c.command;
        EXPECT_FALSE(app_->_is_editing_sheet()) << c.command;
    }
}

// A command whose write fails is reported and leaves the tab's copy as the file still is, so
// no later write stores what the user was told had failed.
TEST_F(ModelAppTest, FailedWritesLeaveTheCopyAsTheFileIs) {
    open(
        object{{"Line A", test::worked_example_model()}, {"Line B", test::worked_example_model()}});
    type_cell(0, COL_CYCLE_TIME, QStringLiteral("12"));
    // Taken after the edit, which lives in the sheet only. The tab's copy still holds the model as
    // stored.
    const object before = app_->model_data();
    // The backing file becomes a folder that cannot be replaced.
    std::filesystem::remove(path_);
    // The folder gets a folder inside it because an empty one might be replaced by a file on some
    // systems; one with content is not.
    std::filesystem::create_directories(std::filesystem::path(path_) / "inside");

    app_->save_update_model();
    dialogs_.queue_text(QStringLiteral("Line C"));
    app_->save_model_as();
    dialogs_.queue_yes_no(true);
    app_->delete_model();
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 3u);
    const char* leads[] = {"Could not save.\nDetails: ", "Could not save the new model.\nDetails: ",
                           "Could not delete the model.\nDetails: "};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].title, QStringLiteral("Error"));
        EXPECT_TRUE(messages[i].text.startsWith(QString::fromUtf8(leads[i])))
            << messages[i].text.toStdString();
        // The text must go on after the lead, so the user also gets the reason for the failure.
        EXPECT_GT(messages[i].text.size(), QString::fromUtf8(leads[i]).size()); // the reason
    }
    EXPECT_EQ(app_->model_data(), before);
    // JSON objects compare equal whatever the order of their keys, so the place of Line A is
    // checked by itself. A delete undone by adding the model again would put it last.
    EXPECT_EQ(app_->model_data().at("models").as_object().begin()->key(), "Line A"); // in place
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Line A"));
    EXPECT_EQ(sheet().cell_text(0, COL_CYCLE_TIME), QStringLiteral("12.00")); // the edit stays
}

TEST_F(ModelAppTest, SaveModelAs) {
    open(worked());
    type_cell(1, COL_CYCLE_TIME, QStringLiteral("25"));
    dialogs_.queue_text(QStringLiteral("Line A"));
    app_->save_model_as();
    // The record's detail holds the name proposed in the prompt, the current model's name with " -
    // Copy" added. Answering with a name already taken gives a message and creates nothing.
    auto prompts = dialogs_.records_of(QStringLiteral("model_name_dialog"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, QStringLiteral("Save Model As"));
    EXPECT_EQ(prompts[0].text, QStringLiteral("Enter the new model name:"));
    EXPECT_EQ(prompts[0].detail, QStringLiteral("Line A - Copy"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, QStringLiteral("A model with the name 'Line A' already exists."));

    const std::string before = file_text();
    // An empty answer stands for a cancelled prompt, while a text of blanks is an answer that is
    // refused with a message. Neither may touch the file.
    dialogs_.queue_text(std::nullopt);
    app_->save_model_as();
    dialogs_.queue_text(QStringLiteral("   "));
    app_->save_model_as();
    EXPECT_EQ(shown().back().text, QStringLiteral("The model name cannot be empty."));
    EXPECT_EQ(file_text(), before);

    dialogs_.queue_text(QStringLiteral("  Faster weld "));
    app_->save_model_as();
    // The blanks around the name are cut off, and the copy becomes the current model.
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Faster weld"));
    EXPECT_EQ(app_->process_selector()->currentText(), QStringLiteral("Faster weld"));
    // The unsaved 25 goes into the copy alone. The edited model is written with floating-point
    // numbers, while Line A keeps its untouched integer 20, so the two are read by different
    // accessors.
    EXPECT_EQ(stored_ops("Faster weld")[1].at("cycle_time_sec").as_double(), 25.0);
    EXPECT_EQ(stored_ops("Line A")[1].at("cycle_time_sec").as_int64(), 20); // kept as stored
    // The copy is current, so the next proposal is the copy's name.
    dialogs_.queue_text(std::nullopt);
    app_->save_model_as();
    prompts = dialogs_.records_of(QStringLiteral("model_name_dialog"));
    EXPECT_EQ(prompts.back().detail, QStringLiteral("Faster weld - Copy"));
    // A name that differs only in case is another model.
    dialogs_.queue_text(QStringLiteral("line a"));
    app_->save_model_as();
    EXPECT_EQ(parse(file_text()).at("models").as_object().size(), 3u);
    EXPECT_EQ(app_->process_selector()->itemText(0), QStringLiteral("Faster weld"));
    // The names are sorted by character code, so the upper-case Line A comes before line a.
    EXPECT_EQ(app_->process_selector()->itemText(2), QStringLiteral("line a"));
}

TEST_F(ModelAppTest, DeleteModelAskedFirst) {
    open(object{{"b", test::worked_example_model()}, {"Zeta", test::worked_example_model()}});
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Zeta")); // upper case sorts first
    const std::string before = file_text();
    // The first answer is no, which must leave the file and the current model as they were.
    dialogs_.queue_yes_no(false);
    app_->delete_model();
    auto questions = dialogs_.records_of(QStringLiteral("yes_no_dialog"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(questions[0].text, QStringLiteral("Are you sure you want to delete 'Zeta'?"));
    EXPECT_EQ(file_text(), before);
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Zeta"));

    dialogs_.queue_yes_no(true);
    app_->delete_model();
    EXPECT_FALSE(parse(file_text()).at("models").as_object().contains("Zeta"));
    EXPECT_EQ(shown().back().title, QStringLiteral("Done"));
    EXPECT_EQ(shown().back().text, QStringLiteral("Model deleted successfully."));
    // After a delete the tab moves on to the first model left and loads its three rows.
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("b"));
    EXPECT_EQ(sheet().row_count(), 3);

    dialogs_.queue_yes_no(true);
    app_->delete_model();
    QCoreApplication::processEvents();
    // With the last model gone there is no current name at all, and the sheet is empty. The file
    // keeps its "models" object, now without entries.
    EXPECT_FALSE(app_->current_model_name());
    EXPECT_EQ(app_->process_selector()->currentText(), QString());
    EXPECT_EQ(sheet().row_count(), 0);
    EXPECT_EQ(parse(file_text()).at("models").as_object().size(), 0u);
    // Without a model the command stops at a notice before asking anything, so no answer is queued
    // here or for the save below.
    app_->delete_model();
    EXPECT_EQ(shown().back().title, QStringLiteral("Attention"));
    EXPECT_EQ(shown().back().text, QStringLiteral("Please select a model first."));
    app_->save_model_as();
    EXPECT_EQ(shown().back().text, QStringLiteral("Please select a model first."));
}

TEST_F(ModelAppTest, AnotherWriterChangesTheFile) {
    open(object{{"A", test::worked_example_model()}, {"B", test::worked_example_model()}});
    // Another program stores a faster Weld in A: the tab follows within a poll.
    auto changed = test::worked_example_model();
    changed.at("operations").as_array()[1].as_object()["cycle_time_sec"] = 10;
    object book;
    book["models"] = object{{"A", changed}, {"B", test::worked_example_model()}};
    save_json_file(path_, book);
    QTRY_COMPARE_WITH_TIMEOUT(sheet().cell_text(1, COL_CYCLE_TIME), QStringLiteral("10.00"),
                              test::WAIT_MS);
    // The baseline is still the model as it was selected; saved as a copy, it leaves A as
    // the other writer stored it.
    app_->return_to_baseline();
    EXPECT_EQ(sheet().cell_text(1, COL_CYCLE_TIME), QStringLiteral("20.00"));
    dialogs_.queue_text(QStringLiteral("A as selected"));
    app_->save_model_as();
    EXPECT_EQ(stored_ops("A as selected")[1].at("cycle_time_sec").as_double(), 20.0);
    // The accessors tell the writers apart: the copy saved by the tab holds the floating-point
    // 20.0, while A still has the other program's integer 10.
    EXPECT_EQ(stored_ops("A")[1].at("cycle_time_sec").as_int64(), 10);
    app_->process_selector()->setCurrentText(QStringLiteral("A"));
    // The selector was changed by code and not by a user, so the test runs the selection itself.
    app_->on_select_model();

    // A is removed elsewhere: the tab shows the first model left.
    book["models"] = object{{"B", test::worked_example_model()}};
    save_json_file(path_, book);
    QTRY_COMPARE_WITH_TIMEOUT(app_->current_model_name(), QStringLiteral("B"), test::WAIT_MS);
    EXPECT_EQ(sheet().row_count(), 3);
    EXPECT_EQ(app_->process_selector()->currentText(), QStringLiteral("B"));
}

TEST_F(ModelAppTest, AReloadWithoutTheShownModelShowsNoFiguresOfIt) {
    // A faster line than the one shown, so its figures cannot be mistaken for the old ones.
    auto other = test::worked_example_model();
    for (auto& op : other.at("operations").as_array()) {
        // One second a piece for each operation moves the throughput far from the 1,287 of the
        // worked example.
        op.as_object()["cycle_time_sec"] = 1;
    }
    const struct {
        const char* name;
        object left;
        std::optional<QString> shown; // the model shown afterwards
        // Compared only when no model is left; for the other case it is enough that the figure
        // differs from the old one.
        const char* throughput;
    } cases[] = {
        {"another model is left", object{{"Other", other}}, QStringLiteral("Other"), ""},
        {"no model is left", object{}, std::nullopt, "0 pcs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(object{{"A", test::worked_example_model()}});
        const QString before = card(KpiStrip::TOTAL_THROUGHPUT);
        ASSERT_NE(before, QStringLiteral("0 pcs"));
        object book;
        book["models"] = c.left;
        save_json_file(path_, book);
        // The reload is called directly, so the checks that follow need not wait for a poll. They
        // must hold as soon as it returns, which means that no old figure may stay until a later
        // run.
        app_->_reload_db_from_disk_and_refresh_ui();
        EXPECT_EQ(app_->current_model_name(), c.shown);
        EXPECT_NE(card(KpiStrip::TOTAL_THROUGHPUT), before);
        if (c.shown) {
            EXPECT_EQ(app_->process_selector()->currentText(), *c.shown);
            EXPECT_EQ(sheet().row_count(), 3);
            EXPECT_GT(app_->chart()->bar_count(), 0);
        } else {
            EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QString::fromLatin1(c.throughput));
            EXPECT_EQ(card(KpiStrip::BOTTLENECK), QStringLiteral("-"));
            EXPECT_EQ(app_->chart()->bar_count(), 0);
            EXPECT_EQ(sheet().row_count(), 0);
        }
        EXPECT_TRUE(shown().empty());
        app_.reset();
    }
}

TEST_F(ModelAppTest, EditsOfAModelGoneFromTheFileAreKeptOnlyWhenTheUserSaysSo) {
    const QString question =
        QStringLiteral("The workbook file has changed and no longer holds the model 'A'.\n\n"
                       "Keep your unsaved edits as the model 'A' in the file? No discards them.");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "let go");
        // Clears the records of the round before, as exactly one question is expected in each
        // round.
        dialogs_.clear();
        open(object{{"A", test::worked_example_model()}, {"B", test::worked_example_model()}});
        // With polling on, the watcher could reload first and ask its question before the answer
        // is queued.
        app_->watcher()->stop_polling();
        // The unsaved edit is what makes the tab ask; the last part of this test does the same
        // without one.
        type_cell(1, COL_CYCLE_TIME, QStringLiteral("12"));
        object book;
        book["models"] = object{{"B", test::worked_example_model()}};
        save_json_file(path_, book);
        dialogs_.queue_yes_no(keep);
        app_->_reload_db_from_disk_and_refresh_ui();

        const auto asked = dialogs_.records_of(QStringLiteral("yes_no_dialog"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, QStringLiteral("Attention"));
        EXPECT_EQ(asked[0].text, question);
        if (keep) {
            EXPECT_EQ(app_->current_model_name(), QStringLiteral("A"));
            EXPECT_EQ(app_->process_selector()->currentText(), QStringLiteral("A"));
            EXPECT_EQ(sheet().cell_text(1, COL_CYCLE_TIME), QStringLiteral("12.00"));
            // Yes writes the model back to the file at once, with the edit in it, beside the B
            // that the other writer left there.
            EXPECT_EQ(stored_ops("A")[1].at("cycle_time_sec").as_double(), 12.0);
            EXPECT_EQ(stored_ops("B").size(), 3u) << "the new file's models stay";
        } else {
            EXPECT_EQ(app_->current_model_name(), QStringLiteral("B"));
            // B has the original 20, so the discarded 12 has not leaked into the model now shown.
            EXPECT_EQ(sheet().cell_text(1, COL_CYCLE_TIME), QStringLiteral("20.00"));
            EXPECT_FALSE(parse(file_text()).at("models").as_object().contains("A"));
        }
        EXPECT_TRUE(shown().empty());
        app_.reset();
    }

    // Without edits the tab moves on to the first model and asks nothing.
    dialogs_.clear();
    open(object{{"A", test::worked_example_model()}, {"B", test::worked_example_model()}});
    app_->watcher()->stop_polling();
    object book;
    book["models"] = object{{"B", test::worked_example_model()}};
    save_json_file(path_, book);
    app_->_reload_db_from_disk_and_refresh_ui();
    // Looks at the records of every kind, so neither a question nor a message may have appeared.
    EXPECT_TRUE(dialogs_.records().empty());
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("B"));
}

TEST_F(ModelAppTest, ASelectorNameMissingFromTheCopy) {
    open(worked());
    // Puts a name into the selector that the tab's copy does not hold, which the normal filling of
    // the list would not do.
    app_->process_selector()->addItem(QStringLiteral("Ghost"));
    app_->process_selector()->setCurrentText(QStringLiteral("Ghost"));
    app_->on_select_model();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, QStringLiteral("The model 'Ghost' does not exist in the database."));
    // The failed selection keeps the model that was shown before.
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Line A"));
}

TEST_F(ModelAppTest, MissingOrUnreadableFileGivesAnEmptyTab) {
    test::write_text(path_, "{ not json");
    open_existing();
    EXPECT_FALSE(app_->current_model_name());
    // The selector keeps one entry even when there is no model to list.
    EXPECT_EQ(app_->process_selector()->count(), 1);
    EXPECT_EQ(sheet().row_count(), 0);
    app_->save_update_model(); // no model: a notice, and nothing written
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Attention"));
    EXPECT_EQ(shown()[0].text, QStringLiteral("Please select a model first."));
    // The unreadable text must survive as it is: a save that wrote an empty workbook would wipe
    // out what the user may still be able to repair.
    EXPECT_EQ(file_text(), "{ not json");
}

// The worked example stored as Cut, Pack, Weld: the tab computes Cut, Weld, Pack, while the
// reports run the line in the order stored and get another throughput.
TEST_F(ModelAppTest, AModelStoredOutOfNumOrderSaysWhichReadingItShows) {
    value mixed = test::worked_example_model();
    auto& ops = mixed.at("operations").as_array();
    // Exchanges Weld and Pack in the stored list but leaves their numbers alone, so 10, 30, 20 is
    // stored while the sheet's calculation goes 10, 20, 30.
    std::swap(ops[1], ops[2]);
    open(object{{"Line A", test::worked_example_model()}, {"Line B", mixed}});
    EXPECT_EQ(app_->current_model_name(), QStringLiteral("Line A"));
    EXPECT_TRUE(app_->order_note()->isHidden());

    app_->process_selector()->setCurrentText(QStringLiteral("Line B"));
    app_->on_select_model();
    // The same 1,287 as for Line A, since the tab sorts by number before it computes.
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("1,287 pcs"));
    EXPECT_TRUE(app_->order_note()->isVisible());
    EXPECT_EQ(app_->order_note()->text(),
              QStringLiteral("Shown in Num order; the reports use the stored line order"));
    // The note's text is also its accessible name, so a screen reader gives the same warning.
    EXPECT_EQ(app_->order_note()->accessibleName(), app_->order_note()->text());

    // Editing the sheet changes nothing stored; saving stores Num order, and the note goes.
    type_cell(0, COL_OPERATION, QStringLiteral("Saw"));
    // The note depends on the order in the file and not on the sheet, so an edit alone must not
    // hide it.
    EXPECT_TRUE(app_->order_note()->isVisible());
    save_and_settle();
    // Weld is back in second place in the file, so the stored order and the Num order now agree.
    EXPECT_EQ(stored_ops("Line B")[1].at("op_name").as_string(), "Weld");
    EXPECT_TRUE(app_->order_note()->isHidden());
    EXPECT_EQ(card(KpiStrip::TOTAL_THROUGHPUT), QStringLiteral("1,287 pcs"));

    // Another program storing it out of order again brings the note back on its reload.
    value again = parse(file_text());
    // This refers into `again`, so the swap changes the value that is written next. It exchanges
    // Weld and Pack once more, this time as another program would.
    auto& stored_line = again.at("models").at("Line B").at("operations").as_array();
    std::swap(stored_line[1], stored_line[2]);
    save_json_file(path_, again.as_object());
    // No command is called here: the note must come back through the watcher's own reload, which
    // takes until its next poll.
    QTRY_VERIFY_WITH_TIMEOUT(app_->order_note()->isVisible(), test::WAIT_MS);
}

} // namespace
