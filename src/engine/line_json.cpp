/*
 * Turns line results into JSON in two ways: as a boost::json tree, and as text appended straight
 * to a string without building that tree. Both append_json overloads feed one template, which asks
 * small callables for each row and for the bottleneck, so results that carry their own names and
 * figures matched to operations by place share one layout. The tree and the text must agree in
 * keys, key order and null handling, so a member added to one has to be added to the other at the
 * same position.
 */
#include "engine/line_json.h"

#include "engine/json_writer.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zal {

// The object keeps insertion order, so the order of these calls is the order of the keys in the
// output; it matches the row members that append_line_json writes. The reserve equals the number
// of members, so the object does not grow while it is filled.
boost::json::object to_json(const OperationResult& r) {
    boost::json::object o;
    o.reserve(13);
    o.emplace("op_num", r.op_num);
    o.emplace("op_name", r.op_name);
    o.emplace("installed_capacity", r.installed_capacity);
    o.emplace("setup_loss", r.setup_loss);
    o.emplace("inefficiency_loss", r.inefficiency_loss);
    o.emplace("scrap", r.scrap);
    o.emplace("rework", r.rework);
    o.emplace("availcapacity", r.availcapacity);
    o.emplace("throughput", r.throughput);
    o.emplace("received", r.received);
    o.emplace("utilization", r.utilization);
    o.emplace("uptime", r.uptime);
    o.emplace("bn_flag", r.bn_flag);
    return o;
}

