/*
 * Drives a visible ProcessSheet through typing, keys, selections and direct calls, then checks two
 * views of it: the text its cells show and the operations that read_operations() hands on. The
 * tests get a fresh empty sheet from the fixture, and most fill it from a JSON model through
 * load() before acting. The two views can differ: a scrap cell loaded from 0.01 shows 1.00, and
 * the sheet has to remember the stored fraction through undo, insertion and deletion. Installed
 * capacity is filled in only when refresh_installed_capacity() is called, so tests that look at
 * that column call it first.
 */
#include "model_tab/parts/process_sheet.h"

#include "model_tab/logic/sheet_format.h"
#include "support/worked_example.h"
#include "widgets/grid/sheet_delegate.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using namespace zal;

class ProcessSheetTest : public ::testing::Test {
protected:
    // Key events, editors and visualRect() need a laid-out window on screen, so the fixture waits
    // for exposure. If that fails, the fatal assertion in SetUp keeps the test body from running.
    void SetUp() override {
        sheet_.resize(1400, 500);
        sheet_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet_));
    }
    void load(const boost::json::value& model) {
        sheet_.load_operations(&model.at("operations").as_array());
    }
    // Types `text` into a cell through the in-cell editor and commits it with Return.
    void type_into(int row, int column, const QString& text) {
        sheet_.select_cell(row, column);
        sheet_.edit(sheet_.sheet_model()->index(row, column));
        ASSERT_NE(sheet_.cell_editor(), nullptr);
        sheet_.cell_editor()->setText(text);
        // The spy starts after the editor has opened and been filled, so it counts only signals
        // raised by the commit itself.
        QSignalSpy changed(&sheet_, &ProcessSheet::sheet_changed);
        QTest::keyClick(sheet_.cell_editor(), Qt::Key_Return);
        // wait() notices only signals that arrive after it starts. The count covers a signal
        // already emitted while keyClick() was running.
        ASSERT_TRUE(changed.wait(1000) || changed.count() > 0);
    }
    // The returned reference points into `ops`. When a caller passes the temporary result of
    // read_operations(), the reference is valid only within that full expression, so compare the
    // field there and don't keep it. Duplicate numbers give the first match, and a missing number
    // throws, which fails the test.
    const SheetOperation& op_numbered(const std::vector<SheetOperation>& ops, long long n) {
        for (const auto& op : ops) {
            if (op.op_num == n) {
                return op;
            }
        }
        throw std::runtime_error("no such operation");
    }

    ProcessSheet sheet_;
};

TEST_F(ProcessSheetTest, LoadsReadsBackAndFillsInstalledCapacityOutsideTheHistory) {
    load(test::worked_example_model());
    EXPECT_EQ(sheet_.row_count(), 3);
    EXPECT_FALSE(sheet_.can_undo());
    EXPECT_TRUE(sheet_.refresh_installed_capacity());
    // Cut has 2 machines at 30 seconds a piece for 8 hours: 2 × 120 × 8 = 1,920, with no deduction
    // for its 90 % uptime or its setup. Pack makes 2 pieces every 8 seconds for 10 hours: 2 × 450
    // × 10 = 9,000, so its two shifts don't multiply the hours.
    EXPECT_EQ(sheet_.cell_text(0, COL_INST_CAP), QStringLiteral("1,920"));
    EXPECT_EQ(sheet_.cell_text(1, COL_INST_CAP), QStringLiteral("1,440"));
    EXPECT_EQ(sheet_.cell_text(2, COL_INST_CAP), QStringLiteral("9,000"));
    // Computed capacities must stay out of the undo stack, or the user's first undo would take
    // back a refresh instead of an edit.
    EXPECT_FALSE(sheet_.can_undo());
    EXPECT_FALSE(sheet_.refresh_installed_capacity()); // nothing left to change
    EXPECT_TRUE(sheet_.is_column_read_only(COL_INST_CAP));

    const auto ops = sheet_.read_operations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(op_numbered(ops, 30).scrap_pct, 0.01); // the stored fraction, not 100 %
    EXPECT_EQ(op_numbered(ops, 10).uptime_pct, 0.9);
}

