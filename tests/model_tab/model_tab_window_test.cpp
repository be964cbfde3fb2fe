/*
 * Drives whole workbook windows to check that edits in the MODEL and DATABASE sheets reach the
 * file and the other tab. Most of the work follows one path: write a workbook to disk, open it,
 * change cells through the live sheets, run a save or File command, then read the stored JSON
 * back. Commands that may ask about unsaved edits take their answer from a queue, so the answer
 * has to be queued before the command runs. The last test leaves editing aside and measures the
 * chart and sheet in a small window.
 */
#include "app/shell_fixture.h"

#include "database_tab/db_app.h"
#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/logic/sheet_format.h"
#include "model_tab/model_app.h"
#include "model_tab/parts/process_sheet.h"
#include "support/worked_example.h"
#include "widgets/grid/sheet_grid.h"

#include <QTabWidget>

#include <optional>
#include <string>

namespace {

using namespace zal;

class ModelTabWindowTest : public test::ShellTest {
protected:
    // Writes a workbook whose only model is Line A and brings the MODEL tab to the front. The
    // callers edit the MODEL sheet without picking a model there, so they rely on the tab showing
    // Line A as soon as the window is open.
    WorkbookWindow* open_worked_example() {
        const QString path = file("line.zal");
        boost::json::object book;
        book["models"] = boost::json::object{{"Line A", test::worked_example_model()}};
        save_json_file(path.toStdString(), book);
        WorkbookWindow* w = open_window(path);
        w->tabs()->setCurrentWidget(w->model_app());
        return w;
    }
};

TEST_F(ModelTabWindowTest, TheDatabaseTabSeesAModelTabSaveAtOnce) {
    WorkbookWindow* w = open_worked_example();
    ASSERT_NE(w, nullptr);
    ModelApp* tab = w->model_app();
    DBApp* db = w->db_app();
    db->choose_process(QStringLiteral("Line A"));
    ASSERT_EQ(db->sheet()->row_count(), 3);
    constexpr int db_cycle_time = 5; // the DATABASE sheet has no Installed Capacity column
    // The value before the save, so that 15.00 further down can only have come from the MODEL tab.
    EXPECT_EQ(db->sheet()->cell_text(1, db_cycle_time), QStringLiteral("20.00"));

    EXPECT_EQ(tab->sheet(), tab->process_sheet()); // the grid the Edit commands act on
    tab->process_sheet()->set_cell(1, COL_CYCLE_TIME, QStringLiteral("15.00"));
    tab->save_update_model();
    // The notice is queued: it reaches the DATABASE tab once the command has returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(db->sheet()->cell_text(1, db_cycle_time), QStringLiteral("15.00"));
    const auto* rec = db->store().get("Line A");
    ASSERT_NE(rec, nullptr);
    // as_double throws for any other JSON kind, so this also requires the MODEL tab's value to be
    // held as a floating-point number, not as text or the integer 15.
    EXPECT_EQ(rec->at("operations").at(1).at("cycle_time_sec").as_double(), 15.0);
    w->_file_exit();
    settle();
}

// The tab's own save command is not called here: File Save has to pick the sheet of the tab in
// front, which the helper made the MODEL tab.
TEST_F(ModelTabWindowTest, FileSaveWithTheModelTabActiveStoresItsSheet) {
    WorkbookWindow* w = open_worked_example();
    ASSERT_NE(w, nullptr);
    w->model_app()->process_sheet()->set_cell(0, COL_SCRAP, QStringLiteral("3.00"));
    w->_file_save();
    const auto book = boost::json::parse(test::text_of(file("line.zal")));
    // The sheet shows scrap in percent and the file holds a fraction, so the cell text 3.00 is
    // stored as 0.03.
    EXPECT_EQ(book.at("models").at("Line A").at("operations").at(0).at("scrap_pct").as_double(),
              0.03);
    w->_file_exit();
    settle();
}

// `op` is a position in the stored list, not an operation number: in the worked example 1 means
// operation 20. A missing key or position throws and fails the test.
double stored_cycle_time(const std::string& text, const char* model, int op) {
    const boost::json::value book = boost::json::parse(text);
    const auto& v = book.at("models")
                        .at(model)
                        .at("operations")
                        .at(static_cast<std::size_t>(op))
                        .at("cycle_time_sec");
    // The DATABASE tab stores what its cells hold; a number may come back as text.
    return v.is_string() ? std::stod(std::string(v.get_string())) : v.to_number<double>();
}

TEST_F(ModelTabWindowTest, ClosingWithSheetEditsAsksFirst) {
    // The MODEL tab shows Line A, the DATABASE tab Line B.
    constexpr int db_cycle_time = 5;
    const QString path = file("two.zal");
    struct Case {
        const char* name;
        bool model_edit;
        bool db_edit;
        std::optional<UnsavedChoice> answer; // nullopt: nothing may be asked
        bool closes;
        double model_cycle_time; // Line A, operation 20, in the file afterwards
        double db_cycle_time;    // Line B, operation 30
    };
    // Unedited, Line A's operation 20 holds 20 and Line B's operation 30 holds 8, so those numbers
    // mean the file kept its values. Cancel and Don't Save differ only in whether the window
    // closes. In the last case the two edits belong to different models, and one Save must store
    // both, 15 and 4.
    const Case cases[] = {
        {"nothing edited", false, false, std::nullopt, true, 20, 8},
        {"MODEL edit, Cancel", true, false, UnsavedChoice::cancel, false, 20, 8},
        {"MODEL edit, Don't Save", true, false, UnsavedChoice::discard, true, 20, 8},
        {"MODEL edit, Save", true, false, UnsavedChoice::save, true, 15, 8},
        {"DATABASE edit, Save", false, true, UnsavedChoice::save, true, 20, 4},
        {"both tabs edited, Save", true, true, UnsavedChoice::save, true, 15, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives as long as the test, so records of earlier cases would spoil the
        // counts below.
        dialogs_.clear();
        boost::json::object book;
        book["models"] = boost::json::object{{"Line A", test::worked_example_model()},
                                             {"Line B", test::worked_example_model()}};
        save_json_file(path.toStdString(), book);
        WorkbookWindow* w = open_window(path);
        ASSERT_NE(w, nullptr);
        w->tabs()->setCurrentWidget(w->model_app());
        // A QPointer turns null when its object is destroyed, which lets the test see whether the
        // window closed. The plain pointer `w` must not be used after the exit command, as it may
        // dangle.
        QPointer<WorkbookWindow> alive(w);
        w->db_app()->choose_process(QStringLiteral("Line B"));
        if (c.model_edit) {
            w->model_app()->process_sheet()->set_cell(1, COL_CYCLE_TIME, QStringLiteral("15.00"));
        }
        if (c.db_edit) {
            w->db_app()->sheet()->set_cell(2, db_cycle_time, QStringLiteral("4.00"));
        }
        if (c.answer) {
            dialogs_.queue_unsaved(*c.answer);
        }
        w->_file_exit();
        settle();
        // One question at most, also when both tabs hold edits.
        EXPECT_EQ(dialogs_.records_of(QStringLiteral("unsaved")).size(), c.answer ? 1u : 0u);
        EXPECT_EQ(alive.isNull(), c.closes);
        const std::string text = test::text_of(path);
        EXPECT_EQ(stored_cycle_time(text, "Line A", 1), c.model_cycle_time);
        EXPECT_EQ(stored_cycle_time(text, "Line B", 2), c.db_cycle_time);
        EXPECT_TRUE(dialogs_.messages().empty());
        // Only Cancel leaves the window open, with its edit still pending, so the second exit
        // needs an answer of its own.
        if (alive) {
            dialogs_.queue_unsaved(UnsavedChoice::discard);
            alive->_file_exit();
            settle();
            ASSERT_TRUE(alive.isNull());
        }
        // The next case writes and opens the same path again, so this case's manager goes first.
        manager_.reset();
        settle();
    }
}

// Both tabs hold edits of the same model when the window closes: Save keeps every edit, and
// where both changed one cell the tab in front wins and the message names that cell.
TEST_F(ModelTabWindowTest, SaveInTheCloseQuestionKeepsTheEditsOfBothTabs) {
    constexpr int db_cycle_time = 5;
    const QString path = file("line.zal");
    struct Case {
        const char* name;
        bool model_in_front;
        int db_row, model_row; // the row each tab edits
        double db_value, model_value;
        double cut, weld; // cycle times in the file afterwards
        const char* told; // the message after saving, empty for none
    };
    // Cut starts at 30 and Weld at 20. With different rows the DATABASE tab sets Weld to 25 and
    // the MODEL tab Cut to 35, and both survive whichever tab is in front. With the same cell both
    // change Cut, so the front tab decides between 35 and 25, and Weld stays at 20.
    const Case cases[] = {
        {"different rows, MODEL in front", true, 1, 0, 25, 35, 35, 25, ""},
        {"different rows, DATABASE in front", false, 1, 0, 25, 35, 35, 25, ""},
        {"same cell, MODEL in front", true, 0, 0, 25, 35, 35, 20,
         "Both tabs changed these cells of 'Line A'; the MODEL tab's values were kept:\n\n"
         "Num 10: Cycle Time (sec/pc)"},
        {"same cell, DATABASE in front", false, 0, 0, 25, 35, 25, 20,
         "Both tabs changed these cells of 'Line A'; the DATABASE tab's values were kept:\n\n"
         "Num 10: Cycle Time (sec/pc)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        boost::json::object book;
        book["models"] = boost::json::object{{"Line A", test::worked_example_model()}};
        save_json_file(path.toStdString(), book);
        WorkbookWindow* w = open_window(path);
        ASSERT_NE(w, nullptr);
        QPointer<WorkbookWindow> alive(w);
        w->db_app()->choose_process(QStringLiteral("Line A"));
        ASSERT_EQ(w->model_app()->current_model_name(), QStringLiteral("Line A"));
        w->db_app()->sheet()->set_cell(c.db_row, db_cycle_time, QString::number(c.db_value));
        w->model_app()->process_sheet()->set_cell(c.model_row, COL_CYCLE_TIME,
                                                  QString::number(c.model_value));
        // Chosen after both edits, because the tab in front at closing decides a clash. The casts
        // give the two branches of the conditional one common pointer type.
        w->tabs()->setCurrentWidget(c.model_in_front ? static_cast<QWidget*>(w->model_app())
                                                     : static_cast<QWidget*>(w->db_app()));
        dialogs_.queue_unsaved(UnsavedChoice::save);
        w->_file_exit();
        settle();
        EXPECT_TRUE(alive.isNull());
        const std::string text = test::text_of(path);
        EXPECT_EQ(stored_cycle_time(text, "Line A", 0), c.cut);
        EXPECT_EQ(stored_cycle_time(text, "Line A", 1), c.weld);
        EXPECT_EQ(stored_cycle_time(text, "Line A", 2), 8.0);
        const auto told = dialogs_.messages();
        // Tests the first character: an empty text starts with its terminating zero and so counts
        // as no message.
        if (*c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].title, QStringLiteral("Save"));
            EXPECT_EQ(told[0].text, QString::fromUtf8(c.told));
        } else {
            EXPECT_TRUE(told.empty());
        }
        manager_.reset();
        settle();
    }
}

TEST_F(ModelTabWindowTest, AModelShownAsStoredHasNoPendingEdits) {
    // Values the sheet shows in another form than the file holds them.
    const QString path = file("odd.zal");
    // Numbers as text, spaces around a name, 90 beside fractions, a percent sign, a third decimal
    // and an operation without a number: a plain comparison of cells with the file would take
    // these for edits, and closing would ask about changes nobody made.
    test::write(path, R"({"models": {"Odd": {"operations": [
        {"op_num": "10", "op_name": " Cut ", "cycle_time_sec": "20", "uptime_pct": 90,
         "scrap_pct": 0.01, "rework_pct": "5%"},
        {"op_num": 20, "equipment_available": 1.239}, {"op_name": "no number"}]}}})");
    WorkbookWindow* w = open_window(path);
    ASSERT_NE(w, nullptr);
    w->db_app()->choose_process(QStringLiteral("Odd"));
    ASSERT_EQ(w->model_app()->current_model_name(), QStringLiteral("Odd"));
    EXPECT_FALSE(w->db_app()->has_pending_sheet_edits());
    EXPECT_FALSE(w->model_app()->has_pending_sheet_edits());
    // A real change must still be noticed, or the checks above would also pass with a test for
    // edits that never finds one.
    w->model_app()->process_sheet()->set_cell(0, COL_SCRAP, QStringLiteral("2.00"));
    EXPECT_TRUE(w->model_app()->has_pending_sheet_edits());
    w->model_app()->return_to_baseline();
    EXPECT_FALSE(w->model_app()->has_pending_sheet_edits());
    w->_file_exit();
    settle();
    EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(ModelTabWindowTest, StartMenuAsksAboutSheetEditsToo) {
    WorkbookWindow* w = open_worked_example();
    ASSERT_NE(w, nullptr);
    // Hidden first, so that its being visible at the end shows that the command brought it back.
    manager().root()->hide();
    w->model_app()->process_sheet()->set_cell(1, COL_CYCLE_TIME, QStringLiteral("15.00"));
    dialogs_.queue_unsaved(UnsavedChoice::cancel);
    w->_file_start_menu();
    settle();
    ASSERT_EQ(manager().windows().size(), 1u);
    EXPECT_FALSE(manager().root()->isVisible());
    // The cancelled command kept the window and its edit, so the same command asks again.
    dialogs_.queue_unsaved(UnsavedChoice::save);
    w->_file_start_menu();
    settle();
    EXPECT_TRUE(manager().windows().empty());
    EXPECT_TRUE(manager().root()->isVisible());
    EXPECT_EQ(stored_cycle_time(test::text_of(file("line.zal")), "Line A", 1), 15.0);
}

