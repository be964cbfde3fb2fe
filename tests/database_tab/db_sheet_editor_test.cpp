/*
 * Exercises the editor that shows a model's operations in a SheetGrid and turns the sheet back
 * into a model. show_model() fills the grid, an edit enters through the sheet model as an undo
 * step, normalize() rewrites the typed text into its display form, and to_model_dict() reads the
 * result back. An untouched number can keep its JSON type on the way, while a changed cell is
 * stored as its text.
 */
#include "database_tab/db_sheet_editor.h"

#include "engine/workbook.h"
#include "widgets/grid/sheet_grid.h"

#include <QUndoStack>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

using boost::json::value;
using zal::DbSheetEditor;
using zal::SheetGrid;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The rows mix JSON numbers, numeric strings and missing keys, and the tests tell apart how these
// are shown and stored.
const char* model_json = R"({"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 12.35,
     "shifts_per_day": 2, "uptime_pct": 0.9, "scrap_pct": 0.02},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": "30", "shifts_per_day": "1"},
    {"op_num": 30, "op_name": "Paint"},
    {"op_num": 40, "op_name": "Pack"},
    {"op_num": 50, "op_name": "Ship"}
]})";

class DbSheetEditorTest : public ::testing::Test {
protected:
    // Declared before editor_, which takes the raw pointer: members are built in this order and
    // destroyed in reverse.
    std::unique_ptr<SheetGrid> grid_ = std::make_unique<SheetGrid>();
    DbSheetEditor editor_{grid_.get()};

    void SetUp() override { editor_.show_model(zal::parse_json(model_json)); }

    // What a user's edit does: one undo step through the model, then the tab's pass.
    void type(int row, int column, const char* text) {
        grid_->sheet_model()->apply_user_changes({{row, column, s(text)}}, s("Edit"));
        editor_.normalize();
    }
};

TEST_F(DbSheetEditorTest, LoadedModelShowsDisplayTextsWithoutUndoHistory) {
    EXPECT_EQ(grid_->row_count(), 5);
    EXPECT_EQ(grid_->column_count(), 13);
    // Fractions show as percentages: 0.9 gives "90.00" and 0.02 gives "2.00". Shifts stay a whole
    // "2", while the equipment count 2 becomes "2.00".
    EXPECT_EQ(grid_->rows()[0],
              (QStringList{s("10"), s("Cut"), s("2.00"), s(""), s(""), s("12.35"), s(""), s("2"),
                           s(""), s(""), s("90.00"), s("2.00"), s("0.00")}));
    EXPECT_EQ(grid_->cell_text(1, 10), s("100.00"));
    EXPECT_FALSE(grid_->can_undo());
    const auto model = editor_.to_model_dict("M");
    const auto& op = model.at("operations").at(0);
    EXPECT_TRUE(op.at("op_num").is_int64());
    EXPECT_TRUE(op.at("cycle_time_sec").is_double());
    EXPECT_EQ(op.at("equipment_available"), value("2.00"));
    EXPECT_EQ(model.at("operations").at(1).at("shifts_per_day"), value("1"));
}

TEST_F(DbSheetEditorTest, NormalisationKeepsUndoAndJoinsTheEdit) {
    type(0, 11, "95%");
    EXPECT_EQ(grid_->cell_text(0, 11), s("95.00"));
    type(1, 5, "2,5");
    EXPECT_EQ(grid_->cell_text(1, 5), s("2.50"));
    ASSERT_TRUE(grid_->can_undo());
    // One undo goes from "2.50" straight to "30.00" without stopping at the typed "2,5", because
    // the normalised text belongs to the same undo step as the edit.
    grid_->undo();
    EXPECT_EQ(grid_->cell_text(1, 5), s("30.00"));
    EXPECT_EQ(grid_->cell_text(0, 11), s("95.00"));
    grid_->undo();
    EXPECT_EQ(grid_->cell_text(0, 11), s("2.00"));
    // Values follow the texts that undo put back.
    EXPECT_EQ(editor_.to_model_dict("M").at("operations").at(1).at("cycle_time_sec"),
              value("30.00"));
}