TEST_F(ProcessSheetTest, TypedCellsTakeTheirDisplayFormAndTheTypingRule) {
    load(test::worked_example_model());
    QSignalSpy editing(&sheet_, &ProcessSheet::editing_changed);
    // The typing rule takes a percentage up to 1 as a fraction and divides a larger one by 100. So
    // 0.5 reads as 0.5, although the cell shows 0.50, and the 95% typed below reads as 0.95.
    type_into(0, COL_UPTIME, QStringLiteral("0.5"));
    EXPECT_EQ(sheet_.cell_text(0, COL_UPTIME), QStringLiteral("0.50"));
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 10).uptime_pct, 0.5);
    // One edit reports at least twice, true when the editor opens and false when it closes. Only
    // the first and last values are fixed, so extra signals in between are allowed.
    ASSERT_GE(editing.count(), 2);
    EXPECT_TRUE(editing.first().first().toBool());
    EXPECT_FALSE(editing.last().first().toBool());
    EXPECT_FALSE(sheet_.is_editing());

    // The comma counts as a decimal mark, which leaves 1,234.5 unreadable as a number. The cell
    // empties and the operation falls back to the 10-second default.
    type_into(1, COL_CYCLE_TIME, QStringLiteral("1,234.5"));
    EXPECT_EQ(sheet_.cell_text(1, COL_CYCLE_TIME), QString());
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 20).cycle_time_sec, 10.0);
    type_into(1, COL_SHIFTS, QStringLiteral("2.7"));
    EXPECT_EQ(sheet_.cell_text(1, COL_SHIFTS), QStringLiteral("2"));
    type_into(2, COL_SCRAP, QStringLiteral("95%"));
    EXPECT_EQ(sheet_.cell_text(2, COL_SCRAP), QStringLiteral("95.00"));
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 30).scrap_pct, 0.95);
    // Undo steps back through the user's own edits.
    sheet_.undo();
    EXPECT_EQ(sheet_.cell_text(2, COL_SCRAP), QStringLiteral("1.00"));
    // Undo has to restore the cell's link to its stored fraction along with its text, because 1.00
    // on its own would read as 100 %.
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 30).scrap_pct, 0.01);
}

TEST_F(ProcessSheetTest, DeleteKeyEmptiesCells) {
    load(test::worked_example_model());
    sheet_.select_cell(0, COL_UPTIME);
    QSignalSpy changed(&sheet_, &ProcessSheet::sheet_changed);
    QTest::keyClick(&sheet_, Qt::Key_Delete);
    EXPECT_EQ(changed.count(), 1);
    // A cleared percent cell becomes 0.00 and computes as zero, whereas the cleared equipment cell
    // below stays blank and reads as its default of 1.
    EXPECT_EQ(sheet_.cell_text(0, COL_UPTIME), QStringLiteral("0.00"));
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 10).uptime_pct, 0.0);

    sheet_.select_cell(0, COL_EQUIP);
    QTest::keyClick(&sheet_, Qt::Key_Delete);
    EXPECT_EQ(sheet_.cell_text(0, COL_EQUIP), QString());
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 10).equipment_available, 1.0);
    sheet_.refresh_installed_capacity();
    EXPECT_EQ(sheet_.cell_text(0, COL_INST_CAP), QStringLiteral("960")); // one machine
}

// A row numbered 0 without a name is a blank line: it stays on the sheet with no capacity, but is
// left out of the operations. With a name it counts, and its defaults give 3600 / 10 × 8 = 2,880.
TEST_F(ProcessSheetTest, RowsNumberedZero) {
    load(boost::json::parse(R"({"operations": [
        {"op_num": 20, "op_name": "B"}, {"op_num": 0, "op_name": ""},
        {"op_num": 0, "op_name": "First"}]})"));
    sheet_.refresh_installed_capacity();
    EXPECT_EQ(sheet_.cell_text(1, COL_INST_CAP), QString());
    EXPECT_EQ(sheet_.cell_text(2, COL_INST_CAP), QStringLiteral("2,880"));
    const auto ops = sheet_.read_operations();
    ASSERT_EQ(ops.size(), 2u);
    // Number 0 sorts ahead of 20, so the last row of the sheet is the first operation read.
    EXPECT_EQ(ops[0].op_name, QStringLiteral("First"));
    // Reading sorts the operations, not the sheet.
    EXPECT_EQ(sheet_.cell_text(0, COL_OPERATION), QStringLiteral("B"));
}