// A line of `n` operations; every tenth is slow, so throughputs differ and some are tiny.
boost::json::value long_line(int n) {
    boost::json::array ops;
    for (int i = 0; i < n; ++i) {
        // Numbers rise with the position, so bar i stands for operation 10 * (i + 1). Position 7,
        // for example, has an uptime of 0.0001 where its neighbour at 8 has 0.9.
        ops.push_back(boost::json::object{{"op_num", 10 * (i + 1)},
                                          {"op_name", "Op " + std::to_string(i + 1)},
                                          {"cycle_time_sec", i % 10 == 0 ? 3000 : 30},
                                          {"uptime_pct", i % 7 == 0 ? 0.0001 : 0.9}});
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

TEST_F(ModelTabWindowTest, AtTheSmallestWindowThePlotAndFiveRowsStayReadable) {
    for (const int n : {3, 2000}) {
        SCOPED_TRACE(n);
        const QString path = file("line.zal");
        boost::json::object book;
        book["models"] =
            boost::json::object{{"Line A", n == 3 ? test::worked_example_model() : long_line(n)}};
        save_json_file(path.toStdString(), book);
        WorkbookWindow* w = open_window(path);
        ASSERT_NE(w, nullptr);
        w->tabs()->setCurrentWidget(w->model_app());
        // A maximised window would not keep the size asked for, so it is made a normal one first.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1200, 650);
        ModelApp* m = w->model_app();
        // Runs the event loop until the chart has one bar per operation.
        QTRY_COMPARE(m->chart()->bar_count(), n);
        ThroughputChart* chart = m->chart();
        // Once the window has its new size and the tab has been laid out in it.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // The same conditions are checked one by one below, so the result of the wait is
                // dropped and a failure names the size that is wrong.
                return w->size() == QSize(1200, 650) && chart->axisRect()->height() >= 200 &&
                       m->process_sheet()->height() >= 50 + 5 * 30;
            },
            test::WAIT_MS));
        EXPECT_EQ(w->size(), QSize(1200, 650));
        EXPECT_GE(chart->axisRect()->height(), 200);
        EXPECT_GE(m->process_sheet()->height(), 50 + 5 * 30);

        // Labels sit inside their bars, above the axis, apart from each other, and say more
        // than "0"; only the last operation's, the line's output, is always there, above its
        // bar where it does not fit inside.
        const auto boxes = chart->label_boxes();
        if (n == 3) {
            EXPECT_EQ(boxes.size(), 3u);
        }
        ASSERT_FALSE(boxes.empty());
        // The boxes come in bar order, which the comparison with `last_right` in the loop needs.
        EXPECT_EQ(boxes.back().first, n - 1);
        const double axis_y = chart->yAxis->coordToPixel(0.0);
        double last_right = -1e9;
        for (const auto& [bar, box] : boxes) {
            // Pixel rows count downwards, so above the axis means a smaller or equal y.
            EXPECT_LE(box.bottom(), axis_y);
            // In the long line the last label may be wider than its bar, so it only has to keep
            // clear of the label before it. With three operations it must fit inside like the
            // others.
            if (bar == n - 1 && n > 3) {
                EXPECT_GT(box.left(), last_right);
                continue;
            }
            // A bar reaches 0.4 to each side of its position, so bar 2 spans 1.6 to 2.4. Half a
            // pixel is allowed for rounding.
            EXPECT_GE(box.left(), chart->xAxis->coordToPixel(bar - 0.4) - 0.5);
            EXPECT_LE(box.right(), chart->xAxis->coordToPixel(bar + 0.4) + 0.5);
            EXPECT_GT(box.left(), last_right);
            last_right = box.right();
            // Labels have no decimals, so a throughput of 0.3 would read "0"; such a bar must go
            // without a label.
            EXPECT_NE(format_grouped(
                          m->last_result().op_rows[static_cast<std::size_t>(bar)].throughput, 0),
                      QStringLiteral("0"));
        }
        w->_file_exit();
        settle();
        manager_.reset();
        settle();
    }
}

} // namespace
