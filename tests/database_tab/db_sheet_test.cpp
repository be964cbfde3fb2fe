/*
 * Checks the path of an operation through the sheet: a model's JSON becomes rows of thirteen
 * loosely typed cells, normalize_rows brings those cells in place to their display text, and the
 * rows are turned back into a model record for saving. Cells are addressed by column index, and
 * the same index picks the member name in COL_KEYS. Loaded rows may still hold numbers or nulls,
 * so shown_text is read only after normalising. Later tests cover the numbers proposed for added
 * rows, and the last one covers the text of the model count entry.
 */
#include "database_tab/db_sheet.h"
#include "database_tab/model_count.h"

#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"

#include "database_tab/blank_operation.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using boost::json::value;
using namespace zal::db;

// These indices must follow the order of COL_KEYS, because the percentage test uses one index for
// both the JSON member and the cell. If the keys were reordered, the tests would look at other
// columns.
constexpr std::size_t UPTIME = 10;
constexpr std::size_t SCRAP = 11;
constexpr std::size_t REWORK = 12;
constexpr std::size_t CYCLE = 5;
constexpr std::size_t SHIFTS = 7;

SheetRow text_row(std::initializer_list<const char*> texts) {
    SheetRow row;
    for (const char* t : texts) {
        row.emplace_back(boost::json::string(t));
    }
    // The fill value matters: without it the added cells would be JSON null, not empty text.
    row.resize(COLUMN_COUNT, boost::json::string());
    return row;
}

// Normalises one cell in a row that is otherwise empty text and returns what it then shows. The
// column decides the outcome, so the same text can give different results.
std::string normalized(std::size_t column, value cell) {
    SheetRows rows{SheetRow(COLUMN_COUNT, boost::json::string())};
    rows[0][column] = std::move(cell);
    normalize_rows(rows);
    return shown_text(rows[0][column]);
}

TEST(DbSheet, ColumnsAndDisplayClasses) {
    EXPECT_EQ(COL_KEYS.size(), 13u);
    EXPECT_EQ(display_class("op_num"), DisplayClass::whole);
    EXPECT_EQ(display_class("shifts_per_day"), DisplayClass::whole);
    EXPECT_EQ(display_class("op_name"), DisplayClass::text);
    for (auto key : PCT_COLS) {
        EXPECT_EQ(display_class(key), DisplayClass::percentage);
    }
    // Every key is in exactly one class, and the seven two-decimal keys are the rest.
    int dec2 = 0;
    for (auto key : COL_KEYS) {
        dec2 += display_class(key) == DisplayClass::two_decimals;
    }
    EXPECT_EQ(dec2, 7);
}

// Percentage columns end up between 0 and 100, and text that is no number becomes "0.00"; the
// other numeric columns turn such text into an empty cell. A comma is a decimal separator, so
// "2,5" is 2.50 but "1,234.5" is not a number. Whole columns cut toward zero, "-2.9" to "-2", and
// never show "-0". Operation names are left untouched, spaces and percent sign included.
TEST(DbSheet, NormalisationOfTypedTexts) {
    // The rounding cases depend on the binary value of the number: 2.675 is stored slightly below
    // the tie and gives 2.67, 12.345 slightly above it and gives 12.35, while 0.125 is an exact
    // tie and goes to the even digit, 0.12.
    const struct {
        std::size_t column;
        const char* typed;
        const char* shown;
    } cases[] = {
        {SCRAP, "95%", "95.00"},
        {SCRAP, "95,5", "95.50"},
        {SCRAP, " 12 % ", "12.00"},
        {UPTIME, "150", "100.00"},
        {UPTIME, "-5", "0.00"},
        {UPTIME, "", "0.00"},
        {UPTIME, "abc", "0.00"},
        {UPTIME, "0.5", "0.50"},
        {REWORK, "-0", "0.00"},
        {CYCLE, "abc", ""},
        {CYCLE, "2,5", "2.50"},
        {CYCLE, "1,234.5", ""},
        {CYCLE, "2.675", "2.67"},
        {CYCLE, "12.345", "12.35"},
        {CYCLE, "0.125", "0.12"},
        {CYCLE, "7%", "7.00"},
        {CYCLE, "", ""},
        {SHIFTS, "2.7", "2"},
        {SHIFTS, "-2.9", "-2"},
        {SHIFTS, "-0.5", "0"},
        {NUM_COLUMN, " 5 % ", "5"},
        {NUM_COLUMN, "1e3", "1000"},
        {NUM_COLUMN, "x", ""},
        {OPERATION_COLUMN, "  Weld, 2 % ", "  Weld, 2 % "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalized(c.column, boost::json::string(c.typed)), c.shown)
            << "column " << c.column << " typed '" << c.typed << "'";
    }
}

