#include "engine/json_writer.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    // sci looks like "-1.2345e+01": split into sign, significant digits and exponent.
    std::size_t pos = 0;
    const bool negative = sci[0] == '-';
    if (negative) {
        pos = 1;
    }
    const std::size_t epos = sci.find('e');
    char digits[24];
    std::size_t ndigits = 0;
    for (std::size_t i = pos; i < epos; ++i) {
        if (sci[i] != '.') {
            digits[ndigits++] = sci[i];
        }
    }
    int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());

    if (negative) {
        out += '-';
    }
    if (exp >= -4 && exp < 16) {
        if (exp >= 0) {
            const auto intLen = static_cast<std::size_t>(exp) + 1;
            if (ndigits <= intLen) {
                out.append(digits, ndigits);
                out.append(intLen - ndigits, '0');
                out += ".0";
            } else {
                out.append(digits, intLen);
                out += '.';
                out.append(digits + intLen, ndigits - intLen);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out.append(digits, ndigits);
        }
        return;
    }
    out += digits[0];
    if (ndigits > 1) {
        out += '.';
        out.append(digits + 1, ndigits - 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    const int aexp = exp < 0 ? -exp : exp;
    if (aexp < 10) {
        out += '0';
    }
    out += std::to_string(aexp);
}

std::string format_double(double d) {
    std::string s;
    append_double(s, d);
    return s;
}

void append_json_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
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
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

namespace {

void newline(std::string& out, std::string_view eol, std::size_t indent) {
    out += eol;
    out.append(indent, ' ');
}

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
    case boost::json::kind::object: {
        const auto& o = v.get_object();
        if (o.empty()) {
            out += "{}";
            break;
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
        break;
    }
    }
}

} // namespace

void append_json(std::string& out, const boost::json::value& v, std::string_view eol) {
    write_value(out, v, eol, 0);
}

std::string write_json(const boost::json::value& v, std::string_view eol) {
    std::string out;
    write_value(out, v, eol, 0);
    return out;
}

} // namespace zal
