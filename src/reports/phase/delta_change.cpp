/*
 * Turns two model records into an ordered list of changes, and supplies the field lookup and
 * number reading this rests on. Operations are pulled from whichever list the record holds,
 * indexed by operation number, and paired by that number. Each pair's fields are found through
 * alias keys, reduced to numbers where possible and compared, and a sentence is built for each
 * difference. The tables at the top drive this: one fixes which fields are compared and their
 * wording, the other the keys accepted for each. The operation pointers used on the way belong to
 * the models, while a finished change owns copies of its data.
 */
#include "reports/phase/delta_change.h"

#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "reports/text_format.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace zal::phase {

namespace {

// Row order is the order of changes within one operation. The unit is more than display text: a
// unit of exactly "%" makes _detect_changes turn both values into fractions and makes the summary
// multiply them by 100 again.
constexpr std::array<FieldMeta, 9> COMPARE_FIELDS = {{
    {"cycle_time_sec", "cycle time", "Cycle Time", "seconds"},
    {"availability_hours_per_day", "available hours per day", "Avail Hours/Day", "hrs"},
    {"equipment_available", "available equipment", "Equipment", ""},
    {"operators_per_equipment", "operators per equipment", "Ops/Equip", ""},
    {"setups_per_day", "setups per day", "Setups/Day", ""},
    {"minutes_per_setup", "minutes per setup", "Min/Setup", "min"},
    {"uptime_pct", "uptime", "Uptime", "%"},
    {"scrap_pct", "scrap", "Scrap", "%"},
    {"rework_pct", "rework", "Rework", "%"},
}};

// These three stay out of COMPARE_FIELDS because _detect_changes loops over that table with
// lookup; a rename, addition or removal is decided from names and operation numbers instead.
constexpr FieldMeta RENAME_META{FIELD_RENAME, "operation name", "Operation Name", ""};
constexpr FieldMeta ADDED_META{FIELD_ADDED, "added operation", "Added Operation", ""};
constexpr FieldMeta REMOVED_META{FIELD_REMOVED, "removed operation", "Removed Operation", ""};

// count is the number of keys in use. The array has room for five and the unused places are empty
// texts, so a loop over the whole array could match a record key that is itself empty.
struct Candidates {
    std::string_view field;
    std::array<std::string_view, 5> keys;
    std::size_t count;
};

// Alias order is priority order, with the field's own name first. A new compared field needs a row
// here only if it has aliases, since lookup falls back to the field name itself. The last two rows
// serve the name and number of an operation rather than a compared value.
constexpr std::array<Candidates, 11> CANDIDATES = {{
    {"cycle_time_sec", {"cycle_time_sec", "cycle_time", "ct_sec", "ct"}, 4},
    {"availability_hours_per_day",
     {"availability_hours_per_day", "hours_per_day", "avail_hours_per_day"},
     3},
    {"equipment_available", {"equipment_available", "machines", "machine_count", "equip"}, 4},
    {"operators_per_equipment", {"operators_per_equipment", "operators", "ops_per_machine"}, 3},
    {"setups_per_day", {"setups_per_day", "setups"}, 2},
    {"minutes_per_setup", {"minutes_per_setup", "mins_per_setup"}, 2},
    {"uptime_pct", {"uptime_pct", "uptime", "efficiency_pct"}, 3},
    {"scrap_pct", {"scrap_pct", "scrap"}, 2},
    {"rework_pct", {"rework_pct", "rework"}, 2},
    {"op_name", {"op_name", "operation", "name"}, 3},
    {"op_num", {"op_num", "num", "number", "op", "operation_num"}, 5},
}};

// Only A to Z change, whatever the locale, so the bytes of non-ASCII UTF-8 text pass through
// untouched.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

// The key of `op` for one candidate: exact first, then the last key equal ignoring case.
const boost::json::key_value_pair* match_key(const boost::json::object& op,
                                             std::string_view candidate) {
    // An exact key wins even when other spellings exist: with both "CT" and "ct" in the record,
    // candidate "ct" gives the second.
    if (auto it = op.find(candidate); it != op.end()) {
        return &*it;
    }
    const boost::json::key_value_pair* found = nullptr;
    for (const auto& kv : op) {
        if (equals_ignoring_case(std::string_view(kv.key().data(), kv.key().size()), candidate)) {
            found = &kv;
        }
    }
    return found;
}

// Candidate order outranks the order of keys in the record: {"ct": 40, "cycle_time": 45} gives 45
// for cycle_time_sec. The search stops at the first key present, whatever its value, so
// {"cycle_time_sec": null, "ct": 40} gives null and not 40.
const boost::json::key_value_pair* lookup(const boost::json::object& op, std::string_view field) {
    for (const auto& c : CANDIDATES) {
        if (c.field == field) {
            for (std::size_t i = 0; i < c.count; ++i) {
                if (const auto* kv = match_key(op, c.keys[i])) {
                    return kv;
                }
            }
            return nullptr;
        }
    }
    return match_key(op, field);
}

// One shared null with static lifetime, so that value_of can return a reference, and
// _detect_changes can bind one, when a key is absent. A temporary null would dangle there.
const boost::json::value NULL_VALUE;

const boost::json::value& value_of(const boost::json::object& op, std::string_view field) {
    const auto* kv = lookup(op, field);
    return kv ? kv->value() : NULL_VALUE;
}

// Gives null for anything that is not an object, so operations_list can probe a malformed model
// without checking types first.
const boost::json::value* member(const boost::json::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

} // namespace

const std::array<FieldMeta, 9>& compare_fields() {
    return COMPARE_FIELDS;
}

// The pointer refers to a constant table entry and stays valid for the whole run; callers must not
// free it.
const FieldMeta* _field_meta(std::string_view key) {
    for (const auto& m : COMPARE_FIELDS) {
        if (m.key == key) {
            return &m;
        }
    }
    if (key == FIELD_RENAME) {
        return &RENAME_META;
    }
    if (key == FIELD_ADDED) {
        return &ADDED_META;
    }
    if (key == FIELD_REMOVED) {
        return &REMOVED_META;
    }
    return nullptr;
}

// The type decides, not mere presence: {"operations": null, "ops": [...]} moves on to "ops". An
// empty list does count as found and ends the search, even if a later path holds operations.
const boost::json::array* operations_list(const boost::json::value& model) {
    const boost::json::value* paths[] = {
        member(model, "operations"),
        member(model, "ops"),
        nullptr,
        nullptr,
    };
    // The nested paths can be tried only when the outer key exists; otherwise their entries stay
    // null and the loop below passes over them.
    if (const auto* data = member(model, "data")) {
        paths[2] = member(*data, "operations");
    }
    if (const auto* inner = member(model, "model")) {
        paths[3] = member(*inner, "operations");
    }
    for (const auto* p : paths) {
        if (p && p->is_array()) {
            return &p->get_array();
        }
    }
    return nullptr;
}

// Casting const away is valid because the argument itself is not const. Sharing the search
// guarantees that editing code changes the same list that detection reads.
boost::json::array* operations_list(boost::json::value& model) {
    return const_cast<boost::json::array*>(
        operations_list(static_cast<const boost::json::value&>(model)));
}

// The pointers reach into the model, so they are usable only while it lives and its list is not
// resized or replaced.
std::vector<const boost::json::object*> _extract_operations(const boost::json::value& model) {
    std::vector<const boost::json::object*> ops;
    if (const auto* list = operations_list(model)) {
        ops.reserve(list->size());
        for (const auto& e : *list) {
            if (e.is_object()) {
                ops.push_back(&e.get_object());
            }
        }
    }
    return ops;
}

// Returns the key as the record spells it, for example "Machines" for equipment_available, so a
// caller can address the existing member rather than add a second one under the standard name.
std::optional<std::string> _canonical_field(const boost::json::object& op, std::string_view field) {
    if (const auto* kv = lookup(op, field)) {
        return std::string(kv->key());
    }
    return std::nullopt;
}

std::optional<long long> _get_op_num(const boost::json::object& op) {
    const auto& v = value_of(op, "op_num");
    switch (v.kind()) {
    case boost::json::kind::int64:
        return v.get_int64();
    case boost::json::kind::uint64:
        return truncate_to_integer(static_cast<double>(v.get_uint64()));
    case boost::json::kind::double_: {
        const double d = v.get_double();
        // NaN and infinity have no integer value, so they count as no number.
        return std::isfinite(d) ? std::optional<long long>(truncate_to_integer(d)) : std::nullopt;
    }
    case boost::json::kind::string: {
        std::string_view t = trim(std::string_view(v.get_string().data(), v.get_string().size()));
        // std::from_chars accepts a leading minus but no plus, so one plus is removed by hand.
        // Without the check after it, "+-5" would be read as -5.
        if (!t.empty() && t[0] == '+') {
            t.remove_prefix(1);
            if (!t.empty() && t[0] == '-') {
                return std::nullopt;
            }
        }
        long long n = 0;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), n);
        // The end pointer must reach the end of the text: "10.0" stops at the point and "12a" at
        // the letter, and both give nullopt. A number too large for long long sets ec and is
        // refused too.
        if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) {
            return std::nullopt;
        }
        return n;
    }
    // Booleans land here, so true is not operation 1, although _safe_float reads it as 1.0.
    default:
        return std::nullopt;
    }
}