TEST_F(ProcessSheetTest, BottleneckMarksTheFirstMatchingRowOnly) {
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10}, {"op_num": 20, "op_name": "a"}, {"op_num": 20, "op_name": "b"}]})"));
    sheet_.highlight_bottleneck(20);
    EXPECT_EQ(sheet_.bottleneck_row(), 1);
    const auto mark = sheet_.sheet_model()->highlight_at(1, COL_CYCLE_TIME);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->background, QColor(Qt::red));
    EXPECT_EQ(mark->foreground, QColor(Qt::white));
    EXPECT_FALSE(sheet_.sheet_model()->highlight_at(2, COL_CYCLE_TIME));
    // An empty number clears the mark. A number found in no row, such as 99 below, also leaves no
    // bottleneck row.
    sheet_.highlight_bottleneck(std::nullopt);
    EXPECT_FALSE(sheet_.sheet_model()->highlight_at(1, COL_CYCLE_TIME));
    sheet_.highlight_bottleneck(99);
    EXPECT_FALSE(sheet_.bottleneck_row());
}

TEST_F(ProcessSheetTest, AddRowNumbersByTens) {
    sheet_.add_row();
    ASSERT_EQ(sheet_.row_count(), 1);
    EXPECT_EQ(sheet_.cell_text(0, COL_NUM), QStringLiteral("10"));
    EXPECT_EQ(sheet_.cell_text(0, COL_AVAIL_HRS), QStringLiteral("8.00"));
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10, "availability_hours_per_day": 7.5}, {"op_num": 35}]})"));
    sheet_.add_row();
    // The new number is the next multiple of ten above the largest one, so 35 leads to 40 and not
    // 45.
    EXPECT_EQ(sheet_.cell_text(2, COL_NUM), QStringLiteral("40"));
    // The hours match the first row's 7.5, not the 8.00 that row 35 loads with by default.
    EXPECT_EQ(sheet_.cell_text(2, COL_AVAIL_HRS), QStringLiteral("7.50"));
    EXPECT_EQ(sheet_.cell_text(2, COL_UPTIME), QStringLiteral("100.00"));
    // The new row has no name but takes part in the computation.
    EXPECT_EQ(sheet_.read_operations().size(), 3u);
}

TEST_F(ProcessSheetTest, InsertAndDeleteKeepWhatLoadedCellsStoodFor) {
    load(test::worked_example_model());
    EXPECT_FALSE(sheet_.insert_row_above()); // nothing selected
    sheet_.select_cell(0, COL_CYCLE_TIME);
    ASSERT_TRUE(sheet_.insert_row_above());
    ASSERT_EQ(sheet_.row_count(), 4);
    // With no row above, the new row takes the number below it minus one: 10 gives 9.
    EXPECT_EQ(sheet_.cell_text(0, COL_NUM), QStringLiteral("9"));
    EXPECT_EQ(sheet_.cell_text(0, COL_OPERATION), QString());
    EXPECT_EQ(sheet_.selected_whole_rows(), QList<int>{0});

    // Pack's loaded scrap of 1 % reads as 1 % wherever its row moves to.
    sheet_.select_whole_row(0);
    EXPECT_EQ(sheet_.delete_rows(), ProcessSheet::DeleteResult::deleted);
    // The first deletion removed the inserted row and this one removes Cut, leaving Weld in row 0
    // and Pack in row 1.
    sheet_.select_whole_row(0);
    EXPECT_EQ(sheet_.delete_rows(), ProcessSheet::DeleteResult::deleted);
    EXPECT_EQ(sheet_.cell_text(0, COL_OPERATION), QStringLiteral("Weld"));
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 30).scrap_pct, 0.01);
    sheet_.select_cell(1, COL_NUM);
    ASSERT_TRUE(sheet_.insert_row_above());
    EXPECT_EQ(sheet_.cell_text(1, COL_NUM), QStringLiteral("21"));
    EXPECT_EQ(sheet_.cell_text(1, COL_SCRAP), QStringLiteral("1.00"));
    // The inserted row copies Pack's stored fraction along with its text. Copying only the 1.00
    // would turn 1 % scrap into 100 %.
    EXPECT_EQ(op_numbered(sheet_.read_operations(), 21).scrap_pct, 0.01);
}