TEST(DbSheet, NormalisationKeepsLoadedValuesWhoseTextIsAlreadyTheDisplayText) {
    SheetRows rows{SheetRow(COLUMN_COUNT, boost::json::string())};
    rows[0][NUM_COLUMN] = 10;            // "10": kept as a number
    rows[0][OPERATION_COLUMN] = nullptr; // shows as empty text
    rows[0][2] = 1.0;                    // "1.0" is not "1.00": becomes text
    rows[0][3] = "8.00";                 // already display text
    rows[0][4] = 3;                      // "3" is not "3.00"
    rows[0][CYCLE] = 12.35;              // "12.35" is the display text: kept
    rows[0][SHIFTS] = 2.0;               // "2.0" is not "2"
    rows[0][8] = true;                   // never a number
    rows[0][UPTIME] = 95.0;              // "95.0" becomes "95.00"
    const auto changes = normalize_rows(rows);

    EXPECT_TRUE(rows[0][NUM_COLUMN].is_int64());
    EXPECT_TRUE(rows[0][CYCLE].is_double());
    EXPECT_EQ(rows[0][OPERATION_COLUMN], value(""));
    EXPECT_EQ(rows[0][2], value("1.00"));
    EXPECT_EQ(rows[0][3], value("8.00"));
    EXPECT_EQ(rows[0][4], value("3.00"));
    EXPECT_EQ(rows[0][SHIFTS], value("2"));
    EXPECT_EQ(rows[0][8], value(""));
    EXPECT_EQ(rows[0][UPTIME], value("95.00"));
    // Only the cells whose text changed are reported; a second pass changes nothing.
    std::vector<std::size_t> columns;
    columns.reserve(changes.size());
    for (const auto& ch : changes) {
        columns.push_back(ch.column);
    }
    // Columns 11 and 12 are listed although they were not set above: their empty text becomes
    // "0.00". Columns 6 and 9 are empty too, but are not percentages and stay as they are. Column
    // 1 counts as changed because its null was replaced by an empty string.
    EXPECT_EQ(columns, (std::vector<std::size_t>{1, 2, 4, 7, 8, 10, 11, 12}));
    EXPECT_TRUE(normalize_rows(rows).empty());
}

TEST(DbSheet, ShortRowsArePaddedWithEmptyCells) {
    SheetRows rows{SheetRow{value(10), value("Cut")}};
    normalize_rows(rows);
    // Ends the test if the padding failed, since the checks below index as far as column 10.
    ASSERT_EQ(rows[0].size(), COLUMN_COUNT);
    EXPECT_EQ(rows[0][CYCLE], value(""));
    EXPECT_EQ(rows[0][UPTIME], value("0.00"));
}

