#include "engine/json_writer.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#define ZAL_HUGE_PAGE_HINT 1
#endif

namespace zal {

void append_double(std::string& out, double d) {
    // JSON has no words for these. A number too large for a double reads as infinity, so
    // infinity is written as such a number and reads back the same; not-a-number has no
    // such form and becomes null.
    if (std::isnan(d)) {
        out += "null";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-1e+999" : "1e+999";
        return;
    }
    // Negative zero is no amount of anything; it prints as the zero it equals.
    if (d == 0.0) {
        out += "0.0";
        return;
    }
    char buf[40];
    const char* const end =
        std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;

    // buf looks like "-1.2345e+01": sign, one digit, maybe '.' and more digits, exponent.
    // The text is laid out in a local buffer and appended once.
    const char* p = buf;
    char text[48];
    char* o = text;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    const char lead = *p++;
    const char* frac = p; // the digits after the first one
    while (*p != 'e') {
        ++p;
    }
    const char* frac_end = p;
    if (frac != frac_end) {
        ++frac; // skip the '.'
    }
    const auto nfrac = static_cast<std::size_t>(frac_end - frac);
    ++p; // 'e'
    const bool neg_exp = *p++ == '-';
    int aexp = 0;
    for (; p != end; ++p) {
        aexp = aexp * 10 + (*p - '0');
    }
    const int exp = neg_exp ? -aexp : aexp;

    if (exp >= -4 && exp < 16) {
        if (exp >= 0) {
            // intLen digits before the point: the lead and exp more.
            const auto more = static_cast<std::size_t>(exp);
            *o++ = lead;
            if (nfrac <= more) {
                std::memcpy(o, frac, nfrac);
                o += nfrac;
                std::memset(o, '0', more - nfrac);
                o += more - nfrac;
                *o++ = '.';
                *o++ = '0';
            } else {
                std::memcpy(o, frac, more);
                o += more;
                *o++ = '.';
                std::memcpy(o, frac + more, nfrac - more);
                o += nfrac - more;
            }
        } else {
            *o++ = '0';
            *o++ = '.';
            const auto zeros = static_cast<std::size_t>(-exp - 1);
            std::memset(o, '0', zeros);
            o += zeros;
            *o++ = lead;
            std::memcpy(o, frac, nfrac);
            o += nfrac;
        }
        out.append(text, static_cast<std::size_t>(o - text));
        return;
    }
    *o++ = lead;
    if (nfrac > 0) {
        *o++ = '.';
        std::memcpy(o, frac, nfrac);
        o += nfrac;
    }
    *o++ = 'e';
    *o++ = neg_exp ? '-' : '+';
    if (aexp < 10) {
        *o++ = '0';
    }
    o = std::to_chars(o, text + sizeof text, aexp).ptr;
    out.append(text, static_cast<std::size_t>(o - text));
}

std::string format_double(double d) {
    std::string s;
    append_double(s, d);
    return s;
}

namespace {

// Whether any of the eight bytes at p is below 0x20, '"' or '\\' (a byte at 0x80 or above
// never is). The word tests tell whether such a byte exists, not which.
bool escape_in_eight(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    const std::uint64_t below = (w - ones * 0x20) & ~w & high;
    const std::uint64_t q = w ^ (ones * '"');
    const std::uint64_t quote = (q - ones) & ~q & high;
    const std::uint64_t b = w ^ (ones * '\\');
    const std::uint64_t backslash = (b - ones) & ~b & high;
    return (below | quote | backslash) != 0;
}

bool plain_text(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        if (escape_in_eight(s.data() + i)) {
            return false;
        }
    }
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace

void append_json_string(std::string& out, std::string_view s) {
    // Most keys and names are short and plain: quoted in a local buffer, appended once.
    if (s.size() <= 62 && plain_text(s)) {
        char buf[64];
        buf[0] = '"';
        std::memcpy(buf + 1, s.data(), s.size());
        buf[s.size() + 1] = '"';
        out.append(buf, s.size() + 2);
        return;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Eight bytes at a time while none needs an escape: keys and names are mostly plain.
        while (i + 8 <= s.size() && !escape_in_eight(s.data() + i)) {
            i += 8;
        }
        if (i >= s.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void reserve_json_buffer(std::string& out, std::size_t n) {
    out.reserve(n);
#ifdef ZAL_HUGE_PAGE_HINT
    constexpr std::uintptr_t page = 4096;
    if (out.capacity() >= (std::size_t(4) << 20)) {
        // The whole pages inside the buffer, found by offsets from its start.
        char* const data = out.data();
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
        const std::size_t lead = (page - address % page) % page;
        const std::size_t length = (out.capacity() - lead) & ~(page - 1);
        ::madvise(data + lead, length, MADV_HUGEPAGE);
    }
#endif
}

namespace {

void newline(std::string& out, std::string_view eol, std::size_t indent) {
    out += eol;
    out.append(indent, ' ');
}

void write_object(std::string& out, const boost::json::object& o, std::string_view eol,
                  std::size_t indent);

void write_value(std::string& out, const boost::json::value& v, std::string_view eol,
                 std::size_t indent) {
    switch (v.kind()) {
    case boost::json::kind::null:
        out += "null";
        break;
    case boost::json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get_int64());
        out.append(buf, r.ptr);
        break;
    }
    case boost::json::kind::uint64: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get_uint64());
        out.append(buf, r.ptr);
        break;
    }
    case boost::json::kind::double_:
        append_double(out, v.get_double());
        break;
    case boost::json::kind::string: {
        const auto& s = v.get_string();
        append_json_string(out, std::string_view(s.data(), s.size()));
        break;
    }
    case boost::json::kind::array: {
        const auto& a = v.get_array();
        if (a.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        bool first = true;
        for (const auto& e : a) {
            if (!first) {
                out += ',';
            }
            first = false;
            newline(out, eol, indent + 2);
            write_value(out, e, eol, indent + 2);
        }
        newline(out, eol, indent);
        out += ']';
        break;
    }
    case boost::json::kind::object:
        write_object(out, v.get_object(), eol, indent);
        break;
    }
}

void write_object(std::string& out, const boost::json::object& o, std::string_view eol,
                  std::size_t indent) {
    if (o.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& kv : o) {
        if (!first) {
            out += ',';
        }
        first = false;
        newline(out, eol, indent + 2);
        append_json_string(out, std::string_view(kv.key().data(), kv.key().size()));
        out += ": ";
        write_value(out, kv.value(), eol, indent + 2);
    }
    newline(out, eol, indent);
    out += '}';
}

std::size_t string_size_bound(std::string_view s) {
    return s.size() * 6 + 2; // every byte escaped as "\u00XX" at worst
}

std::size_t object_size_bound(const boost::json::object& o, std::size_t eol, std::size_t indent);

// At least the size write_value produces, at most a few bytes per number more: the text is
// appended into one buffer reserved once. Untouched reserved pages cost no memory.
std::size_t size_bound(const boost::json::value& v, std::size_t eol, std::size_t indent) {
    switch (v.kind()) {
    case boost::json::kind::null:
    case boost::json::kind::bool_:
        return 5;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
        return 20;
    case boost::json::kind::double_:
        return 24;
    case boost::json::kind::string: {
        const auto& s = v.get_string();
        return string_size_bound(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::array: {
        std::size_t n = 2 + eol + indent;
        for (const auto& e : v.get_array()) {
            n += 1 + eol + indent + 2 + size_bound(e, eol, indent + 2);
        }
        return n;
    }
    case boost::json::kind::object:
        return object_size_bound(v.get_object(), eol, indent);
    }
    return 0;
}

std::size_t object_size_bound(const boost::json::object& o, std::size_t eol, std::size_t indent) {
    std::size_t n = 2 + eol + indent;
    for (const auto& kv : o) {
        n += 1 + eol + indent + 2 + 2 +
             string_size_bound(std::string_view(kv.key().data(), kv.key().size())) +
             size_bound(kv.value(), eol, indent + 2);
    }
    return n;
}

} // namespace

void append_json(std::string& out, const boost::json::value& v, std::string_view eol) {
    reserve_json_buffer(out, out.size() + size_bound(v, eol.size(), 0));
    write_value(out, v, eol, 0);
}

std::string write_json(const boost::json::value& v, std::string_view eol) {
    std::string out;
    append_json(out, v, eol);
    return out;
}

std::string write_json(const boost::json::object& o, std::string_view eol) {
    std::string out;
    reserve_json_buffer(out, object_size_bound(o, eol.size(), 0));
    write_object(out, o, eol, 0);
    return out;
}

} // namespace zal
