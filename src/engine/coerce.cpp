/*
 * Turns cell texts and JSON values into numbers, falling back on the caller's default when a value
 * cannot be read. Text goes through one path: blanks are cut at both ends, commas become points,
 * and the parser either accepts the whole remainder or returns nothing. The plain, integer and
 * percentage readers differ only in what they do around that parse, such as handling a trailing
 * "%" or clamping. JSON numbers skip the text path altogether. The only state kept between calls
 * is a per-thread memo of short texts already parsed, so no locking is needed.
 */
#include "engine/coerce.h"

#include "engine/json_writer.h"

#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zal {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes an unsigned char so that bytes of 0x80 and above compare as large values and not as
// negative ones.
bool is_ascii_space(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// Length of the white space of more than one UTF-8 byte that the bytes at `p` encode, 0 when
// they encode something else: U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.
std::size_t multibyte_space(const unsigned char* p, std::size_t avail) {
    if (avail >= 2 && p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) {
        return 2;
    }
    // The two-byte spaces are tested before this check because two available bytes are enough for
    // them; from here on p[2] is read.
    if (avail < 3) {
        return 0;
    }
    if (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) {
        return 3;
    }
    if (p[0] == 0xE2 && p[1] == 0x80 &&
        ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF)) {
        return 3;
    }
    if (p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) {
        return 3;
    }
    if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) {
        return 3;
    }
    return 0;
}

// Length of a UTF-8 white-space sequence at the front of `s`, 0 when there is none.
std::size_t leading_space(std::string_view s) {
    if (s.empty()) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (is_ascii_space(p[0])) {
        return 1;
    }
    // Bytes below 0x80 are complete characters, so only a lead byte from 0x80 up needs the
    // multi-byte lookup.
    return p[0] >= 0x80 ? multibyte_space(p, s.size()) : 0;
}

// Works backwards from the end: it tries the last byte, then the last two, then the last three as
// one complete space.
std::size_t trailing_space(std::string_view s) {
    if (s.empty()) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    if (is_ascii_space(p[n - 1])) {
        return 1;
    }
    if (p[n - 1] < 0x80) {
        return 0;
    }
    if (n >= 2 && multibyte_space(p + n - 2, 2) == 2) {
        return 2;
    }
    // The result must be exactly 3. A result of 2 would mean a two-byte space at the front of
    // these three bytes, which does not reach the end of the text and must not be cut.
    if (n >= 3 && multibyte_space(p + n - 3, 3) == 3) {
        return 3;
    }
    return 0;
}

} // namespace

// The result is a view into the caller's buffer and is valid only as long as that buffer. Text
// made only of blanks is used up by the first loop, and the second then stops at once on the empty
// view.
std::string_view trim(std::string_view s) {
    while (std::size_t n = leading_space(s)) {
        s.remove_prefix(n);
    }
    while (std::size_t n = trailing_space(s)) {
        s.remove_suffix(n);
    }
    return s;
}