// A stored number up to 1 is a fraction and a larger one already a percentage: 1 shows as 100.00,
// but 1.5 as 1.50. Missing, null, empty or unreadable members take the column's default, 100 for
// uptime and 0 for the losses. This differs from text typed into the sheet, where an empty uptime
// becomes 0.00.
TEST(DbSheet, PercentagesShowWhatTheComputationUses) {
    const struct {
        const char* stored; // JSON of the member, or nullptr when missing
        std::size_t column;
        const char* shown;
    } cases[] = {
        {nullptr, UPTIME, "100.00"},   {nullptr, SCRAP, "0.00"},     {nullptr, REWORK, "0.00"},
        {"0.95", UPTIME, "95.00"},     {"95", UPTIME, "95.00"},      {"1", UPTIME, "100.00"},
        {"1.5", SCRAP, "1.50"},        {"\"90%\"", UPTIME, "90.00"}, {"\"\"", UPTIME, "100.00"},
        {"\"abc\"", UPTIME, "100.00"}, {"null", SCRAP, "0.00"},      {"150", UPTIME, "100.00"},
        {"-3", SCRAP, "0.00"},         {"0.1235", SCRAP, "12.35"},   {"\"0,05\"", REWORK, "5.00"},
    };
    for (const auto& c : cases) {
        // The number keeps the row from counting as blank; otherwise saving would drop it and
        // at(0) below would throw.
        boost::json::object op{{"op_num", 10}};
        if (c.stored) {
            op[COL_KEYS[c.column]] = zal::parse_json(c.stored);
        }
        SheetRows rows =
            _model_dict_to_sheet(boost::json::object{{"operations", boost::json::array{op}}});
        normalize_rows(rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(shown_text(rows[0][c.column]), c.shown)
            << COL_KEYS[c.column] << " stored " << (c.stored ? c.stored : "(missing)");
        // What is saved back computes exactly like what was stored.
        const auto saved = _sheet_to_model_dict(rows, "M");
        const auto& back = saved.at("operations").at(0).at(COL_KEYS[c.column]);
        const double def = percentage_default(COL_KEYS[c.column]);
        // A missing member has nothing to read with at(), so its expected value is the default
        // itself.
        const double before = c.stored ? zal::_pct01(op.at(COL_KEYS[c.column]), def) : def;
        // Compared with a tolerance because the trip through display text and back to a fraction
        // can alter the last digits, as 99.99 saved as 0.9998999999999999 shows.
        EXPECT_NEAR(zal::_pct01(back, def), before, 1e-12) << COL_KEYS[c.column];
    }
}

// Each entry of the array gives one row, even the 7 that is no object, so rows and entries stay
// aligned. Values are carried over with their JSON type, "30" as text and 20 as a number, and
// "extra" has no column to go to.
TEST(DbSheet, ModelToSheetTakesMembersInColumnOrder) {
    const auto model = zal::parse_json(R"({"operations": [
        {"rework_pct": 0.0, "op_name": "Weld", "op_num": 20, "extra": 1, "cycle_time_sec": "30"},
        7,
        {}
    ]})");
    const SheetRows rows = _model_dict_to_sheet(model);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][NUM_COLUMN], value(20));
    EXPECT_EQ(rows[0][OPERATION_COLUMN], value("Weld"));
    EXPECT_EQ(rows[0][CYCLE], value("30"));
    EXPECT_EQ(rows[0][2], value("")); // missing member: empty text
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), COLUMN_COUNT);
    }
    // An operations member that is not an array, or a model that is not an object, gives an empty
    // sheet instead of an exception.
    EXPECT_TRUE(_model_dict_to_sheet(zal::parse_json(R"({"operations": {}})")).empty());
    EXPECT_TRUE(_model_dict_to_sheet(zal::parse_json(R"([])")).empty());
}

// A row is dropped when Num and Operation are both blank, and also when it has fewer cells than
// columns, even if those two are filled: four rows go in and two operations come out. Percentages
// are saved as fractions, "5,5" as 0.055 and "abc" as 0.0, while other cells keep their value and
// type.
TEST(DbSheet, SheetToModelRecord) {
    SheetRows rows{
        text_row({"10", " Cut ", "1.00", "1.00", "1.00", "10.00", "8.00", "1", "0.00", "0.00",
                  "12.35", "99.99", "0.00"}),
        text_row({" ", "  "}), // blank Num and Operation: left out
        text_row({"", "Named only", "", "", "", "", "", "", "", "", "abc", "", "5,5"}),
        SheetRow{value("30"), value("short")}, // fewer than thirteen cells
    };
    // Replaces the text by a number to show that the type survives: the record has 10, not "10".
    rows[0][NUM_COLUMN] = 10;
    const auto model = _sheet_to_model_dict(rows, "Line 1");
    EXPECT_EQ(zal::write_json(model, "\n"), R"({
  "line_name": "Line 1",
  "operations": [
    {
      "op_num": 10,
      "op_name": " Cut ",
      "equipment_available": "1.00",
      "operators_per_equipment": "1.00",
      "pieces_per_cycle": "1.00",
      "cycle_time_sec": "10.00",
      "availability_hours_per_day": "8.00",
      "shifts_per_day": "1",
      "setups_per_day": "0.00",
      "minutes_per_setup": "0.00",
      "uptime_pct": 0.1235,
      "scrap_pct": 0.9998999999999999,
      "rework_pct": 0.0
    },
    {
      "op_num": "",
      "op_name": "Named only",
      "equipment_available": "",
      "operators_per_equipment": "",
      "pieces_per_cycle": "",
      "cycle_time_sec": "",
      "availability_hours_per_day": "",
      "shifts_per_day": "",
      "setups_per_day": "",
      "minutes_per_setup": "",
      "uptime_pct": 0.0,
      "scrap_pct": 0.0,
      "rework_pct": 0.055
    }
  ]
})");
    EXPECT_EQ(zal::write_json(_sheet_to_model_dict({}, "E"), "\n"),
              "{\n  \"line_name\": \"E\",\n  \"operations\": []\n}");
}

TEST(DbSheet, NewModelRowsAsStored) {
    SheetRows rows = new_model_rows(3);
    normalize_rows(rows);
    const auto model = _sheet_to_model_dict(rows, "New");
    const auto& ops = model.at("operations").as_array();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2].at("op_num"), value(30));
    // Comparing the written text also pins the order of the members and the form of each value.
    EXPECT_EQ(zal::write_json(ops[0], "\n"), zal::test::BLANK_OPERATION_JSON);
}

