/*
 * Turns a change's operation, its before and after values and its KPI figures into display text,
 * with null or absent values giving an empty string.
 */
#include "reports/phase/change_format.h"

#include "reports/text_format.h"

namespace zal::phase {

using reports::format_fixed;
using reports::format_grouped;

std::string operation_text(const DeltaChange& c) {
    std::string s = "Op " + std::to_string(c.op_num);
    if (!c.op_name.empty()) {
        s += " - ";
        s += c.op_name;
    }
    return s;
}

std::string format_change_value(const DeltaChange& c, const boost::json::value& v) {
    if (v.is_null()) {
        return {};
    }
    const auto d = _safe_float(v);
    // Text that does not read as a number is shown as it stands, with no unit added.
    if (!d) {
        return reports::value_text(v);
    }
    const std::string unit = _abbr_unit(c.unit);
    // Percentages are held as fractions: 0.85 becomes 85.00%, with no blank before the sign.
    if (unit == "%") {
        return format_fixed(*d * 100.0, 2) + "%";
    }
    std::string s = format_fixed(*d, 2);
    if (!unit.empty()) {
        s += ' ';
        s += unit;
    }
    return s;
}

std::string throughput_cell_text(std::optional<double> v) {
    return v ? format_grouped(*v, 0) + " pcs" : std::string();
}

std::string operators_cell_text(std::optional<double> v) {
    return v ? format_grouped(*v, 2) + " ops" : std::string();
}

std::string productivity_cell_text(std::optional<double> v) {
    return v ? format_grouped(*v, 2) + " pcs/op" : std::string();
}

} // namespace zal::phase
