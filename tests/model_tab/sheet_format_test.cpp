/*
 * Checks the text rules of the sheet's cells: how typed text becomes a column's display form, how
 * numbers are rounded and grouped, and which class a column belongs to. The class decides the
 * form: whole numbers are cut, two-decimal columns are rounded, and percentages are also held
 * between 0 and 100. Most checks run from tables, so a new case is usually one more line.
 */
#include "model_tab/logic/sheet_format.h"

#include <gtest/gtest.h>

namespace {

using namespace zal;

// One typed text with the results of both functions. They part only where a percent column gets
// empty or unreadable text: plain formatting gives an empty cell, normalizing after an edit gives
// 0.00.
struct CellCase {
    int col;
    const char* typed;
    const char* formatted;  // _format_cell_by_col
    const char* normalized; // after an edit
};

TEST(SheetFormat, CellsTakeTheirColumnsDisplayForm) {
    // Whole-number columns cut toward zero, so 12.7 gives 12 and -3.9 gives -3. A single comma is
    // a decimal mark and a trailing percent sign is dropped. Text columns pass through untouched,
    // spaces included.
    const CellCase cases[] = {
        {COL_NUM, "12.7", "12", "12"},
        {COL_NUM, "-3.9", "-3", "-3"},
        {COL_NUM, " 40 ", "40", "40"},
        {COL_NUM, "5%", "5", "5"},
        {COL_NUM, "1,5", "1", "1"},
        {COL_NUM, "abc", "", ""},
        {COL_NUM, "", "", ""},
        {COL_SHIFTS, "2.7", "2", "2"},
        {COL_EQUIP, "3", "3.00", "3.00"},
        {COL_EQUIP, "1,5", "1.50", "1.50"},
        {COL_EQUIP, "1,234.5", "", ""},
        {COL_EQUIP, "abc", "", ""},
        {COL_EQUIP, "", "", ""},
        {COL_CYCLE_TIME, "0.125", "0.12", "0.12"}, // an exact half goes to the even digit
        {COL_CYCLE_TIME, "0.375", "0.38", "0.38"},
        {COL_CYCLE_TIME, "2.675", "2.67", "2.67"}, // stored just below the half
        {COL_MIN_PER_SETUP, "50%", "50.00", "50.00"},
        {COL_AVAIL_HRS, "1e1", "10.00", "10.00"},
        {COL_UPTIME, "150", "100.00", "100.00"},
        {COL_UPTIME, "-5", "0.00", "0.00"},
        {COL_UPTIME, "-0", "0.00", "0.00"}, // no "-0.00"
        {COL_UPTIME, "90%", "90.00", "90.00"},
        {COL_UPTIME, "95 %", "95.00", "95.00"},
        {COL_SCRAP, "0.9", "0.90", "0.90"},
        {COL_SCRAP, "95,5", "95.50", "95.50"},
        {COL_REWORK, "", "", "0.00"},
        {COL_REWORK, "abc", "", "0.00"},
        {COL_OPERATION, " Cut ", " Cut ", " Cut "},
        {COL_INST_CAP, "2,880", "2,880", "2,880"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // The column and the typed text are printed on failure, since the loop would otherwise not
        // show which case broke.
        EXPECT_EQ(_format_cell_by_col(c.col, typed), QString::fromUtf8(c.formatted))
            << "column " << c.col << " text '" << c.typed << "'";
        EXPECT_EQ(normalized_cell(c.col, typed), QString::fromUtf8(c.normalized))
            << "column " << c.col << " text '" << c.typed << "'";
    }
}

TEST(SheetFormat, GroupedNumbersRoundHalfToEven) {
    // Exact halves go to the even neighbour: 1234.5 becomes 1,234 while 1235.5 becomes 1,236, and
    // 0.5 becomes 0. The sign stays outside the grouping.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2880.0, 0, "2,880"},
        {1286.604, 0, "1,287"},
        {160.8255, 0, "161"},
        {1234567.891, 2, "1,234,567.89"},
        {999.0, 0, "999"},
        {1000.0, 0, "1,000"},
        {1234.5, 0, "1,234"},
        {1235.5, 0, "1,236"},
        {-1234567.0, 0, "-1,234,567"},
        {0.5, 0, "0"},
        {20.103206, 4, "20.1032"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_grouped(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value;
    }
    // format_fixed() puts in no thousands separators, unlike format_grouped().
    EXPECT_EQ(format_fixed(1234.5, 2), QStringLiteral("1234.50"));
}

TEST(SheetFormat, ColumnsAndTheirClasses) {
    ASSERT_EQ(sheet_column_titles().size(), SHEET_COLUMN_COUNT);
    EXPECT_EQ(sheet_column_titles().at(COL_CYCLE_TIME), QStringLiteral("Cycle Time\n(sec/pc)"));
    EXPECT_EQ(sheet_column_titles().at(COL_REWORK), QStringLiteral("Rework %"));
    for (int col = 0; col < SHEET_COLUMN_COUNT; ++col) {
        // Adding up the three answers catches both a column that has no class and one claimed by
        // two. The name and the installed capacity are the only columns that belong to none.
        const int classes = int(is_int_col(col)) + int(is_dec2_col(col)) + int(is_pct_col(col));
        const bool textual = col == COL_OPERATION || col == COL_INST_CAP;
        EXPECT_EQ(classes, textual ? 0 : 1) << "column " << col;
    }
}

} // namespace
