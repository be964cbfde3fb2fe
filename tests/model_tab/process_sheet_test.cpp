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
    void SetUp() override {
        sheet.resize(1400, 500);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    }
    void load(const boost::json::value& model) {
        sheet.load_operations(&model.at("operations").as_array());
    }
    // Types `text` into a cell through the in-cell editor and commits it with Return.
    void type_into(int row, int column, const QString& text) {
        sheet.selectCell(row, column);
        sheet.edit(sheet.sheetModel()->index(row, column));
        ASSERT_NE(sheet.cellEditor(), nullptr);
        sheet.cellEditor()->setText(text);
        QSignalSpy changed(&sheet, &ProcessSheet::sheetChanged);
        QTest::keyClick(sheet.cellEditor(), Qt::Key_Return);
        ASSERT_TRUE(changed.wait(1000) || changed.count() > 0);
    }
    const SheetOperation& op_numbered(const std::vector<SheetOperation>& ops, long long n) {
        for (const auto& op : ops) {
            if (op.op_num == n) {
                return op;
            }
        }
        throw std::runtime_error("no such operation");
    }

    ProcessSheet sheet;
};

TEST_F(ProcessSheetTest, LoadsReadsBackAndFillsInstalledCapacityOutsideTheHistory) {
    load(test::worked_example_model());
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_FALSE(sheet.canUndo());
    EXPECT_TRUE(sheet.refresh_installed_capacity());
    EXPECT_EQ(sheet.cellText(0, COL_INST_CAP), QStringLiteral("1,920"));
    EXPECT_EQ(sheet.cellText(1, COL_INST_CAP), QStringLiteral("1,440"));
    EXPECT_EQ(sheet.cellText(2, COL_INST_CAP), QStringLiteral("9,000"));
    EXPECT_FALSE(sheet.canUndo());
    EXPECT_FALSE(sheet.refresh_installed_capacity()); // nothing left to change
    EXPECT_TRUE(sheet.isColumnReadOnly(COL_INST_CAP));

    const auto ops = sheet.read_operations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(op_numbered(ops, 30).scrap_pct, 0.01); // the stored fraction, not 100 %
    EXPECT_EQ(op_numbered(ops, 10).uptime_pct, 0.9);
}

TEST_F(ProcessSheetTest, TypedCellsTakeTheirDisplayFormAndTheTypingRule) {
    load(test::worked_example_model());
    QSignalSpy editing(&sheet, &ProcessSheet::editingChanged);
    type_into(0, COL_UPTIME, QStringLiteral("0.5"));
    EXPECT_EQ(sheet.cellText(0, COL_UPTIME), QStringLiteral("0.50"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 10).uptime_pct, 0.5);
    ASSERT_GE(editing.count(), 2);
    EXPECT_TRUE(editing.first().first().toBool());
    EXPECT_FALSE(editing.last().first().toBool());
    EXPECT_FALSE(sheet.is_editing());

    type_into(1, COL_CYCLE_TIME, QStringLiteral("1,234.5"));
    EXPECT_EQ(sheet.cellText(1, COL_CYCLE_TIME), QString());
    EXPECT_EQ(op_numbered(sheet.read_operations(), 20).cycle_time_sec, 10.0);
    type_into(1, COL_SHIFTS, QStringLiteral("2.7"));
    EXPECT_EQ(sheet.cellText(1, COL_SHIFTS), QStringLiteral("2"));
    type_into(2, COL_SCRAP, QStringLiteral("95%"));
    EXPECT_EQ(sheet.cellText(2, COL_SCRAP), QStringLiteral("95.00"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 30).scrap_pct, 0.95);
    // Undo steps back through the user's own edits.
    sheet.undo();
    EXPECT_EQ(sheet.cellText(2, COL_SCRAP), QStringLiteral("1.00"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 30).scrap_pct, 0.01);
}

