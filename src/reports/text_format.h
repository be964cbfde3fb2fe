#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

// Number and value texts of the reports. Every number is written with "." as the decimal point
// and "," between thousands whatever the process locale says (a Qt program switches the C
// locale to the user's), so screen, CSV and PDF texts are the same on every machine.

namespace zal::reports {

// Fixed notation with `decimals` digits, rounded to the nearest, an exact half going to the
// even digit of the stored binary value (12.5 -> "12", 0.125 -> "0.12"): 45 -> "45.00".
std::string format_fixed(double v, int decimals);

// As format_fixed with "," between groups of three integer digits: 12345.6 -> "12,345.6".
std::string format_grouped(double v, int decimals);

// Python-style text of a stored value, the form a report shows for a value that is not a
// number: a string as is, null as empty text, numbers in their shortest form ("10", "10.0"),
// true/false as "True"/"False", lists and records as compact JSON.
std::string value_text(const boost::json::value& v);

// Python-style truth of a stored value: null, false, 0, "" and empty lists or records are
// false; everything else is true.
bool is_truthy(const boost::json::value& v);

// Number of Unicode code points of UTF-8 text (bytes that do not start a code point are not
// counted); the length the report limits texts by.
std::size_t count_code_points(std::string_view text);

// The first `n` code points of UTF-8 text.
std::string_view first_code_points(std::string_view text, std::size_t n);

// Text without the blanks at its end (the blanks zal::trim removes).
std::string_view trim_right(std::string_view text);

} // namespace zal::reports
