/*
 * Checks that unsaved edits are not lost when the change list is replaced, and also covers refused
 * CSV files, shortened cell texts, the opening width and moving rows by keyboard. In the
 * replacement tests a window with an edited list is opened, an answer and any file path are
 * queued, and then a command is run that uses them up. The queueing has to come first, because the
 * command asks its questions while it runs. Messages and questions are recorded in shown_ and
 * questions_, which are cleared where a test counts them afresh.
 */
#include "phase_window_fixture.h"

#include "reports/phase/change_format.h"
#include "reports/phase/phase_plan.h"

#include <QAccessible>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace zal::test {
namespace {

namespace pw = phase_window;

// Compared as a whole with the confirm message, so a change of wording in the window must be
// repeated here.
const char* const EXPECTED_QUESTION =
    "The order, phases or notes of the change list were changed and are not saved.\n\n"
    "Save the list as a CSV file before it is replaced?";

// A list with a note typed into its second row.
class PhaseEditsTest : public PhaseWindowTest {
protected:
    pw::CompareModelsReportWindow& edited() {
        auto& w = open(book(two_model_book()));
        w._generate_changes();
        auto& m = w.change_model();
        // The note goes in through the model's edit role, so it counts as an edit by the user;
        // writing to the session directly would bypass the model.
        m.setData(m.index(1, pw::COL_NOTES), QStringLiteral("keep me"), Qt::EditRole);
        csv_ = file("other.csv");
        // A valid one-row list for Open CSV to load. Its operation, 90, does not occur in the
        // generated list, and its Notes cell is empty, so the typed note cannot reappear from it.
        write_text(csv_.toStdString(),
                   "Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr,Operators req,"
                   "Productivity,Phase,Notes\r\n1,Op 90 - Test,Cycle Time,,,Read.,,,,,\r\n");
        return w;
    }

    // Runs one of the three commands that replace the list; Open CSV reads csv_.
    void run(pw::CompareModelsReportWindow& w, const std::string& command, bool file_asked) {
        // file_asked is false where the command has to stop before its open dialog; no path is
        // queued then, so none is left over for a later dialog.
        if (command == "Open CSV") {
            if (file_asked) {
                dialogs_.queue_path(csv_);
            }
            w._open_csv();
        } else if (command == "Reload") {
            w._reload_changes();
        } else {
            w._generate_changes();
        }
    }

    QString csv_;
};

TEST_F(PhaseEditsTest, ReplacingAnEditedListAsksFirst) {
    // Each name does two jobs: it selects the branch in run() and is the title expected on the
    // question.
    for (const std::string command : {"Generate Rebalance Actions", "Reload", "Open CSV"}) {
        SCOPED_TRACE(command);
        // Cancel, or the close box: nothing is replaced and no file is asked for.
        for (const char* answer : {"Cancel", ""}) {
            auto& w = edited();
            shown_.clear();
            questions_.clear();
            answer_question(answer);
            run(w, command, false);
            ASSERT_EQ(shown_.size(), 1U);
            EXPECT_EQ(shown_[0], (ShownMessage{"confirm", command, EXPECTED_QUESTION}));
            EXPECT_EQ(questions_[0], texts({"Save CSV", "Discard", "Cancel"}));
            EXPECT_EQ(w.session().changes[1].notes, "keep me");
            // The question must come before the file dialog, so a refusal leaves no open_file
            // record for any of the commands.
            EXPECT_TRUE(dialogs_.records_of(QStringLiteral("open_file")).empty());
            // The window is removed before edited() opens the next one, so that each answer meets
            // a newly edited list.
            delete window_.data();
            dialogs_.clear();
        }

        // Discard: the command goes on.
        auto& w = edited();
        answer_question("Discard");
        run(w, command, true);
        // The index adapts to the length of the new list: with the single row from other.csv it is
        // 1 % 1 = 0, with three rows 1 % 3 = 1. It needs at least one row.
        EXPECT_NE(w.session().changes[1 % w.session().changes.size()].notes, "keep me");
        delete window_.data();

        // Save CSV: the list is written first, then replaced; a cancelled save stops it all.
        auto& again = edited();
        answer_question("Save CSV");
        // An empty path stands for a cancelled dialog. The save is then not done, so the command
        // must not replace the list either.
        dialogs_.queue_path({});
        run(again, command, false);
        EXPECT_EQ(again.session().changes[1].notes, "keep me");
        const QString saved = file("saved.csv");
        answer_question("Save CSV");
        dialogs_.queue_path(saved);
        // The same window is used again: after the cancelled save the list still counts as edited,
        // so the question returns. Paths are taken in the order queued, so saved.csv goes to the
        // save dialog and, for Open CSV, other.csv to the open dialog after it.
        run(again, command, true);
        ASSERT_TRUE(QFileInfo::exists(saved));
        // Looks for the note in the written file, which shows that the save took place before the
        // replacement removed it.
        EXPECT_NE(read_text(saved.toStdString()).find("keep me"), std::string::npos);
        EXPECT_NE(again.session().changes[1 % again.session().changes.size()].notes, "keep me");
        delete window_.data();
        dialogs_.clear();
    }
}

TEST_F(PhaseEditsTest, AListAsGeneratedReadOrSavedIsReplacedWithoutAQuestion) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    // No answer is queued for this or for the reload below. The single message counted at the end
    // is the one after the move, so an earlier question would make the count too high.
    w._generate_changes();
    auto& m = w.change_model();
    m.setData(m.index(0, pw::COL_PHASE), QStringLiteral("2"), Qt::EditRole);
    dialogs_.queue_path(file("kept.csv"));
    w._export_csv();
    w._reload_changes();
    // The phase was "2" before the reload, so the empty value proves that the list really was
    // replaced and not just left alone.
    EXPECT_EQ(w.session().changes[0].phase, "");
    // A move is an edit like any other.
    w._select_row(0);
    // Row 0 moves one place down, giving 20, 10, 30. Cancel keeps that order, so operation 10 is
    // at index 1; a regenerated list would have 20 there.
    w.move_selected(1);
    answer_question("Cancel");
    w._generate_changes();
    EXPECT_EQ(shown_.size(), 1U);
    EXPECT_EQ(w.session().changes[1].op_num, 10);
}