TEST_F(ProcessSheetTest, DeleteRowsRemovesEveryTargetAtOnce) {
    EXPECT_EQ(sheet_.delete_rows(), ProcessSheet::DeleteResult::empty_sheet);
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10}, {"op_num": 20}, {"op_num": 30}, {"op_num": 40}]})"));
    // Both the selection and the current index are cleared, so neither can supply a row to delete.
    sheet_.clearSelection();
    sheet_.setCurrentIndex(QModelIndex());
    EXPECT_EQ(sheet_.delete_rows(), ProcessSheet::DeleteResult::no_target);
    sheet_.selectionModel()->select(QItemSelection(sheet_.sheet_model()->index(1, 0),
                                                   sheet_.sheet_model()->index(3, COL_REWORK)),
                                    QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(sheet_.target_rows(), (QList<int>{1, 2, 3}));
    // Row indexes shift as rows go. Removing 1, 2 and 3 in ascending order without correcting for
    // that would miss rows, so the test checks that only operation 10 is left.
    EXPECT_EQ(sheet_.delete_rows(), ProcessSheet::DeleteResult::deleted);
    ASSERT_EQ(sheet_.row_count(), 1);
    EXPECT_EQ(sheet_.cell_text(0, COL_NUM), QStringLiteral("10"));
    EXPECT_EQ(sheet_.selected_whole_rows(), QList<int>{0});
}

TEST_F(ProcessSheetTest, RowMenuSelectsTheRowUnderThePointer) {
    load(test::worked_example_model());
    const QRect cell = sheet_.visualRect(sheet_.sheet_model()->index(2, COL_EQUIP));
    // The first point is in viewport coordinates and finds the row, the second is the same point
    // on the screen and places the menu. The call must return while the menu is still open, since
    // the checks below run against the visible menu.
    sheet_.open_row_menu(cell.center(), sheet_.viewport()->mapToGlobal(cell.center()));
    EXPECT_EQ(sheet_.selected_whole_rows(), QList<int>{2});
    EXPECT_TRUE(sheet_.row_menu()->isVisible());
    EXPECT_EQ(sheet_.insert_row_action()->text(), QStringLiteral("Insert Row Above"));
    EXPECT_EQ(sheet_.delete_row_action()->text(), QStringLiteral("Delete Row"));
    sheet_.row_menu()->hide();
}

TEST_F(ProcessSheetTest, OperationColumnFollowsTheNamesUntilTheUserSizesIt) {
    // With no rows loaded, this is the width that the column title alone needs. The fitted width
    // may grow from there up to 400.
    const int title_width = sheet_.columnWidth(COL_OPERATION);
    EXPECT_LT(title_width, 400);
    load(boost::json::parse(
        R"({"operations": [{"op_num": 10, "op_name": "Deburring and final inspection"}]})"));
    const int fitted = sheet_.columnWidth(COL_OPERATION);
    EXPECT_GT(fitted, title_width);
    EXPECT_LE(fitted, 400);
    load(test::worked_example_model());
    EXPECT_EQ(sheet_.columnWidth(COL_OPERATION), title_width);
    // A width set from outside counts as the user's choice and ends the automatic fitting, so the
    // short name loaded next doesn't shrink the column.
    sheet_.setColumnWidth(COL_OPERATION, 250);
    load(boost::json::parse(R"({"operations": [{"op_num": 10, "op_name": "A"}]})"));
    EXPECT_EQ(sheet_.columnWidth(COL_OPERATION), 250);
}

TEST_F(ProcessSheetTest, WidthsSetByTheUserSurviveReplacements) {
    // The width is set before the load, the added row and the deletion, so that it has to survive
    // all three.
    sheet_.setColumnWidth(COL_CYCLE_TIME, 177);
    load(test::worked_example_model());
    sheet_.add_row();
    sheet_.select_whole_row(0);
    sheet_.delete_rows();
    EXPECT_EQ(sheet_.columnWidth(COL_CYCLE_TIME), 177);
    EXPECT_EQ(sheet_.columnWidth(COL_NUM), 50);
    // The mask drops the vertical alignment flags, leaving only the horizontal part to compare.
    EXPECT_EQ(sheet_.column_alignment(COL_OPERATION) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(sheet_.column_alignment(COL_UPTIME) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

} // namespace