TEST_F(DbSheetEditorTest, EditedCellIsStoredAsItsText) {
    // Retyping the same text leaves the integer in place. "11.9" below is cut to "11", not rounded
    // to 12, and stored as text.
    type(0, 0, "10");
    EXPECT_TRUE(editor_.to_model_dict("M").at("operations").at(0).at("op_num").is_int64());
    type(0, 0, "11.9");
    EXPECT_EQ(editor_.to_model_dict("M").at("operations").at(0).at("op_num"), value("11"));
    type(2, 1, "");
    // With name and Num both blank the row is not stored, which leaves four of the five
    // operations.
    type(2, 0, " ");
    EXPECT_EQ(editor_.to_model_dict("M").at("operations").as_array().size(), 4u);
}

TEST_F(DbSheetEditorTest, LayoutComesBackAfterTheNextEdit) {
    grid_->setColumnWidth(5, 400);
    // Editing the name also takes column 5 from 400 back to 150, because normalize() restores the
    // layout as well.
    type(0, 1, "Cut and deburr the long side of the profile");
    EXPECT_EQ(grid_->columnWidth(5), 150);
    EXPECT_EQ(grid_->header_height(), 56);
    EXPECT_GT(grid_->columnWidth(1), 150); // fitted to the long name
    EXPECT_TRUE(grid_->column_alignment(1) & Qt::AlignLeft);
    EXPECT_TRUE(grid_->column_alignment(5) & Qt::AlignHCenter);
}

TEST_F(DbSheetEditorTest, RowCommands) {
    // Add: largest Num + 10, selected by its Num cell.
    EXPECT_EQ(editor_.add_default_row(), 5);
    EXPECT_EQ(grid_->cell_text(5, 0), s("60"));
    EXPECT_EQ(grid_->rows()[5].mid(2),
              (QStringList{s("1.00"), s("1.00"), s("1.00"), s("10.00"), s("8.00"), s("1"),
                           s("0.00"), s("0.00"), s("100.00"), s("0.00"), s("0.00")}));
    EXPECT_EQ(grid_->current_cell(), (zal::CellRef{5, 0}));

    // Insert above the first row: 9, copying that row's measures, selected as a whole row.
    EXPECT_EQ(editor_.insert_row_above(0), 0);
    EXPECT_EQ(grid_->cell_text(0, 0), s("9"));
    EXPECT_EQ(grid_->cell_text(0, 1), s(""));
    EXPECT_EQ(grid_->cell_text(0, 10), s("90.00"));
    EXPECT_EQ(grid_->selected_whole_rows(), QList<int>{0});
    EXPECT_EQ(editor_.target_rows(), std::vector<int>{0});
    // The inserted row has no loaded value behind it, so its Num 9 is stored as text, unlike the
    // loaded 10.
    EXPECT_TRUE(editor_.to_model_dict("M").at("operations").at(0).at("op_num").is_string());

    // Deleting rows 2 and 4 of seven leaves five and selects row 2.
    EXPECT_EQ(editor_.delete_rows({2, 4}), 2);
    EXPECT_EQ(grid_->row_count(), 5);
    EXPECT_EQ(grid_->cell_text(2, 1), s("Paint"));
    EXPECT_EQ(grid_->cell_text(3, 1), s("Ship"));
    EXPECT_EQ(grid_->selected_whole_rows(), QList<int>{2});

    // Deleting the last rows selects the new last row; deleting everything selects nothing.
    EXPECT_EQ(editor_.delete_rows({3, 4}), 2);
    EXPECT_EQ(editor_.delete_rows({0, 1, 2}), std::nullopt);
    EXPECT_EQ(grid_->row_count(), 0);
}

TEST_F(DbSheetEditorTest, UnreadableNumGivesAddRowAnEmptyNum) {
    type(1, 0, "x");
    EXPECT_EQ(grid_->cell_text(1, 0), s(""));
    // An emptied Num no longer counts, so the largest is still 50.
    editor_.add_default_row();
    EXPECT_EQ(grid_->cell_text(5, 0), s("60"));
}

TEST_F(DbSheetEditorTest, EmptyModelIsTheBlankTemplate) {
    editor_.show_model(zal::parse_json(R"({"operations": []})"));
    EXPECT_EQ(grid_->row_count(), 0);
    EXPECT_TRUE(editor_.target_rows().empty());
    EXPECT_EQ(editor_.delete_rows({0}), std::nullopt);
    // With no Num to count from, the new row's Num stays empty.
    EXPECT_EQ(editor_.add_default_row(), 0);
    EXPECT_EQ(grid_->cell_text(0, 0), s(""));
}

} // namespace
