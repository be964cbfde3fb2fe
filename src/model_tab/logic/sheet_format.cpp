/*
 * Gives the sheet its column titles and turns typed text into the display form of its column.
 * _format_cell_by_col picks the rule by column group, and cell_number does the cleaning and
 * parsing for all numeric groups. normalized_cell applies the same rules and adds a fallback for
 * percent cells.
 */
#include "model_tab/logic/sheet_format.h"

#include "engine/coerce.h"
#include "reports/text_format.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zal {

const QStringList& sheet_column_titles() {
    // Built on the first call and kept, so the returned reference stays valid. The order must
    // match SheetColumn.
    static const QStringList TITLES = {
        QStringLiteral("Num"),
        QStringLiteral("Operation"),
        QStringLiteral("Equipment\nAvailable"),
        QStringLiteral("Operators/\nEquipment"),
        QStringLiteral("Pieces per\nCycle"),
        QStringLiteral("Cycle Time\n(sec/pc)"),
        QStringLiteral("Availability\n(h/day)"),
        QStringLiteral("Shifts per\nDay"),
        QStringLiteral("Installed\nCapacity"),
        QStringLiteral("Setups per\nDay"),
        QStringLiteral("Minutes per\nSetup"),
        QStringLiteral("Uptime %"),
        QStringLiteral("Scrap %"),
        QStringLiteral("Rework %"),
    };
    return TITLES;
}

bool is_int_col(int col) {
    return std::find(INT_COLS.begin(), INT_COLS.end(), col) != INT_COLS.end();
}

bool is_dec2_col(int col) {
    return std::find(DEC2_COLS.begin(), DEC2_COLS.end(), col) != DEC2_COLS.end();
}

bool is_pct_col(int col) {
    return pct_index(col) >= 0;
}

// RowOrigin::pct and the percent loop in row_from_record use the same order, so a change here has
// to be made there too.
int pct_index(int col) {
    switch (col) {
    case COL_UPTIME:
        return 0;
    case COL_SCRAP:
        return 1;
    case COL_REWORK:
        return 2;
    default:
        return -1;
    }
}

QString format_fixed(double x, int decimals) {
    return QString::fromStdString(reports::format_fixed(x, decimals));
}

QString format_grouped(double x, int decimals) {
    return QString::fromStdString(reports::format_grouped(x, decimals));
}

namespace {

// The cell's number after the cleaning every numeric column applies: blanks trimmed, a
// comma read as the decimal point; `percentRule` says what a "%" sign does.
enum class PercentSign { remove_all, drop_trailing };

// For "5%0", remove_all leaves "50", while drop_trailing leaves the text as it is because the sign
// is not at the end.
std::optional<double> cell_number(const QString& text, PercentSign rule) {
    std::string s = normalize_number_text(text.toStdString());
    if (rule == PercentSign::remove_all) {
        s.erase(std::remove(s.begin(), s.end(), '%'), s.end());
    } else if (!s.empty() && s.back() == '%') {
        s.pop_back();
    }
    // Trimmed once more because removing the sign can leave a blank: "50 %" becomes "50 " first.
    return parse_number(trim(s));
}

QString format_percent(const QString& text) {
    // The number counts as a percentage as typed: "0.5" shows as "0.50", half a percent, and "150"
    // as "100.00".
    const auto v = cell_number(text, PercentSign::drop_trailing);
    if (!v) {
        return {};
    }
    // Adding 0 turns a typed "-0" into 0, so it never shows as "-0.00".
    return format_fixed(std::clamp(*v, 0.0, 100.0) + 0.0, 2);
}

} // namespace

QString _format_cell_by_col(int col, const QString& text) {
    if (is_int_col(col)) {
        const auto v = cell_number(text, PercentSign::remove_all);
        // Truncation drops the decimals on both sides of zero: "7.9" gives "7" and "-7.9" gives
        // "-7".
        return v ? QString::number(truncate_to_integer(*v)) : QString();
    }
    if (is_dec2_col(col)) {
        const auto v = cell_number(text, PercentSign::remove_all);
        // No range applies here, so "-3" shows as "-3.00"; to_input raises negative setup figures
        // to 0 for the calculation.
        return v ? format_fixed(*v, 2) : QString();
    }
    if (is_pct_col(col)) {
        return format_percent(text);
    }
    return text;
}

QString normalized_cell(int col, const QString& text) {
    if (is_pct_col(col)) {
        const QString shown = format_percent(text);
        // This goes for Uptime too: a cleared cell becomes 0 % here, although _op_from_row passes
        // 1.0 as the default for that column.
        return shown.isEmpty() ? QStringLiteral("0.00") : shown;
    }
    return _format_cell_by_col(col, text);
}

} // namespace zal