TEST_F(PhaseWindowTest, OpenCsvRefusesAnotherFileAndKeepsTheList) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    const QStringList before = column(pw::COL_OP);
    // The first header has "Operation Number", which must not pass for the required "Operation";
    // the second file has no header at all.
    const struct {
        const char* name;
        const char* text;
        const char* details;
    } cases[] = {
        {"playbook.csv", "Operation Number,Name\r\n10,Cut\r\n20,Weld\r\n",
         "The file is not a change list: its first row must name the columns Seq, Operation, "
         "Variable, Original, Improved, Summary, Throughput/Hr, Operators req, Productivity, "
         "Phase, Notes (Operation at least)."},
        {"empty.csv", "", "The file is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        write_text(dir_.file(c.name), c.text);
        dialogs_.queue_path(file(c.name));
        answer_messages(1);
        w._open_csv();
        EXPECT_EQ(shown_, (std::vector<ShownMessage>{
                              {"error", "Open CSV",
                               std::string("Could not open the CSV.\n\nDetails: ") + c.details}}));
        EXPECT_EQ(column(pw::COL_OP), before);
        // The snapshot has to survive with the rows, since later moves are recomputed from it.
        EXPECT_TRUE(w.session().snapshot()) << "still the generated list";
    }
}

TEST_F(PhaseWindowTest, LongOriginalAndImprovedTextsEndInAnEllipsis) {
    // The models differ only in the operation's name and not in the value 45, so exactly one
    // change comes out, with the long names as its Original and Improved texts.
    const std::string json =
        "{\"models\": {\"A\": " + model({op(10, "Manual visual inspection station", 45)}) +
        ", \"B\": " + model({op(10, "Automated optical inspection station", 45)}) + "}}";
    auto& w = open(book(json));
    w._generate_changes();
    ASSERT_EQ(w.change_model().rowCount(), 1);
    const auto& row = w.change_model().row(0);
    const QFont font = pw::cell_font();
    const QString whole = QStringLiteral("Manual visual inspection station");
    ASSERT_EQ(row.text(pw::COL_ORIG), whole);
    // 100 px less the right margin.
    const QString shown = row.shown_text(pw::COL_ORIG, 94, font);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    // chopped(1) takes off the ellipsis, a single character; what remains must be a prefix of the
    // whole text.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << "cut at the end only";
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown), 94);
    EXPECT_TRUE(row.shown_text(pw::COL_IMPR, 94, font).endsWith(QStringLiteral("\u2026")));

    const auto& m = w.change_model();
    // The shortened cell hides part of the text, so the tooltip and the accessible roles have to
    // supply all of it.
    EXPECT_EQ(m.data(m.index(0, pw::COL_ORIG), Qt::ToolTipRole).toString(), whole);
    EXPECT_EQ(m.data(m.index(0, pw::COL_IMPR), Qt::ToolTipRole).toString(),
              QStringLiteral("Automated optical inspection station"));
    EXPECT_EQ(m.data(m.index(0, pw::COL_ORIG), Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Change 1; whole text: Manual visual inspection station"));
    EXPECT_EQ(m.data(m.index(0, pw::COL_ORIG), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Original, Manual visual inspection station"));
    // A short value shows whole, without a tooltip.
    EXPECT_EQ(row.shown_text(pw::COL_SEQ, 94, font), QStringLiteral("1"));
    // Generating again must replace the row, not add a second one.
    w._generate_changes();
    ASSERT_EQ(w.change_model().rowCount(), 1);
}

TEST_F(PhaseWindowTest, ShortValuesShowWholeWithoutTooltip) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    const auto& m = w.change_model();
    EXPECT_EQ(m.row(0).shown_text(pw::COL_ORIG, 94, pw::cell_font()), QStringLiteral("45.00 s"));
    // The model has to return no value at all here; an empty string would still be valid and fail
    // the check.
    EXPECT_FALSE(m.data(m.index(0, pw::COL_ORIG), Qt::ToolTipRole).isValid());
    EXPECT_EQ(m.data(m.index(0, pw::COL_ORIG), Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Change 1"));
}

TEST_F(PhaseWindowTest, OpensWideEnoughForEveryColumnWhenTheScreenAllows) {
    // Three cases: 1920 gives 1833 and not the 1904 that taking off 16 would give, 1600 gives
    // 1584, which is 16 less, and 1280 gives 1400, more than the screen's own width.
    EXPECT_EQ(pw::CompareModelsReportWindow::opening_width(1920), 1833);
    EXPECT_EQ(pw::CompareModelsReportWindow::opening_width(1600), 1584);
    EXPECT_EQ(pw::CompareModelsReportWindow::opening_width(1280), 1400);
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    w.resize(pw::CompareModelsReportWindow::opening_width(1920), 760);
    // The viewport gets its new size through the layout, possibly only after some events, hence
    // the wait before the scroll bar is read.
    QTRY_VERIFY(w.list_view()->viewport()->width() >= 1737);
    EXPECT_EQ(w.list_view()->horizontalScrollBar()->maximum(), 0) << "no column off-screen";
    // The screen belongs to the application and not to the window, so the pointer can still be
    // used after the window is deleted.
    const QScreen* screen = w.screen();
    ASSERT_NE(screen, nullptr);
    delete window_.data();
    auto& fresh = open(book(two_model_book(), "other.zal"));
    EXPECT_EQ(fresh.width(),
              pw::CompareModelsReportWindow::opening_width(screen->availableGeometry().width()));
}

TEST_F(PhaseWindowTest, AltUpAndAltDownMoveTheSelectedChange) {
    auto& w = open(book(two_model_book()));
    w._generate_changes();
    w.activateWindow();
    // A widget holds the keyboard focus only in an active window, so the key presses have to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, WAIT_MS));
    const std::vector<long long> order = {10, 20, 30};
    const auto ops = [&] {
        std::vector<long long> out;
        for (const auto& c : w.session().changes) {
            out.push_back(c.op_num);
        }
        return out;
    };
    ASSERT_EQ(ops(), order);
    // Kept to compare at the end: once the moves have cancelled out, the last row must have
    // exactly this figure again.
    const auto last_kpis = w.session().changes.back().pcs_per_day;
    w._select_row(2);
    w.list_view()->setFocus();
    QTest::keyClick(w.list_view(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ops(), (std::vector<long long>{10, 30, 20}));
    EXPECT_EQ(w.selected_row(), 1);
    EXPECT_EQ(column(pw::COL_SEQ), texts({"1", "2", "3"}));
    QTest::keyClick(w.list_view(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(w.list_view(), Qt::Key_Up, Qt::AltModifier); // already at the top
    EXPECT_EQ(ops(), (std::vector<long long>{30, 10, 20}));
    EXPECT_EQ(w.selected_row(), 0);
    // Recomputed as after a drag: the row on top now carries the line with Pack alone faster.
    phase::DeltaChange top = w.session().changes[0];
    // A row's figures build on the rows above it. The top row has none, so recomputing it as a
    // list of one gives the expected value.
    std::vector<phase::DeltaChange> alone = {top};
    phase::recompute_cumulative_kpis(w.session().snapshot(), alone);
    EXPECT_EQ(w.session().changes[0].pcs_per_day, alone[0].pcs_per_day);
    EXPECT_EQ(column(pw::COL_TPH)[0],
              QString::fromStdString(phase::throughput_cell_text(alone[0].pcs_per_day)));
    // Operation 30 goes from row 0 to 1 to 2, and the third press must change neither the order
    // nor the selection.
    QTest::keyClick(w.list_view(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(w.list_view(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(w.list_view(), Qt::Key_Down, Qt::AltModifier); // already at the bottom
    EXPECT_EQ(ops(), (std::vector<long long>{10, 20, 30}));
    EXPECT_EQ(w.selected_row(), 2);
    EXPECT_EQ(w.session().changes.back().pcs_per_day, last_kpis);
    EXPECT_TRUE(w.hint_label()->text().contains(QStringLiteral("Alt+Up")));
    EXPECT_TRUE(w.hint_label()->text().contains(QStringLiteral("Alt+Down")));
    EXPECT_TRUE(w.hint_label()->text().contains(QStringLiteral("\u2261")));
    EXPECT_TRUE(w.list_view()->accessibleDescription().contains(QStringLiteral("Alt+Down")));
}

} // namespace
} // namespace zal::test