namespace {

// One scan checks the syntax and gathers digit counts, then the value comes from either a single
// division or std::from_chars. Infinity and NaN words fail because at least one digit is required.
std::optional<double> parse_number_uncached(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    // The significant digits, kept exactly while they fit: most cell texts ("1.00", "12.5")
    // then convert with one correctly rounded division instead of a general parse.
    std::uint64_t mantissa = 0;
    std::size_t significant = 0;
    std::size_t int_digits = 0;
    // Zeros before the first non-zero digit do not count as significant. "0.0125" gives one
    // leading zero, one fractional leading zero, three significant digits and a mantissa of 125.
    std::size_t leading_zeros = 0;
    bool seen_non_zero = false;
    while (i < n && is_digit(s[i])) {
        if (s[i] != '0') {
            seen_non_zero = true;
        } else if (!seen_non_zero) {
            ++leading_zeros;
        }
        if (seen_non_zero) {
            ++significant;
        }
        // With very many digits this unsigned product wraps around, which is harmless because the
        // mantissa is used only when there are at most 19 digits.
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++int_digits;
        ++i;
    }
    std::size_t frac_digits = 0;
    std::size_t frac_leading_zeros = 0;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && is_digit(s[i])) {
            if (s[i] != '0') {
                seen_non_zero = true;
            } else if (!seen_non_zero) {
                ++frac_leading_zeros;
            }
            if (seen_non_zero) {
                ++significant;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(s[i] - '0');
            ++frac_digits;
            ++i;
        }
    }
    if (int_digits + frac_digits == 0) {
        return std::nullopt;
    }
    bool has_exponent = false;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        has_exponent = true;
        std::size_t j = i + 1;
        bool negative_exponent = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            negative_exponent = s[j] == '-';
            ++j;
        }
        if (j >= n || !is_digit(s[j])) {
            return std::nullopt;
        }
        while (j < n && is_digit(s[j])) {
            // The cap keeps the exponent from overflowing on long digit runs. It affects only the
            // magnitude test below, since from_chars reads the original text.
            exponent = std::min(exponent * 10 + (s[j] - '0'), 1000000000LL);
            ++j;
        }
        if (negative_exponent) {
            exponent = -exponent;
        }
        i = j;
    }
    // Anything left over, such as a second point or a unit, rejects the whole text.
    if (i != n) {
        return std::nullopt;
    }
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Fifteen significant digits stay below 2^53 and powers of ten up to 1e22 are exact doubles,
    // so the division rounds only once. "12.5" becomes 125 / 10.
    if (!has_exponent && significant <= 15 && int_digits + frac_digits <= 19 && frac_digits <= 22) {
        const double v = static_cast<double>(mantissa) / POW10[frac_digits];
        return negative ? -v : v;
    }
    double value = 0.0;
    // Starts after the sign because from_chars does not accept "+"; the sign is applied on return.
    const auto res = std::from_chars(s.data() + start, s.data() + n, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero; too large is not a usable number. The decimal
        // point's place among the significant digits, moved by the exponent, tells which.
        const auto whole_digits = static_cast<long long>(int_digits - leading_zeros);
        // "1e400" gives 1 + 400 = 401 and is rejected, while "0.001e-400" gives -2 - 400 = -402
        // and reads as zero.
        const long long magnitude =
            (whole_digits > 0 ? whole_digits : -static_cast<long long>(frac_leading_zeros)) +
            exponent;
        const bool tiny = magnitude <= 0;
        if (!tiny) {
            return std::nullopt;
        }
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != s.data() + n || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Sheets repeat the same few texts ("1.00", "8.00", "0.00") thousands of times; a small
// direct-mapped memo of short texts keeps coercing them as cheap as reading a number.
struct ParseMemo {
    struct Slot {
        std::uint64_t key = 0;
        // No cached text has length 255, so an unused slot can never match.
        std::uint8_t len = 0xFF;
        bool ok = false;
        double value = 0.0;
    };
    Slot slots[256];
};

} // namespace

// Texts of one to eight bytes are packed into a 64-bit key and looked up. Failed parses are
// remembered too, through the slot's ok flag.
std::optional<double> parse_number(std::string_view s) {
    if (s.empty() || s.size() > 8) {
        return parse_number_uncached(s);
    }
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    }
    thread_local ParseMemo memo;
    const std::uint64_t h = (key ^ s.size()) * 0x9E3779B97F4A7C15ULL;
    // The top eight bits of the hash select one of the 256 slots. A different text landing in the
    // same slot simply replaces the previous one.
    auto& slot = memo.slots[h >> 56];
    // The length is compared as well because the key alone cannot tell a text from the same text
    // followed by zero bytes.
    if (slot.len == s.size() && slot.key == key) {
        return slot.ok ? std::optional<double>(slot.value) : std::nullopt;
    }
    const auto v = parse_number_uncached(s);
    slot.key = key;
    slot.len = static_cast<std::uint8_t>(s.size());
    slot.ok = v.has_value();
    slot.value = v.value_or(0.0);
    return v;
}

std::string normalize_number_text(std::string_view text) {
    std::string s(trim(text));
    for (char& c : s) {
        if (c == ',') {
            c = '.';
        }
    }
    return s;
}

std::optional<std::string> text_form(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::string:
        return std::string(v.get_string());
    case boost::json::kind::int64:
        return std::to_string(v.get_int64());
    case boost::json::kind::uint64:
        return std::to_string(v.get_uint64());
    case boost::json::kind::double_:
        return format_double(v.get_double());
    default:
        return std::nullopt;
    }
}