std::string _get_op_name(const boost::json::object& op) {
    return reports::value_text(value_of(op, "op_name"));
}

std::optional<double> _safe_float(const boost::json::value& v) {
    if (v.is_bool()) {
        return v.get_bool() ? 1.0 : 0.0;
    }
    if (v.is_string()) {
        // The whole text must be a plain decimal number: no unit, percent sign or comma.
        return parse_number(trim(std::string_view(v.get_string().data(), v.get_string().size())));
    }
    return json_number(v);
}

// The number test comes first, so a text such as " 45.5 " is reformatted as 45.50, while "45 s" is
// shown as it stands.
std::string _fmt_num(const boost::json::value& v, int decimals) {
    if (const auto d = _safe_float(v)) {
        return reports::format_fixed(*d, decimals);
    }
    return reports::value_text(v);
}

std::string _abbr_unit(std::string_view unit) {
    const std::string_view t = trim(unit);
    if (t.empty()) {
        return {};
    }
    std::string low(t);
    for (char& c : low) {
        c = lower_ascii(c);
    }
    if (low == "seconds" || low == "second" || low == "sec" || low == "secs" || low == "s") {
        return "s";
    }
    if (low == "hrs" || low == "hr" || low == "hour" || low == "hours" || low == "h") {
        return "h";
    }
    if (low == "min" || low == "mins" || low == "minute" || low == "minutes") {
        return "min";
    }
    if (low == "%" || low == "pct") {
        return "%";
    }
    return std::string(unit);
}