TEST_F(ProcessSheetTest, DeleteKeyEmptiesCells) {
    load(test::worked_example_model());
    sheet.selectCell(0, COL_UPTIME);
    QSignalSpy changed(&sheet, &ProcessSheet::sheetChanged);
    QTest::keyClick(&sheet, Qt::Key_Delete);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sheet.cellText(0, COL_UPTIME), QStringLiteral("0.00"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 10).uptime_pct, 0.0);

    sheet.selectCell(0, COL_EQUIP);
    QTest::keyClick(&sheet, Qt::Key_Delete);
    EXPECT_EQ(sheet.cellText(0, COL_EQUIP), QString());
    EXPECT_EQ(op_numbered(sheet.read_operations(), 10).equipment_available, 1.0);
    sheet.refresh_installed_capacity();
    EXPECT_EQ(sheet.cellText(0, COL_INST_CAP), QStringLiteral("960")); // one machine
}

TEST_F(ProcessSheetTest, RowsNumberedZero) {
    load(boost::json::parse(R"({"operations": [
        {"op_num": 20, "op_name": "B"}, {"op_num": 0, "op_name": ""},
        {"op_num": 0, "op_name": "First"}]})"));
    sheet.refresh_installed_capacity();
    EXPECT_EQ(sheet.cellText(1, COL_INST_CAP), QString());
    EXPECT_EQ(sheet.cellText(2, COL_INST_CAP), QStringLiteral("2,880"));
    const auto ops = sheet.read_operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].op_name, QStringLiteral("First"));
    // Reading sorts the operations, not the sheet.
    EXPECT_EQ(sheet.cellText(0, COL_OPERATION), QStringLiteral("B"));
}

TEST_F(ProcessSheetTest, BottleneckMarksTheFirstMatchingRowOnly) {
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10}, {"op_num": 20, "op_name": "a"}, {"op_num": 20, "op_name": "b"}]})"));
    sheet.highlight_bottleneck(20);
    EXPECT_EQ(sheet.bottleneck_row(), 1);
    const auto mark = sheet.sheetModel()->highlightAt(1, COL_CYCLE_TIME);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->background, QColor(Qt::red));
    EXPECT_EQ(mark->foreground, QColor(Qt::white));
    EXPECT_FALSE(sheet.sheetModel()->highlightAt(2, COL_CYCLE_TIME));
    sheet.highlight_bottleneck(std::nullopt);
    EXPECT_FALSE(sheet.sheetModel()->highlightAt(1, COL_CYCLE_TIME));
    sheet.highlight_bottleneck(99);
    EXPECT_FALSE(sheet.bottleneck_row());
}

TEST_F(ProcessSheetTest, AddRowNumbersByTens) {
    sheet.add_row();
    ASSERT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.cellText(0, COL_NUM), QStringLiteral("10"));
    EXPECT_EQ(sheet.cellText(0, COL_AVAIL_HRS), QStringLiteral("8.00"));
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10, "availability_hours_per_day": 7.5}, {"op_num": 35}]})"));
    sheet.add_row();
    EXPECT_EQ(sheet.cellText(2, COL_NUM), QStringLiteral("40"));
    EXPECT_EQ(sheet.cellText(2, COL_AVAIL_HRS), QStringLiteral("7.50"));
    EXPECT_EQ(sheet.cellText(2, COL_UPTIME), QStringLiteral("100.00"));
    // The new row has no name but takes part in the computation.
    EXPECT_EQ(sheet.read_operations().size(), 3u);
}

TEST_F(ProcessSheetTest, InsertAndDeleteKeepWhatLoadedCellsStoodFor) {
    load(test::worked_example_model());
    EXPECT_FALSE(sheet.insert_row_above()); // nothing selected
    sheet.selectCell(0, COL_CYCLE_TIME);
    ASSERT_TRUE(sheet.insert_row_above());
    ASSERT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.cellText(0, COL_NUM), QStringLiteral("9"));
    EXPECT_EQ(sheet.cellText(0, COL_OPERATION), QString());
    EXPECT_EQ(sheet.selectedWholeRows(), QList<int>{0});

    // Pack's loaded scrap of 1 % reads as 1 % wherever its row moves to.
    sheet.selectWholeRow(0);
    EXPECT_EQ(sheet.delete_rows(), ProcessSheet::DeleteResult::deleted);
    sheet.selectWholeRow(0);
    EXPECT_EQ(sheet.delete_rows(), ProcessSheet::DeleteResult::deleted);
    EXPECT_EQ(sheet.cellText(0, COL_OPERATION), QStringLiteral("Weld"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 30).scrap_pct, 0.01);
    sheet.selectCell(1, COL_NUM);
    ASSERT_TRUE(sheet.insert_row_above());
    EXPECT_EQ(sheet.cellText(1, COL_NUM), QStringLiteral("21"));
    EXPECT_EQ(sheet.cellText(1, COL_SCRAP), QStringLiteral("1.00"));
    EXPECT_EQ(op_numbered(sheet.read_operations(), 21).scrap_pct, 0.01);
}