namespace {

// The view borrows the value's own storage. Callers check is_string first, since get_string does
// not check the kind.
std::string_view json_text(const boost::json::value& v) {
    const auto& s = v.get_string();
    return std::string_view(s.data(), s.size());
}

} // namespace

namespace {

// Runs `fn` on the trimmed text with "," replaced by "."; short texts stay on the stack
// because cells and stored values are coerced in hot loops.
template <typename Fn> auto with_normalized(std::string_view text, Fn&& fn) {
    const std::string_view t = trim(text);
    char buf[64];
    if (t.size() <= sizeof buf) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            buf[i] = t[i] == ',' ? '.' : t[i];
        }
        return fn(std::string_view(buf, t.size()));
    }
    const std::string s = normalize_number_text(t);
    return fn(std::string_view(s));
}

} // namespace

// A trailing "%" divides by 100 without clamping: "12,5 %" becomes "12.5 %", then 12.5, then
// 0.125. The second trim removes the blank before the sign, and a lone "%" gives the default.
double _f(std::string_view text, double def) {
    return with_normalized(text, [def](std::string_view body) {
        if (!body.empty() && body.back() == '%') {
            body.remove_suffix(1);
            const auto v = parse_number(trim(body));
            return v ? *v / 100.0 : def;
        }
        const auto v = parse_number(body);
        return v ? *v : def;
    });
}

double f_slow(const boost::json::value& v, double def) {
    if (const auto n = json_number(v)) {
        return std::isfinite(*n) ? *n : def;
    }
    return v.is_string() ? _f(json_text(v), def) : def;
}

// Converting an out-of-range double to an integer is undefined, hence the bounds. NaN passes both
// comparisons, so the callers here hand over finite values only.
long long truncate_to_integer(double v) {
    // This literal rounds to 2^63 as a double, one above the largest long long, so `>=` is needed
    // to catch that value.
    constexpr double hi = 9223372036854775807.0;
    if (v >= hi) {
        return std::numeric_limits<long long>::max();
    }
    if (v <= -hi) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(v);
}

long long _i(double v, long long def) {
    return std::isfinite(v) ? truncate_to_integer(v) : def;
}

// There is no percent handling here: "12,9" gives 12, while "50%" gives the default.
long long _i(std::string_view text, long long def) {
    return with_normalized(text, [def](std::string_view body) {
        const auto v = parse_number(body);
        return v ? truncate_to_integer(*v) : def;
    });
}

long long _i(const boost::json::value& v, long long def) {
    // Read directly, because a detour through double would lose digits beyond 2^53.
    if (v.is_int64()) {
        return v.get_int64();
    }
    if (const auto n = json_number(v)) {
        return _i(*n, def);
    }
    return v.is_string() ? _i(json_text(v), def) : def;
}

// NaN fails both comparisons and is returned unchanged.
double _clamp01(double x) {
    if (x < 0.0) {
        return 0.0;
    }
    if (x > 1.0) {
        return 1.0;
    }
    return x;
}

// Values above 1 are taken as percentages: 50 gives 0.5, 1.5 gives 0.015, 250 is clamped to 1, and
// exactly 1 stays 1.
double _pct01(double v, double def) {
    if (!std::isfinite(v)) {
        return def;
    }
    return _clamp01(v > 1.0 ? v / 100.0 : v);
}

double _pct01(std::string_view text, double def) {
    return with_normalized(text, [def](std::string_view body) {
        if (body.empty()) {
            return def;
        }
        // With an explicit "%" the division always applies, so "1%" is 0.01 whereas "1" is 1.
        if (body.back() == '%') {
            body.remove_suffix(1);
            const auto v = parse_number(trim(body));
            return v ? _clamp01(*v / 100.0) : def;
        }
        const auto v = parse_number(body);
        return v ? _pct01(*v, def) : def;
    });
}

// The inline overload handles doubles itself, so the numbers it passes on to this function are
// integers.
double pct01_slow(const boost::json::value& v, double def) {
    if (const auto n = json_number(v)) {
        return _pct01(*n, def);
    }
    return v.is_string() ? _pct01(json_text(v), def) : def;
}

} // namespace zal
