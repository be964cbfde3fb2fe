/*
 * Converts operations between JSON records and rows of thirteen cells, and brings cell text into a
 * fixed display form per column. _model_dict_to_sheet makes the rows, normalize_rows rewrites the
 * cells whose text is not yet in display form, and _sheet_to_model_dict turns rows back into a
 * record. Percentages are fractions in the record and 0 to 100 in the sheet, so both conversions
 * scale them by 100. The remaining functions make new rows and choose their Num.
 */
#include "database_tab/db_sheet.h"

#include "engine/coerce.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zal::db {

namespace {

bool contains(const auto& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Trim, then a comma is a decimal point.
std::string clean(std::string_view text) {
    return normalize_number_text(text);
}

std::string without_percent_signs(std::string s) {
    std::erase(s, '%');
    return s;
}

// One trailing "%" dropped, then trimmed again.
std::string_view drop_trailing_percent(std::string_view s) {
    if (!s.empty() && s.back() == '%') {
        s.remove_suffix(1);
    }
    return trim(s);
}

std::string two_decimals(double v) {
    // The largest double has 309 digits before the point, so with sign, decimals and terminator
    // the text still fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

double clamp_percent(double v) {
    // The negated test also sends a NaN to 0; with v <= 0.0 it would fail both comparisons and be
    // returned as it is.
    if (!(v > 0.0)) {
        return 0.0; // negatives and -0.0 show as 0.00
    }
    return v > 100.0 ? 100.0 : v;
}

} // namespace

DisplayClass display_class(std::string_view key) {
    if (contains(INT_COL_KEYS, key)) {
        return DisplayClass::whole;
    }
    if (contains(PCT_COLS, key)) {
        return DisplayClass::percentage;
    }
    if (contains(DEC2_COL_KEYS, key)) {
        return DisplayClass::two_decimals;
    }
    return DisplayClass::text;
}

DisplayClass display_class(std::size_t column) {
    return column < COLUMN_COUNT ? display_class(COL_KEYS[column]) : DisplayClass::text;
}

double percentage_default(std::string_view key) {
    return key == "uptime_pct" ? 1.0 : 0.0;
}

std::optional<std::string> cell_text(const Cell& cell) {
    return text_form(cell);
}

std::string shown_text(const Cell& cell) {
    return text_form(cell).value_or(std::string());
}

std::string format_whole(std::string_view text) {
    // Percent signs go before parsing, and the trim removes a space left in front of one: "2,7 %"
    // becomes "2.7 ", then 2.7, and shows as "2".
    const std::string s = without_percent_signs(clean(text));
    const auto v = parse_number(trim(s));
    if (!v) {
        return {};
    }
    const double t = std::trunc(*v);
    // Truncating -0.4 gives -0.0, which "%.0f" would print as "-0".
    if (t == 0.0) {
        return "0";
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", t);
    return buf;
}

std::string format_two_decimals(std::string_view text) {
    const std::string s = without_percent_signs(clean(text));
    const auto v = parse_number(trim(s));
    return v ? two_decimals(*v) : std::string();
}

std::string format_percentage(std::string_view text) {
    const std::string s = clean(text);
    if (s.empty()) {
        return {};
    }
    // drop_trailing_percent returns a view into s, so s has to be a named string that outlives the
    // parse. "95 %" is read as 95.
    const auto v = parse_number(drop_trailing_percent(s));
    return v ? two_decimals(clamp_percent(*v)) : std::string();
}

double percentage_cell_value(std::string_view text) {
    const std::string s = clean(text);
    const auto v = parse_number(drop_trailing_percent(s));
    return v ? clamp_percent(*v) : 0.0;
}

std::string format_display(std::size_t column, const Cell& cell) {
    std::string text = shown_text(cell);
    switch (display_class(column)) {
    case DisplayClass::whole:
        return format_whole(text);
    case DisplayClass::two_decimals:
        return format_two_decimals(text);
    case DisplayClass::percentage:
        return format_percentage(text);
    case DisplayClass::text:
        break;
    }
    return text;
}

std::optional<std::string> normalize_cell(Cell& cell, std::size_t column) {
    const auto current = cell_text(cell);
    std::string formatted;
    if (display_class(column) == DisplayClass::percentage) {
        // format_display would leave an empty or unreadable percentage empty; this path turns it
        // into "0.00", the value it counts as.
        formatted = two_decimals(percentage_cell_value(current.value_or(std::string())));
    } else {
        formatted = format_display(column, cell);
    }
    // An unchanged text returns before the assignment, which is what keeps the cell's JSON type. A
    // cell without a text form, such as null, never matches and becomes a string even when the
    // result is empty.
    if (current && *current == formatted) {
        return std::nullopt;
    }
    cell = boost::json::string(formatted);
    return formatted;
}

std::vector<CellChange> normalize_rows(SheetRows& rows) {
    std::vector<CellChange> changes;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SheetRow& row = rows[r];
        if (row.size() < COLUMN_COUNT) {
            // The added cells are empty strings, so the percentage ones among them turn into
            // "0.00" below and are reported as changes.
            row.resize(COLUMN_COUNT, boost::json::string());
        }
        for (std::size_t c = 0; c < COLUMN_COUNT; ++c) {
            if (auto text = normalize_cell(row[c], c)) {
                changes.push_back({r, c, std::move(*text)});
            }
        }
    }
    return changes;
}

SheetRows _model_dict_to_sheet(const boost::json::value& model) {
    SheetRows rows;
    const auto* obj = model.if_object();
    const auto* ops = obj ? obj->if_contains("operations") : nullptr;
    if (!ops || !ops->is_array()) {
        return rows;
    }
    rows.reserve(ops->get_array().size());
    for (const auto& op : ops->get_array()) {
        SheetRow row;
        row.reserve(COLUMN_COUNT);
        // An operation that is not an object still gets a row, with blank cells and default
        // percentages. Row i therefore always stands for stored operation i, which edit_of and
        // show_model count on when they number origins.
        const auto* rec = op.if_object();
        for (const std::string_view key : COL_KEYS) {
            const auto* v = rec ? rec->if_contains(key) : nullptr;
            if (display_class(key) == DisplayClass::percentage) {
                const double fraction =
                    v ? _pct01(*v, percentage_default(key)) : percentage_default(key);
                // A missing uptime_pct shows as 100, a missing scrap_pct or rework_pct as 0.
                row.emplace_back(fraction * 100.0);
            } else if (v) {
                row.push_back(*v);
            } else {
                row.emplace_back(boost::json::string());
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

boost::json::object _sheet_to_model_dict(const SheetRows& rows, std::string_view name) {
    boost::json::array ops;
    for (const SheetRow& row : rows) {
        if (row.size() < COLUMN_COUNT) {
            continue;
        }
        const std::string num = shown_text(row[NUM_COLUMN]);
        const std::string op_name = shown_text(row[OPERATION_COLUMN]);
        if (trim(num).empty() && trim(op_name).empty()) {
            continue;
        }
        boost::json::object op;
        for (std::size_t c = 0; c < COLUMN_COUNT; ++c) {
            if (display_class(c) == DisplayClass::percentage) {
                // "95.00" is stored as 0.95 and an unreadable text as 0. Percent signs are not
                // stripped and nothing is clamped here; normalize_rows does both, so it should run
                // on the rows first.
                const auto v = parse_number(clean(shown_text(row[c])));
                op.emplace(COL_KEYS[c], v ? *v / 100.0 : 0.0);
            } else {
                op.emplace(COL_KEYS[c], row[c]);
            }
        }
        ops.emplace_back(std::move(op));
    }
    boost::json::object model;
    model.emplace("line_name", boost::json::string(name));
    model.emplace("operations", std::move(ops));
    return model;
}

std::optional<long long> parse_op_num(const Cell& cell) {
    const auto text = cell_text(cell);
    if (!text) {
        return std::nullopt;
    }
    const auto v = parse_number(clean(*text));
    if (!v) {
        return std::nullopt;
    }
    return truncate_to_integer(*v);
}

SheetRow default_operation_row(Cell op_num) {
    SheetRow row;
    row.reserve(COLUMN_COUNT);
    row.push_back(std::move(op_num));
    row.emplace_back(boost::json::string());
    // Values follow the order of COL_KEYS: five measures, then shifts_per_day, then setups,
    // minutes, uptime, scrap and rework.
    for (const double v : {1.0, 1.0, 1.0, 10.0, 8.0}) {
        row.emplace_back(v);
    }
    // An integer, because its text "1" already is the display form, so normalisation leaves it a
    // JSON number.
    row.emplace_back(std::int64_t{1});
    for (const double v : {0.0, 0.0, 100.0, 0.0, 0.0}) {
        row.emplace_back(v);
    }
    return row;
}

SheetRows new_model_rows(long long count) {
    SheetRows rows;
    // A negative count must not reach the cast, where it would become a huge size; it yields no
    // rows.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0LL)));
    for (long long i = 1; i <= count; ++i) {
        rows.push_back(default_operation_row(Cell(static_cast<std::int64_t>(i * 10))));
    }
    return rows;
}

Cell next_op_num(const SheetRows& rows) {
    std::optional<long long> largest;
    for (const SheetRow& row : rows) {
        if (row.empty() || trim(shown_text(row[NUM_COLUMN])).empty()) {
            continue;
        }
        const auto n = parse_op_num(row[NUM_COLUMN]);
        if (!n) {
            // One unreadable Num ends the search with an empty text, while blank ones are just
            // skipped. Nums 10, 30, 20 give 40, as the largest counts and not the last.
            return boost::json::string();
        }
        largest = largest ? std::max(*largest, *n) : *n;
    }
    // Adding 10 must not overflow.
    if (!largest || *largest > std::numeric_limits<long long>::max() - 10) {
        return boost::json::string();
    }
    return Cell(static_cast<std::int64_t>(*largest + 10));
}

SheetRow _build_contextual_row_above(const SheetRows& rows, std::ptrdiff_t position) {
    if (rows.empty() || position < 0 || static_cast<std::size_t>(position) >= rows.size()) {
        // A position outside the rows, including the one just past the last, gets an all-blank row
        // with no Num.
        return SheetRow(COLUMN_COUNT, boost::json::string());
    }
    const auto pos = static_cast<std::size_t>(position);
    SheetRow row = rows[pos];
    row.resize(COLUMN_COUNT, boost::json::string());
    row[OPERATION_COLUMN] = boost::json::string();

    std::optional<long long> num;
    // The row above decides first: inserting at position 1 between 10 and 20 gives 11.
    if (pos > 0 && !rows[pos - 1].empty()) {
        if (const auto above = parse_op_num(rows[pos - 1][NUM_COLUMN]);
            above && *above < std::numeric_limits<long long>::max()) {
            num = *above + 1;
        }
    }
    // With no usable Num above, the row's own Num less one is taken, but at least 1: before a
    // first row of 10 comes 9, before 1 comes 1. If that is unreadable too, Num stays empty.
    if (!num) {
        if (const auto own = parse_op_num(rows[pos][NUM_COLUMN])) {
            num = std::max(1LL, *own - 1);
        }
    }
    row[NUM_COLUMN] = boost::json::string(num ? std::to_string(*num) : std::string());
    return row;
}

} // namespace zal::db
