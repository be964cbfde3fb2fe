#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zal {

// Text line ending of workbook files: the platform's own.
#if defined(ZAL_CRLF)
inline constexpr std::string_view FILE_LINE_END = "\r\n";
#else
inline constexpr std::string_view FILE_LINE_END = "\n";
#endif

// Shortest round-trip text of a double, laid out the way workbook files carry numbers:
// fixed notation with at least one fractional digit for decimal exponents -4..15
// ("1.0", "0.0001", "0.9998999999999999"), otherwise "1e-05" / "1.5e+16".
std::string format_double(double d);
void append_double(std::string& out, double d);

// Appends `s` as a JSON string literal; non-ASCII text stays raw UTF-8.
void append_json_string(std::string& out, std::string_view s);

// A number that may be missing, as results carry it: the number, or null.
inline boost::json::value optional_number(const std::optional<double>& v) {
    return v ? boost::json::value(*v) : boost::json::value(nullptr);
}

// Reserves room for `n` bytes; a large buffer is marked for huge pages, so filling it takes
// few page faults.
void reserve_json_buffer(std::string& out, std::size_t n);

// The workbook layout: 2-space indent, one member or element per line, ": " after keys,
// inline {} and [], no final line break.
std::string write_json(const boost::json::value& v, std::string_view eol = FILE_LINE_END);
// The same for an object, which would otherwise be copied whole into a temporary value.
std::string write_json(const boost::json::object& o, std::string_view eol = FILE_LINE_END);
void append_json(std::string& out, const boost::json::value& v,
                 std::string_view eol = FILE_LINE_END);

} // namespace zal