TEST(DbSheet, NumberForAddRow) {
    const auto nums = [](std::initializer_list<value> cells) {
        SheetRows rows;
        for (const auto& c : cells) {
            SheetRow row(COLUMN_COUNT, boost::json::string());
            row[NUM_COLUMN] = c;
            rows.push_back(row);
        }
        return next_op_num(rows);
    };
    // The proposal is the highest number plus 10, not the last one plus 10: " 2,9 " counts as 2,
    // so 10 still leads to 20. Blank cells are skipped, but one unreadable number, or no number at
    // all, leaves the new cell empty.
    EXPECT_EQ(nums({value(10), value("20"), value("35")}), value(45));
    EXPECT_EQ(nums({value(10), value(""), value(" 2,9 ")}), value(20));
    EXPECT_EQ(nums({value(10), value("x")}), value(""));
    EXPECT_EQ(nums({}), value(""));
    EXPECT_EQ(nums({value("")}), value(""));
}

// The new number is one below that of the row at the position, but at least 1. If that does not
// exceed the number above, or the row's own number is unreadable, it is one more than the number
// above: 30 and 31 give 31, and 10 and "abc" give 11.
TEST(DbSheet, ContextualRowAbove) {
    const auto rows_with = [](std::initializer_list<const char*> nums) {
        SheetRows rows;
        for (const char* n : nums) {
            rows.push_back(text_row({n, "Op", "2.00", "3.00", "1.00", "10.00", "8.00", "2", "1.00",
                                     "5.00", "90.00", "1.00", "2.00"}));
        }
        return rows;
    };
    const struct {
        std::initializer_list<const char*> nums;
        std::ptrdiff_t position;
        const char* expected;
    } cases[] = {
        {{"10", "20"}, 0, "9"},  {{"1", "20"}, 0, "1"},  {{"", "20"}, 0, ""},
        {{"30", "31"}, 1, "31"}, {{"x", "20"}, 1, "19"}, {{"10", "abc"}, 1, "11"},
        {{"10", "-4"}, 1, "11"}, {{"-4"}, 0, "1"},
    };
    for (const auto& c : cases) {
        const SheetRows rows = rows_with(c.nums);
        const SheetRow row = _build_contextual_row_above(rows, c.position);
        EXPECT_EQ(row[NUM_COLUMN], value(c.expected)) << "position " << c.position;
        EXPECT_EQ(row[OPERATION_COLUMN], value(""));
        // The measures are copied from the row at the position, not from the one before it.
        for (std::size_t col = FIRST_MEASURE_COLUMN; col < COLUMN_COUNT; ++col) {
            EXPECT_EQ(row[col], rows[static_cast<std::size_t>(c.position)][col]);
        }
    }
    // An empty sheet or a position past the end gives a row of empty cells.
    EXPECT_EQ(_build_contextual_row_above({}, 0), SheetRow(COLUMN_COUNT, value("")));
    EXPECT_EQ(_build_contextual_row_above(rows_with({"10"}), 3), SheetRow(COLUMN_COUNT, value("")));
}

} // namespace

namespace {

// Leaving the field limits the count to 1 to 5000, and no value means that the text stays as
// typed. Reading for save applies no limits, so "9000" is still 9000 and "-4" still -4; unreadable
// text reads as 0.
TEST(ModelCount, EntryRules) {
    using namespace zal::db;
    const struct {
        const char* text;
        std::optional<std::string> after_focus_out;
        long long read_for_save;
    } cases[] = {
        {"0", "1", 0},          {"9000", "5000", 9000},
        {"3", std::nullopt, 3}, {" 3 ", std::nullopt, 3},
        {"2,9", "2", 2},        {"abc", std::nullopt, 0},
        {"", std::nullopt, 0},  {"-4", "1", -4},
        {"1e3", "1000", 1000},  {"007", "7", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamped_count_text(c.text), c.after_focus_out) << c.text;
        EXPECT_EQ(read_model_count(c.text, 0), c.read_for_save) << c.text;
    }
    // The buttons stop at 1 and 5000. Unreadable text counts as 1, so minus gives 1 and plus gives
    // 2.
    EXPECT_EQ(count_after_minus("1"), 1);
    EXPECT_EQ(count_after_minus("2"), 1);
    EXPECT_EQ(count_after_minus("x"), 1);
    EXPECT_EQ(count_after_plus("5000"), 5000);
    EXPECT_EQ(count_after_plus("4999"), 5000);
    EXPECT_EQ(count_after_plus("x"), 2);
}

} // namespace
