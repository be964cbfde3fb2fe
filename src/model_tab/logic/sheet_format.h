#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The process conditions sheet of the model tab: its columns and the display form of each
// column's cells. Cells hold text; percent cells show 0-100, the file holds fractions.

namespace zal {

enum SheetColumn : int {
    COL_NUM = 0,
    COL_OPERATION = 1,
    COL_EQUIP = 2,
    COL_OPS_PER_EQUIP = 3,
    COL_PIECES_PER_CYCLE = 4,
    COL_CYCLE_TIME = 5,
    COL_AVAIL_HRS = 6,
    COL_SHIFTS = 7,
    COL_INST_CAP = 8,
    COL_SETUPS_PER_DAY = 9,
    COL_MIN_PER_SETUP = 10,
    COL_UPTIME = 11,
    COL_SCRAP = 12,
    COL_REWORK = 13,
};

inline constexpr int SHEET_COLUMN_COUNT = 14;

// Titles with their line breaks, in column order.
const QStringList& sheet_column_titles();

// Widths applied once, while the sheet is still empty.
inline constexpr std::array<int, SHEET_COLUMN_COUNT> SHEET_INITIAL_WIDTHS = {
    50, 400, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};

inline constexpr std::array<int, 2> INT_COLS = {COL_NUM, COL_SHIFTS};
inline constexpr std::array<int, 7> DEC2_COLS = {
    COL_EQUIP,     COL_OPS_PER_EQUIP,  COL_PIECES_PER_CYCLE, COL_CYCLE_TIME,
    COL_AVAIL_HRS, COL_SETUPS_PER_DAY, COL_MIN_PER_SETUP};
inline constexpr std::array<int, 3> PCT_COLS_UI = {COL_UPTIME, COL_SCRAP, COL_REWORK};

bool is_int_col(int col);
bool is_dec2_col(int col);
bool is_pct_col(int col);
// 0, 1, 2 for Uptime, Scrap, Rework; -1 for any other column.
int pct_index(int col);

// The report texts of numbers as QString: `decimals` decimals rounded half to even on the
// exact binary value, "." as the decimal point whatever the locale; format_grouped also puts
// "," between thousands (2880 -> "2,880").
QString format_fixed(double x, int decimals);
QString format_grouped(double x, int decimals);

// A cell's display form by its column: whole numbers truncated toward zero, two decimals,
// or a percentage clamped to 0-100. Unreadable or empty text gives an empty cell; the
// Operation and Installed Capacity cells are left as they are.
QString _format_cell_by_col(int col, const QString& text);

// The form a cell takes when the sheet is normalised after an edit: like
// _format_cell_by_col, except that an empty or unreadable percent cell becomes "0.00".
QString normalized_cell(int col, const QString& text);

} // namespace zal