TEST_F(ProcessSheetTest, DeleteRowsRemovesEveryTargetAtOnce) {
    EXPECT_EQ(sheet.delete_rows(), ProcessSheet::DeleteResult::empty_sheet);
    load(boost::json::parse(R"({"operations": [
        {"op_num": 10}, {"op_num": 20}, {"op_num": 30}, {"op_num": 40}]})"));
    sheet.clearSelection();
    sheet.setCurrentIndex(QModelIndex());
    EXPECT_EQ(sheet.delete_rows(), ProcessSheet::DeleteResult::no_target);
    sheet.selectionModel()->select(
        QItemSelection(sheet.sheetModel()->index(1, 0), sheet.sheetModel()->index(3, COL_REWORK)),
        QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(sheet.target_rows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(sheet.delete_rows(), ProcessSheet::DeleteResult::deleted);
    ASSERT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.cellText(0, COL_NUM), QStringLiteral("10"));
    EXPECT_EQ(sheet.selectedWholeRows(), QList<int>{0});
}

TEST_F(ProcessSheetTest, RowMenuSelectsTheRowUnderThePointer) {
    load(test::worked_example_model());
    const QRect cell = sheet.visualRect(sheet.sheetModel()->index(2, COL_EQUIP));
    sheet.open_row_menu(cell.center(), sheet.viewport()->mapToGlobal(cell.center()));
    EXPECT_EQ(sheet.selectedWholeRows(), QList<int>{2});
    EXPECT_TRUE(sheet.row_menu()->isVisible());
    EXPECT_EQ(sheet.insert_row_action()->text(), QStringLiteral("Insert Row Above"));
    EXPECT_EQ(sheet.delete_row_action()->text(), QStringLiteral("Delete Row"));
    sheet.row_menu()->hide();
}

TEST_F(ProcessSheetTest, OperationColumnFollowsTheNamesUntilTheUserSizesIt) {
    const int titleWidth = sheet.columnWidth(COL_OPERATION);
    EXPECT_LT(titleWidth, 400);
    load(boost::json::parse(
        R"({"operations": [{"op_num": 10, "op_name": "Deburring and final inspection"}]})"));
    const int fitted = sheet.columnWidth(COL_OPERATION);
    EXPECT_GT(fitted, titleWidth);
    EXPECT_LE(fitted, 400);
    load(test::worked_example_model());
    EXPECT_EQ(sheet.columnWidth(COL_OPERATION), titleWidth);
    sheet.setColumnWidth(COL_OPERATION, 250);
    load(boost::json::parse(R"({"operations": [{"op_num": 10, "op_name": "A"}]})"));
    EXPECT_EQ(sheet.columnWidth(COL_OPERATION), 250);
}

TEST_F(ProcessSheetTest, WidthsSetByTheUserSurviveReplacements) {
    sheet.setColumnWidth(COL_CYCLE_TIME, 177);
    load(test::worked_example_model());
    sheet.add_row();
    sheet.selectWholeRow(0);
    sheet.delete_rows();
    EXPECT_EQ(sheet.columnWidth(COL_CYCLE_TIME), 177);
    EXPECT_EQ(sheet.columnWidth(COL_NUM), 50);
    EXPECT_EQ(sheet.columnAlignment(COL_OPERATION) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(sheet.columnAlignment(COL_UPTIME) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

} // namespace
