#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

// Value coercions shared by every reader of an operation record. Numbers in cells and files
// are never rejected: what cannot be read takes the caller's default. A comma is always a
// decimal point. Textual infinities and NaNs are not numbers here.

namespace zal {

// Strict decimal number ("-1.5", ".5", "5.", "1e-3"), no surrounding blanks.
std::optional<double> parse_number(std::string_view text);

// Trims blanks and replaces every "," by "."; the first steps of every coercion.
std::string normalize_number_text(std::string_view text);

// Surrounding white space removed: ASCII blanks and separators, and the Unicode spaces.
std::string_view trim(std::string_view text);

// The number a JSON value holds directly (integer or floating point), nullopt for every other
// kind; texts are left to the readers, which differ in what they accept.
inline std::optional<double> json_number(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::int64:
        return static_cast<double>(v.get_int64());
    case boost::json::kind::uint64:
        return static_cast<double>(v.get_uint64());
    case boost::json::kind::double_:
        return v.get_double();
    default:
        return std::nullopt;
    }
}

// Plain text of a value: a number's decimal text, a string as is; nullopt for JSON values
// whose text never parses (true, false, null, arrays, objects).
std::optional<std::string> text_form(const boost::json::value& v);

double _f(std::string_view text, double def = 0.0);
double f_slow(const boost::json::value& v, double def);
// Stored numbers are the common case and stay inline; texts take the slow path.
inline double _f(const boost::json::value& v, double def = 0.0) {
    if (v.is_double()) {
        const double d = v.get_double();
        return d - d == 0.0 ? d : def; // finite
    }
    if (v.is_int64()) {
        return static_cast<double>(v.get_int64());
    }
    return f_slow(v, def);
}
inline double _f(const char* text, double def = 0.0) {
    return _f(std::string_view(text), def);
}
inline double _f(double v, double /*def*/ = 0.0) {
    return v;
}

long long _i(std::string_view text, long long def = 0);
long long _i(const boost::json::value& v, long long def = 0);
inline long long _i(const char* text, long long def = 0) {
    return _i(std::string_view(text), def);
}
long long _i(double v, long long def = 0);

double _pct01(std::string_view text, double def = 0.0);
double pct01_slow(const boost::json::value& v, double def);
inline double _pct01(const boost::json::value& v, double def = 0.0) {
    if (v.is_double()) {
        const double d = v.get_double();
        if (d - d != 0.0) {
            return def;
        }
        const double x = d > 1.0 ? d / 100.0 : d;
        return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    }
    return pct01_slow(v, def);
}
inline double _pct01(const char* text, double def = 0.0) {
    return _pct01(std::string_view(text), def);
}
double _pct01(double v, double def = 0.0);

double _clamp01(double x);

// Truncation toward zero that saturates instead of overflowing.
long long truncate_to_integer(double v);

} // namespace zal