namespace {

// A percent value must arrive as a fraction: 0.85 becomes "85.00%". A value that is not a number
// is shown as its own text, without a percent sign.
std::string summary_value(const boost::json::value& v, bool percent) {
    const auto d = _safe_float(v);
    if (!d) {
        return reports::value_text(v);
    }
    return percent ? reports::format_fixed(*d * 100.0, 2) + "%" : reports::format_fixed(*d, 2);
}

} // namespace

// The verb needs both sides numeric; if either is missing or plain text, or both are equal, it
// stays "Change". Percent values already carry their sign from summary_value, so the unit is
// appended only for other units.
std::string _build_summary(std::string_view field_label, const boost::json::value& before,
                           const boost::json::value& after, std::string_view unit) {
    const auto b = _safe_float(before);
    const auto a = _safe_float(after);
    std::string verb = "Change";
    if (a && b) {
        if (*a < *b) {
            verb = "Reduce";
        } else if (*a > *b) {
            verb = "Increase";
        }
    }
    const bool percent = unit == "%";
    std::string s = verb;
    s += ' ';
    s += field_label;
    s += " from ";
    s += summary_value(before, percent);
    s += " to ";
    s += summary_value(after, percent);
    if (!percent && !unit.empty()) {
        s += ' ';
        s += unit;
    }
    s += '.';
    return s;
}

namespace {

// Copies the table's views into owned strings and leaves seq at 0, the KPIs empty and before and
// after null. Callers add what their kind of change needs; renumber sets seq at the end.
DeltaChange make_change(long long op_num, std::string op_name, const FieldMeta& meta) {
    DeltaChange c;
    c.op_num = op_num;
    c.op_name = std::move(op_name);
    c.field = std::string(meta.key);
    c.field_label = std::string(meta.label);
    c.variable = std::string(meta.variable);
    c.unit = std::string(meta.unit);
    return c;
}

// Operations without a readable number are left out, so they never appear in a change list. The
// map holds pointers into the model, which must outlive it.
std::map<long long, const boost::json::object*> index_by_number(const boost::json::value& model) {
    std::map<long long, const boost::json::object*> index;
    for (const auto* op : _extract_operations(model)) {
        if (const auto n = _get_op_num(*op)) {
            index[*n] = op; // a later operation with the same number wins
        }
    }
    return index;
}

} // namespace

