#pragma once

#include "reports/phase/delta_change.h"

#include <optional>
#include <string>

// Texts of one change as the Phase Report window shows them; the change-list CSV writes the
// same texts.

namespace zal::phase {

// "Op {op_num} - {op_name}", or "Op {op_num}" when the name is empty.
std::string operation_text(const DeltaChange& c);

// Original/Improved cell of a value of `c` (its `before` or `after`): empty for null; the
// value's own text when it does not read as a number; a number times 100 with two decimals and
// "%" when the unit abbreviates to "%" (85.00%); otherwise two decimals and the abbreviated
// unit after a blank when there is one (45.00 s, 8.00 h, 15.00 min, 3.00).
std::string format_change_value(const DeltaChange& c, const boost::json::value& v);
inline std::string original_text(const DeltaChange& c) {
    return format_change_value(c, c.before);
}
inline std::string improved_text(const DeltaChange& c) {
    return format_change_value(c, c.after);
}

// The three KPI cells; empty for null.
std::string throughput_cell_text(std::optional<double> v);   // "12,346 pcs"
std::string operators_cell_text(std::optional<double> v);    // "12.50 ops"
std::string productivity_cell_text(std::optional<double> v); // "3.25 pcs/op"

} // namespace zal::phase
