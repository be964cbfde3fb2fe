/*
 * Turns numbers and stored JSON values into report text, and measures or cuts UTF-8 text by code
 * points. Grouped numbers are fixed numbers with commas inserted afterwards, so both round alike.
 * The functions share no state, and those returning a string_view point into the caller's text,
 * which must outlive the result.
 */
#include "reports/text_format.h"

#include "engine/coerce.h"

#include <boost/json/serialize.hpp>

#include <charconv>
#include <cmath>

namespace zal::reports {

std::string format_fixed(double v, int decimals) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-inf" : "inf";
    }
    // to_chars with a precision rounds like printf in the "C" locale, whatever the locale.
    char buf[400];
    // The largest double has 309 integer digits, so with a sign and a point the buffer leaves room
    // for 89 decimals; a result that does not fit gives empty text.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        return {};
    }
    return std::string(buf, res.ptr);
}

std::string format_grouped(double v, int decimals) {
    std::string plain = format_fixed(v, decimals);
    std::size_t start = plain.empty() || plain[0] != '-' ? 0 : 1;
    std::size_t end = plain.find('.');
    if (end == std::string::npos) {
        end = plain.size();
    }
    // "nan", "inf" and "-inf" have three characters after any sign, so they leave here unchanged,
    // as do numbers below 1,000.
    if (end - start <= 3 || plain.find_first_not_of("0123456789", start) < end) {
        return plain;
    }
    std::string out(plain, 0, start);
    const std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 12345 that is at i = 2,
        // giving "12,345".
        if (i > 0 && (digits - i) % 3 == 0) {
            out += ',';
        }
        out += plain[start + i];
    }
    out.append(plain, end, std::string::npos);
    return out;
}

std::string value_text(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        return {};
    case boost::json::kind::bool_:
        return v.get_bool() ? "True" : "False";
    case boost::json::kind::string:
        return std::string(v.get_string());
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return text_form(v).value_or(std::string());
    case boost::json::kind::array:
    case boost::json::kind::object:
        return boost::json::serialize(v);
    }
    return {};
}

bool is_truthy(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        return false;
    case boost::json::kind::bool_:
        return v.get_bool();
    case boost::json::kind::int64:
        return v.get_int64() != 0;
    case boost::json::kind::uint64:
        return v.get_uint64() != 0;
    case boost::json::kind::double_:
        // NaN differs from 0.0 and so counts as true; -0.0 counts as false.
        return v.get_double() != 0.0;
    case boost::json::kind::string:
        return !v.get_string().empty();
    case boost::json::kind::array:
        return !v.get_array().empty();
    case boost::json::kind::object:
        return !v.get_object().empty();
    }
    return false;
}

namespace {

bool starts_code_point(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a code point.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

} // namespace

std::size_t count_code_points(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        n += starts_code_point(c) ? 1 : 0;
    }
    return n;
}

std::string_view first_code_points(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (starts_code_point(text[i])) {
            // Cuts just before code point n + 1, so a character is never split: for "añb" and n =
            // 2 the result is three bytes, "a" and the two of "ñ".
            if (seen == n) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

std::string_view trim_right(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) {
        return {};
    }
    // Measures from the start of text to the end of the trimmed part, which keeps leading blanks:
    // " ab " gives length 3. This needs trim to return a view into the same text.
    return text.substr(0, static_cast<std::size_t>(t.data() + t.size() - text.data()));
}

} // namespace zal::reports