// Works on the union of both models' operation numbers. A number found on one side gives one added
// or removed change and skips the field comparison; a number on both sides can give a rename plus
// one change for each differing field.
std::vector<DeltaChange> _detect_changes(const boost::json::value& baseline,
                                         const boost::json::value& improved) {
    const auto base = index_by_number(baseline);
    const auto impr = index_by_number(improved);
    // The set merges numbers present in both models and fixes the ascending order of the result,
    // independent of the order in which the models store their operations.
    std::set<long long> numbers;
    for (const auto& kv : base) {
        numbers.insert(kv.first);
    }
    for (const auto& kv : impr) {
        numbers.insert(kv.first);
    }

    std::vector<DeltaChange> changes;
    for (const long long num : numbers) {
        const auto bi = base.find(num);
        const auto ii = impr.find(num);
        if (bi == base.end()) {
            auto c = make_change(num, _get_op_name(*ii->second), ADDED_META);
            c.summary = "Operation added.";
            // A full copy of the record, so the change can be applied later without the improved
            // model.
            c.added_operation = *ii->second;
            changes.push_back(std::move(c));
            continue;
        }
        if (ii == impr.end()) {
            auto c = make_change(num, _get_op_name(*bi->second), REMOVED_META);
            c.summary = "Operation removed.";
            changes.push_back(std::move(c));
            continue;
        }
        const auto& b = *bi->second;
        const auto& i = *ii->second;
        const std::string base_name = _get_op_name(b);
        const std::string impr_name = _get_op_name(i);
        // A name missing on either side is not a rename; otherwise a record that merely lacks the
        // key would be reported. The comparison is exact, so a difference in case or blanks
        // counts.
        if (!base_name.empty() && !impr_name.empty() && base_name != impr_name) {
            auto c = make_change(num, impr_name, RENAME_META);
            c.before = boost::json::string(base_name);
            c.after = boost::json::string(impr_name);
            c.summary = "Change name from '" + base_name + "' to '" + impr_name + "'.";
            changes.push_back(std::move(c));
        }
        // Field changes carry the improved name, matching the rename above them, and fall back to
        // the baseline name when the improved record has none.
        const std::string& field_op_name = impr_name.empty() ? base_name : impr_name;
        for (const auto& meta : COMPARE_FIELDS) {
            const auto* bkv = lookup(b, meta.key);
            const auto* ikv = lookup(i, meta.key);
            if (!bkv && !ikv) {
                continue;
            }
            const auto& bv = bkv ? bkv->value() : NULL_VALUE;
            const auto& iv = ikv ? ikv->value() : NULL_VALUE;
            auto bn = _safe_float(bv);
            auto in = _safe_float(iv);
            // A stored 90 is 90 % to the computation; compare and show it as that fraction.
            const bool percent = meta.unit == "%";
            // Done before the comparison so that both sides share one scale. Uptime of 85 against
            // 90 becomes 0.85 against 0.9, and the delta is then 0.05, not 5.
            if (percent) {
                bn = bn ? std::optional<double>(_pct01(*bn)) : std::nullopt;
                in = in ? std::optional<double>(_pct01(*in)) : std::nullopt;
            }
            auto c = make_change(num, field_op_name, meta);
            if (bn && in) {
                const double d = *in - *bn;
                // The tolerance absorbs floating-point noise. It is absolute, and for percent
                // fields it applies to the fraction.
                if (std::fabs(d) <= 1e-9) {
                    continue;
                }
                c.before = *bn;
                c.after = *in;
                c.delta = d;
            } else {
                // Reached when at least one side is not a number. A missing key and an explicit
                // null compare equal here, as do two identical texts, so neither gives a change.
                // delta stays empty for those that do.
                if (bv == iv) {
                    continue;
                }
                // The side that is numeric is still stored as a fraction, because the summary
                // multiplies by 100; the raw 90 would be shown as 9000.00%.
                c.before = percent && bn ? boost::json::value(*bn) : bv;
                c.after = percent && in ? boost::json::value(*in) : iv;
            }
            c.summary = _build_summary(meta.label, c.before, c.after, meta.unit);
            changes.push_back(std::move(c));
        }
    }
    renumber(changes);
    return changes;
}

// Members keep this insertion order when the object is walked or written, so a new field's place
// here decides its place in the output. The reserved size should follow the number of members.
boost::json::object to_json(const DeltaChange& c) {
    boost::json::object o;
    o.reserve(19);
    o.emplace("seq", c.seq);
    o.emplace("op_num", c.op_num);
    o.emplace("op_name", c.op_name);
    o.emplace("field", c.field);
    o.emplace("field_label", c.field_label);
    o.emplace("variable", c.variable);
    o.emplace("unit", c.unit);
    o.emplace("before", c.before);
    o.emplace("after", c.after);
    o.emplace("delta", optional_number(c.delta));
    o.emplace("summary", c.summary);
    o.emplace("phase", c.phase);
    o.emplace("notes", c.notes);
    o.emplace("throughput_hr", optional_number(c.throughput_hr));
    o.emplace("operators_req", optional_number(c.operators_req));
    o.emplace("productivity", optional_number(c.productivity));
    o.emplace("pcs_per_day", optional_number(c.pcs_per_day));
    o.emplace("pcs_per_hour", optional_number(c.pcs_per_hour));
    o.emplace("hours_per_day", optional_number(c.hours_per_day));
    return o;
}

void renumber(std::vector<DeltaChange>& changes) {
    long long seq = 1;
    for (auto& c : changes) {
        c.seq = seq++;
    }
}

} // namespace zal::phase