namespace {

void member(std::string& out, std::string_view eol, std::size_t indent, std::string_view key,
            bool first = false) {
    // Laid out in a local buffer and appended once: a line result has a million of these.
    char buf[128];
    // Exact length of what follows: the comma unless first, the line break, the indentation, the
    // key, and 4 for two quotes, colon and space. With a one-character eol, indent 6 and a later
    // key "op_num" that is 1 + 1 + 6 + 6 + 4 = 18.
    const std::size_t n = (first ? 0 : 1) + eol.size() + indent + key.size() + 4;
    // A deep indentation or a long eol can exceed the local buffer; the same text is then appended
    // in pieces. The key goes out unescaped on both paths, so it must need no JSON escaping.
    if (n > sizeof buf) {
        if (!first) {
            out += ',';
        }
        out += eol;
        out.append(indent, ' ');
        out += '"';
        out += key;
        out += "\": ";
        return;
    }
    char* o = buf;
    if (!first) {
        *o++ = ',';
    }
    std::memcpy(o, eol.data(), eol.size());
    o += eol.size();
    std::memset(o, ' ', indent);
    o += indent;
    *o++ = '"';
    std::memcpy(o, key.data(), key.size());
    o += key.size();
    std::memcpy(o, "\": ", 3);
    out.append(buf, n);
}

// The longest 64-bit value takes 20 characters with its sign, so the conversion fits the buffer
// and its error code needs no check.
void append_integer(std::string& out, long long v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The line result's text from its totals and, per place, the operation's number, name and
// figures (`row(i)` gives {op_num, name, figures}); `drain(out)`, when given, is handed the text
// whenever it passes DRAIN_BYTES.
constexpr std::size_t DRAIN_BYTES = std::size_t(1) << 20;

// The type of drain picks the variant at compile time: nullptr leaves the draining code out
// altogether. `row` is called once per index in ascending order, `bn` only when has_bottleneck is
// true, so `bn` may dereference an optional unchecked.
template <typename Row, typename Bn, typename Drain>
void append_line_json(std::string& out, const LineTotals& r, bool has_bottleneck,
                      std::size_t row_count, Row row, Bn bn, std::string_view eol,
                      std::size_t indent, Drain drain) {
    // About 40 bytes per member and 13 members per row.
    const std::size_t row_bytes = 13 * (indent + 48) + 64;
    if constexpr (std::is_same_v<Drain, std::nullptr_t>) {
        reserve_json_buffer(out, out.size() + 512 + row_count * row_bytes);
    } else {
        // With a drain the text is handed over between rows, so room for the threshold plus one
        // row is enough. At indent 0 a row is estimated at 13 x 48 + 64 = 688 bytes.
        reserve_json_buffer(
            out, std::min(out.size() + 512 + row_count * row_bytes, DRAIN_BYTES + 512 + row_bytes));
    }
    const std::size_t in1 = indent + 2;
    const std::size_t in2 = indent + 4;
    const std::size_t in3 = indent + 6;
    out += '{';
    member(out, eol, in1, "hours_per_day", true);
    append_double(out, r.hours_per_day);
    member(out, eol, in1, "days");
    append_double(out, r.days);
    member(out, eol, in1, "operators_required");
    append_double(out, r.operators_required);
    member(out, eol, in1, "line_throughput_horizon");
    append_double(out, r.line_throughput_horizon);
    member(out, eol, in1, "line_throughput_phour");
    append_double(out, r.line_throughput_phour);
    member(out, eol, in1, "bottleneck");
    if (has_bottleneck) {
        const auto [bnNum, bnName] = bn();
        out += '[';
        out += eol;
        out.append(in2, ' ');
        append_integer(out, bnNum);
        out += ',';
        out += eol;
        out.append(in2, ' ');
        append_json_string(out, bnName);
        out += eol;
        out.append(in1, ' ');
        out += ']';
    } else {
        out += "null";
    }
    member(out, eol, in1, "op_rows");
    if (row_count == 0) {
        out += "[]";
    } else {
        out += '[';
        for (std::size_t i = 0; i < row_count; ++i) {
            if constexpr (!std::is_same_v<Drain, std::nullptr_t>) {
                // Checked before a row is added, so the last row and the closing brackets are
                // still in `out` on return, and the caller has to write that remainder itself. A
                // drain that left the text in place would be called again with it before every
                // further row.
                if (out.size() >= DRAIN_BYTES) {
                    drain(out);
                }
            }
            const auto [opNum, opName, fig] = row(i);
            if (i != 0) {
                out += ',';
            }
            out += eol;
            out.append(in2, ' ');
            out += '{';
            member(out, eol, in3, "op_num", true);
            append_integer(out, opNum);
            member(out, eol, in3, "op_name");
            append_json_string(out, opName);
            const std::pair<std::string_view, double> numbers[] = {
                {"installed_capacity", fig.installed_capacity},
                {"setup_loss", fig.setup_loss},
                {"inefficiency_loss", fig.inefficiency_loss},
                {"scrap", fig.scrap},
                {"rework", fig.rework},
                {"availcapacity", fig.availcapacity},
                {"throughput", fig.throughput},
                {"received", fig.received},
                {"utilization", fig.utilization},
                {"uptime", fig.uptime}};
            for (const auto& [key, value] : numbers) {
                member(out, eol, in3, key);
                append_double(out, value);
            }
            member(out, eol, in3, "bn_flag");
            append_integer(out, fig.bn_flag);
            out += eol;
            out.append(in2, ' ');
            out += '}';
        }
        out += eol;
        out.append(in1, ' ');
        out += ']';
    }
    out += eol;
    out.append(indent, ' ');
    out += '}';
}

} // namespace

void append_json(std::string& out, const LineResult& r, std::string_view eol, std::size_t indent) {
    append_line_json(
        out, r, r.bottleneck.has_value(), r.op_rows.size(),
        [&r](std::size_t i) {
            // The tuple type is spelled out so that the name is a view and the figures a reference
            // into `r`; deduced types would copy both for each row.
            const auto& row = r.op_rows[i];
            return std::tuple<long long, std::string_view, const OperationResult&>(
                row.op_num, row.op_name, row);
        },
        [&r] {
            return std::pair<long long, std::string_view>(r.bottleneck->op_num,
                                                          r.bottleneck->op_name);
        },
        eol, indent, nullptr);
}

// `ops` must hold at least as many entries as r.ops, in the same order: row i takes its number and
// name from ops[i], and the bottleneck is an index into `ops` too. Nothing here checks the
// lengths.
void append_json(std::string& out, const LineFigures& r, std::span<const OperationInput> ops,
                 std::string_view eol, std::size_t indent,
                 const std::function<void(std::string&)>& drain) {
    auto row = [&r, ops](std::size_t i) {
        return std::tuple<long long, std::string_view, const OperationFigures&>(
            ops[i].op_num, ops[i].op_name, r.ops[i]);
    };
    auto bn = [&r, ops] {
        const auto& op = ops[*r.bottleneck];
        return std::pair<long long, std::string_view>(op.op_num, op.op_name);
    };
    // An empty std::function throws when called, so its absence is turned into the nullptr
    // variant, which also reserves for the whole text at once.
    if (drain) {
        append_line_json(out, r, r.bottleneck.has_value(), r.ops.size(), row, bn, eol, indent,
                         drain);
    } else {
        append_line_json(out, r, r.bottleneck.has_value(), r.ops.size(), row, bn, eol, indent,
                         nullptr);
    }
}

boost::json::object to_json(const LineResult& r) {
    boost::json::object o;
    o.emplace("hours_per_day", r.hours_per_day);
    o.emplace("days", r.days);
    o.emplace("operators_required", r.operators_required);
    o.emplace("line_throughput_horizon", r.line_throughput_horizon);
    o.emplace("line_throughput_phour", r.line_throughput_phour);
    if (r.bottleneck) {
        boost::json::array bn;
        bn.emplace_back(r.bottleneck->op_num);
        bn.emplace_back(r.bottleneck->op_name);
        o.emplace("bottleneck", std::move(bn));
    } else {
        o.emplace("bottleneck", nullptr);
    }
    boost::json::array rows;
    rows.reserve(r.op_rows.size());
    for (const auto& row : r.op_rows) {
        rows.emplace_back(to_json(row));
    }
    o.emplace("op_rows", std::move(rows));
    return o;
}

} // namespace zal
