#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The DATABASE sheet without widgets: its columns, the display form of every cell, and the
// conversion between a model record and the sheet's rows.
//
// A cell holds a JSON value: what was loaded from the file (a number stays a number) or the
// text the user typed. The grid shows its text form. Normalisation replaces a cell by its
// display text only when the two texts differ, so a loaded value whose text already is its
// display text (an integer Num such as 10) keeps its JSON type when the sheet is saved.

namespace zal::db {

inline constexpr std::size_t COLUMN_COUNT = 13;
inline constexpr std::size_t NUM_COLUMN = 0;
inline constexpr std::size_t OPERATION_COLUMN = 1;
inline constexpr std::size_t FIRST_MEASURE_COLUMN = 2;
inline constexpr int HEADER_HEIGHT = 56;

inline constexpr std::array<std::string_view, COLUMN_COUNT> COL_KEYS{
    "op_num",
    "op_name",
    "equipment_available",
    "operators_per_equipment",
    "pieces_per_cycle",
    "cycle_time_sec",
    "availability_hours_per_day",
    "shifts_per_day",
    "setups_per_day",
    "minutes_per_setup",
    "uptime_pct",
    "scrap_pct",
    "rework_pct",
};

inline constexpr std::array<std::string_view, COLUMN_COUNT> COL_TITLES{
    "Num",
    "Operation",
    "Equipment\nAvailable",
    "Operators/\nEquipment",
    "Pieces per\nCycle",
    "Cycle Time\n(sec/pc)",
    "Availability",
    "Shifts per\nDay",
    "Setups per\nDay",
    "Minutes per\nSetup",
    "Uptime %",
    "Scrap %",
    "Rework %",
};

inline constexpr std::array<int, COLUMN_COUNT> COL_WIDTHS{50,  300, 130, 130, 130, 150, 130,
                                                          130, 140, 140, 120, 120, 120};

inline constexpr std::array<std::string_view, 2> INT_COL_KEYS{"op_num", "shifts_per_day"};
inline constexpr std::array<std::string_view, 3> PCT_COLS{"scrap_pct", "rework_pct", "uptime_pct"};
inline constexpr std::array<std::string_view, 7> DEC2_COL_KEYS{
    "equipment_available",        "operators_per_equipment", "pieces_per_cycle",  "cycle_time_sec",
    "availability_hours_per_day", "setups_per_day",          "minutes_per_setup",
};

enum class DisplayClass { whole, two_decimals, percentage, text };

DisplayClass display_class(std::string_view key);
DisplayClass display_class(std::size_t column);

// The fraction the computation uses for a missing or unreadable percentage member.
double percentage_default(std::string_view key);

using Cell = boost::json::value;
using SheetRow = std::vector<Cell>;
using SheetRows = std::vector<SheetRow>;
// For each row, the stored operation it was loaded from (its index in the stored list), or
// none for a row added since.
using RowOrigins = std::vector<std::optional<std::size_t>>;

// Text a cell shows: a number's decimal text, a string as is, nothing for other JSON values.
std::optional<std::string> cell_text(const Cell& cell);
std::string shown_text(const Cell& cell);

// Display forms of one text; empty text for what cannot be read.
std::string format_whole(std::string_view text);        // 2.7 -> "2"
std::string format_two_decimals(std::string_view text); // 2,5 -> "2.50"; ties to even
std::string format_percentage(std::string_view text);   // 95% -> "95.00", 150 -> "100.00"
std::string format_display(std::size_t column, const Cell& cell);

// A percentage cell read as a number for normalisation: empty or unreadable is 0, clamped 0..100.
double percentage_cell_value(std::string_view text);

struct CellChange {
    std::size_t row = 0;
    std::size_t column = 0;
    std::string text;
};

// Puts one cell into its display form; the new text when it changed.
std::optional<std::string> normalize_cell(Cell& cell, std::size_t column);

// Puts every cell into its display form (rows are padded to thirteen cells); an empty or
// unreadable percentage becomes "0.00". Returns the cells whose text changed, row by row.
std::vector<CellChange> normalize_rows(SheetRows& rows);

// The rows of a model record, before normalisation. Percentages are read as the computation
// reads them (fractions, or numbers above 1 as percentages, with the member's default when
// missing) and shown 0..100, so that showing and saving a model never changes its results.
SheetRows _model_dict_to_sheet(const boost::json::value& model);

// {"line_name": name, "operations": [...]}: rows whose Num and Operation are both blank are
// left out; percentage texts are stored as fractions, every other cell as it is.
boost::json::object _sheet_to_model_dict(const SheetRows& rows, std::string_view name);

// Num of a cell as a whole number: trimmed, comma as decimal point, truncated.
std::optional<long long> parse_op_num(const Cell& cell);

// The operation row that new models and Add Row start from.
SheetRow default_operation_row(Cell op_num);
// Rows of a new model: Num 10, 20, ... count * 10.
SheetRows new_model_rows(long long count);
// Num for Add Row: the largest Num plus 10; empty text when there is none or one is unreadable.
Cell next_op_num(const SheetRows& rows);
// The row Insert Row Above puts at `position`: a copy of that row with an empty Operation and
// a Num that fits between its neighbours (stored as text).
SheetRow _build_contextual_row_above(const SheetRows& rows, std::ptrdiff_t position);

} // namespace zal::db
