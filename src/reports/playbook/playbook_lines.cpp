/*
 * Reads models from a workbook's JSON, splits their operations into playbook lines of one operator
 * or a fraction of one, and works out operator letters and the throughput and productivity
 * figures. A model passes through a tolerant lookup that accepts several key names and nestings,
 * then each operation's quantity is split into lines. The letter sets come from those lines: full
 * lines take the first letters and fractional lines choose among the rest. The functions keep no
 * state, but some return pointers into the JSON they were given, so that JSON must outlive the
 * results.
 */
#include "reports/playbook/playbook_lines.h"

#include "engine/coerce.h"
#include "engine/line_computation.h"
#include "engine/workbook.h"
#include "reports/text_format.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zal::playbook {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of a run of digits starting at i.
std::size_t digits_at(std::string_view s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && is_digit(s[j])) {
        ++j;
    }
    return j - i;
}

// Tries each position as the start of an optional sign and digits; the first one with digits
// decides the result.
std::optional<double> first_number_in(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t j = i;
        const bool negative = s[j] == '-';
        if (s[j] == '-' || s[j] == '+') {
            ++j;
        }
        std::size_t n = digits_at(s, j);
        // A sign with no digit right behind it is passed over, so "a - 12" gives 12 and not -12.
        if (n == 0) {
            continue;
        }
        std::string text = negative ? "-" : "";
        text.append(s.substr(j, n));
        j += n;
        // Thousands groups: a comma followed by exactly three digits (and no fourth).
        while (j < s.size() && s[j] == ',' && digits_at(s, j + 1) >= 3) {
            // Drops the comma and keeps the group: "1,234,567.5" is gathered as "1", "234", "567"
            // and ".5", giving 1234567.5.
            text.append(s.substr(j + 1, 3));
            j += 4;
            if (digits_at(s, j) > 0) {
                // ",2345": the regex takes ",234" and stops before the fifth digit.
                break;
            }
        }
        // The point counts only with a digit behind it, so the full stop in "12." is left out.
        if (j + 1 < s.size() && s[j] == '.' && digits_at(s, j + 1) > 0) {
            const std::size_t f = digits_at(s, j + 1);
            text += '.';
            text.append(s.substr(j + 1, f));
        }
        // A number that cannot be held as a finite value ends the search with no result; later
        // numbers in the text are not tried.
        const auto v = parse_number(text);
        return v && std::isfinite(*v) ? v : std::nullopt;
    }
    return std::nullopt;
}

// Gives null both for a missing key and for a value that is not an object, so callers need no type
// check first.
const boost::json::value* member(const boost::json::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

// First value among `keys` that is present and truthy.
const boost::json::value* first_present(const boost::json::object& op,
                                        std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (const auto* v = op.if_contains(key); v && reports::is_truthy(*v)) {
            return v;
        }
    }
    return nullptr;
}

} // namespace

boost::json::object to_json(const PlaybookLine& line) {
    boost::json::object o;
    o.emplace("op_num", line.op_num);
    o.emplace("op_name", line.op_name);
    o.emplace("qty", line.qty);
    o.emplace("operator", line.operator_name);
    return o;
}

bool is_full_line(const PlaybookLine& line) {
    // The tolerance equals that of _fmt_qty, so every full line is written as "1".
    return std::fabs(line.qty - 1.0) <= 1e-9;
}

// Null and blank text give the default, and so does text without a number. Booleans count as 1 or
// 0.
std::optional<double> _safe_float(const boost::json::value& v, std::optional<double> def) {
    if (v.is_null()) {
        return def;
    }
    if (v.is_bool()) {
        return v.get_bool() ? 1.0 : 0.0;
    }
    if (const auto n = json_number(v)) {
        return n;
    }
    // Anything else is read as text, where the first number in it counts ("366 pcs").
    const std::string text = reports::value_text(v);
    const std::string_view t = trim(text);
    if (t.empty()) {
        return def;
    }
    const auto n = first_number_in(t);
    return n ? n : def;
}

double _safe_float(const boost::json::value& v, double def) {
    // The other overload returns either a number or the default, and the default is set here, so
    // the result always holds a value.
    return *_safe_float(v, std::optional<double>(def));
}

boost::json::value _read_json(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        // The reader reports failure by status; throwing its text lets _reload_models put it into
        // the message shown.
        throw std::runtime_error(r.error);
    }
    // A member of a local is not moved on return by itself; the explicit move avoids copying the
    // whole document.
    return std::move(r.content);
}

std::vector<NamedModel> _extract_models(const boost::json::value& workbook) {
    std::vector<NamedModel> out;
    if (!workbook.is_object()) {
        return out;
    }
    const auto& root = workbook.get_object();
    // An object under "models" settles the matter, even an empty one; the other two layouts are
    // then not tried.
    if (const auto* models = root.if_contains("models"); models && models->is_object()) {
        for (const auto& kv : models->get_object()) {
            out.push_back({std::string(kv.key()), kv.value()});
        }
        return out;
    }
    if (const auto* list = root.if_contains("models_list"); list && list->is_array()) {
        for (const auto& e : list->get_array()) {
            if (!e.is_object()) {
                continue;
            }
            const auto* name = first_present(e.get_object(), {"name", "model_name", "title"});
            if (!name) {
                continue;
            }
            std::string text = reports::value_text(*name);
            // Names stay unique: a later entry with the same name replaces the earlier model but
            // keeps its place in the list.
            auto it = std::find_if(out.begin(), out.end(),
                                   [&text](const NamedModel& m) { return m.name == text; });
            if (it != out.end()) {
                it->model = e;
            } else {
                out.push_back({std::move(text), e});
            }
        }
        return out;
    }
    // Last layout: the root itself maps names to models, and values that are not objects are
    // skipped.
    for (const auto& kv : root) {
        if (kv.value().is_object()) {
            out.push_back({std::string(kv.key()), kv.value()});
        }
    }
    return out;
}

std::vector<std::string> sorted_model_names(const std::vector<NamedModel>& models) {
    std::vector<std::string> names;
    names.reserve(models.size());
    for (const auto& m : models) {
        names.push_back(m.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer refers to an element of `models` and becomes invalid when that vector changes or is
// destroyed.
const boost::json::value* find_model(const std::vector<NamedModel>& models, std::string_view name) {
    for (const auto& m : models) {
        if (m.name == name) {
            return &m.model;
        }
    }
    return nullptr;
}

std::vector<const boost::json::object*> _extract_operations(const boost::json::value& model) {
    const boost::json::value* paths[6] = {member(model, "operations"),
                                          member(model, "ops"),
                                          member(model, "rows"),
                                          member(model, "op_rows"),
                                          nullptr,
                                          nullptr};
    if (const auto* data = member(model, "data")) {
        paths[4] = member(*data, "operations");
    }
    if (const auto* inner = member(model, "model")) {
        paths[5] = member(*inner, "operations");
    }
    std::vector<const boost::json::object*> ops;
    // The first path holding an array wins, even when the array is empty; the lists are never
    // merged. Entries that are not objects are skipped.
    for (const auto* p : paths) {
        if (p && p->is_array()) {
            for (const auto& e : p->get_array()) {
                if (e.is_object()) {
                    ops.push_back(&e.get_object());
                }
            }
            break;
        }
    }
    return ops;
}

std::string _get_op_num(const boost::json::object& op) {
    const auto* v = first_present(op, {"op_num", "num", "operation_number", "Operation Number"});
    return v ? reports::value_text(*v) : std::string();
}

std::string _get_op_name(const boost::json::object& op) {
    const auto* v = first_present(op, {"op_name", "operation", "operation_name", "Operation"});
    return v ? reports::value_text(*v) : std::string();
}

// Key order sets the priority: the equipment count is used only when no operator key has a truthy
// value.
double _get_operator_qty(const boost::json::object& op) {
    const auto* v =
        first_present(op, {"operators_required", "Operators Required", "operator_qty",
                           "Operator Quantity", "equipment_available", "Equipment Available"});
    return v ? _safe_float(*v, 0.0) : 0.0;
}

// An unknown time stays empty instead of becoming 0, and the estimate then leaves the operation
// out.
std::optional<double> _get_cycle_time_sec(const boost::json::object& op) {
    const auto* v =
        first_present(op, {"cycle_time_sec", "cycle_time", "Cycle Time", "ct_sec", "CT", "ct"});
    return v ? _safe_float(*v, std::nullopt) : std::nullopt;
}

namespace {

// One machine is assumed when the count is missing or holds no number.
double equipment_count(const boost::json::object& op) {
    const auto* v = first_present(op, {"equipment_available", "Equipment Available"});
    return v ? _safe_float(*v, 1.0) : 1.0;
}

} // namespace

std::string too_many_lines_text(double needed) {
    return "El modelo necesita " + reports::format_grouped(needed, 0) +
           " líneas de operador; un playbook admite como máximo " +
           reports::format_grouped(static_cast<double>(MAX_PLAYBOOK_LINES), 0) + ".";
}

namespace {

struct OperationSplit {
    double whole = 0.0;
    bool fractional = false;
};

// 2.5 gives 2 whole lines and a fraction. The 1e-9 lifts a value just under a whole number, so
// 2.9999999999 counts as 3, and a remainder of at most 1e-6 is dropped. NaN, infinite, zero and
// negative quantities give no split.
std::optional<OperationSplit> split_of(double qty) {
    if (!(qty > 0.0) || !std::isfinite(qty)) {
        return std::nullopt;
    }
    const double whole = std::floor(qty + 1e-9);
    return OperationSplit{whole, qty - whole > 1e-6};
}

} // namespace

std::vector<PlaybookLine> _build_lines_from_model(const boost::json::value& model) {
    const auto ops = _extract_operations(model);
    // Counted first, so that a huge quantity is refused before anything is built.
    double needed = 0.0;
    // Uses the same split as the building loop below, so the count matches the lines built. A sum
    // too large for a double becomes infinite and is refused as well.
    for (const auto* op : ops) {
        if (const auto split = split_of(_get_operator_qty(*op))) {
            needed += split->whole + (split->fractional ? 1.0 : 0.0);
        }
    }
    if (needed > static_cast<double>(MAX_PLAYBOOK_LINES)) {
        throw PlaybookTooLarge(too_many_lines_text(needed));
    }
    std::vector<PlaybookLine> lines;
    // The cast needs the limit check above, which keeps the count within range.
    lines.reserve(static_cast<std::size_t>(needed));
    for (const auto* op : ops) {
        const double qty = _get_operator_qty(*op);
        const auto split = split_of(qty);
        if (!split) {
            continue;
        }
        const std::string num = _get_op_num(*op);
        const std::string name = _get_op_name(*op);
        for (double k = 0; k < split->whole; k += 1.0) {
            lines.push_back({num, name, 1.0, {}});
        }
        if (split->fractional) {
            // Carries only the rest: a quantity of 2.5 ends as lines of 1, 1 and 0.5. The operator
            // stays empty until one is chosen.
            lines.push_back({num, name, qty - split->whole, {}});
        }
    }
    return lines;
}

double _headcount_total(const std::vector<PlaybookLine>& lines) {
    double total = 0.0;
    for (const auto& l : lines) {
        // The comparison leaves out negative quantities and NaN, either of which would distort the
        // sum.
        if (l.qty > 0.0) {
            total += l.qty;
        }
    }
    return total;
}

// Counts in base 26 without a zero digit, hence the decrement before each digit. Index 25 gives
// "Z"; index 26 starts at 27, yields "A", leaves 1, yields another "A", and gives "AA".
std::string operator_letter(std::size_t index) {
    std::string out;
    std::size_t n = index + 1;
    while (n > 0) {
        --n;
        out.insert(out.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return out;
}

std::optional<std::size_t> operator_letter_index(std::string_view letter) {
    // Seven letters already name more operators than any playbook holds.
    if (letter.empty() || letter.size() > 7) {
        return std::nullopt;
    }
    std::size_t n = 0;
    for (char c : letter) {
        if (c < 'A' || c > 'Z') {
            return std::nullopt;
        }
        // Reverses operator_letter: "AB" gives 1, then 1 x 26 + 2 = 28, and the index is 27.
        n = n * 26 + static_cast<std::size_t>(c - 'A' + 1);
    }
    return n - 1;
}

std::vector<std::string> _operator_letters_n(long long n) {
    // The limit bounds the memory used for a huge headcount, and a negative count gives an empty
    // list.
    n = std::clamp(n, 0LL, MAX_OPERATOR_LETTERS);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (long long i = 0; i < n; ++i) {
        out.push_back(operator_letter(static_cast<std::size_t>(i)));
    }
    return out;
}

bool LetterSets::offers(std::string_view choice) const {
    constexpr std::string_view prefix = "Operator ";
    if (choice.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const auto index = operator_letter_index(choice.substr(prefix.size()));
    // Letters run from A without gaps and the full ones come first, so comparing positions is
    // enough. With one full letter out of three, B and C are offered, A is not.
    return index && *index >= full_letters.size() && *index < letters.size();
}

LetterSets _operator_letter_sets(const std::vector<PlaybookLine>& lines) {
    LetterSets s;
    s.headcount = _headcount_total(lines);
    const double nearest = std::round(s.headcount);
    // Fractions summed in floating point can miss a whole number slightly. Within 1e-6 the nearest
    // one is taken, so a sum just above 2 does not add a third operator; 1.75 is rounded up to 2.
    const double total =
        std::fabs(s.headcount - nearest) <= 1e-6 ? nearest : std::ceil(s.headcount);
    // An infinite headcount has no integer form and gives 0 operators, hence no letters.
    s.total_operators = std::isfinite(total) ? truncate_to_integer(total) : 0;
    s.letters = _operator_letters_n(s.total_operators);
    std::size_t full = 0;
    for (const auto& l : lines) {
        if (l.qty > 0.0 && is_full_line(l)) {
            ++full;
        }
    }
    // There can be more full lines than letters when the letter list was capped or the headcount
    // is not finite; without this the cut would lie past the end.
    full = std::min(full, s.letters.size());
    const auto cut = s.letters.begin() + static_cast<std::ptrdiff_t>(full);
    s.full_letters.assign(s.letters.begin(), cut);
    s.fractional_letters.assign(cut, s.letters.end());
    return s;
}

std::vector<std::string> operator_choices(const LetterSets& sets) {
    std::vector<std::string> choices;
    choices.reserve(sets.fractional_letters.size());
    for (const auto& letter : sets.fractional_letters) {
        choices.push_back("Operator " + letter);
    }
    return choices;
}

namespace {

constexpr std::array<std::string_view, 7> THROUGHPUT_KEYS = {
    "line_throughput_phour", "throughput_hr", "throughput_per_hour", "throughput_phour",
    "Throughput/Hr",         "throughput",    "Throughput"};
constexpr std::array<std::string_view, 5> PRODUCTIVITY_KEYS = {
    "productivity", "Productivity", "productivity_hr_per_op", "pcs_per_hour_per_op",
    "pcs_hr_per_op"};

template <std::size_t N>
std::optional<double> first_number(const boost::json::object& rec,
                                   const std::array<std::string_view, N>& keys) {
    // Presence is enough here, so a stored 0 is accepted as a figure. A value without a number
    // lets the next key be tried.
    for (const auto key : keys) {
        if (const auto* v = rec.if_contains(key)) {
            if (const auto n = _safe_float(*v, std::nullopt)) {
                return n;
            }
        }
    }
    return std::nullopt;
}

} // namespace

ModelKpis _compute_model_kpis(const boost::json::value& model) {
    ModelKpis k;
    if (model.is_object()) {
        const auto& rec = model.get_object();
        k.throughput_per_hour = first_number(rec, THROUGHPUT_KEYS);
        k.productivity = first_number(rec, PRODUCTIVITY_KEYS);
        // Figures at the model's top level have priority. The nested records fill only what is
        // still empty, in this order.
        for (const auto nested : {"kpis", "results", "summary", "metrics", "overall"}) {
            const auto* sub = rec.if_contains(nested);
            if (!sub || !sub->is_object()) {
                continue;
            }
            if (!k.throughput_per_hour) {
                k.throughput_per_hour = first_number(sub->get_object(), THROUGHPUT_KEYS);
            }
            if (!k.productivity) {
                k.productivity = first_number(sub->get_object(), PRODUCTIVITY_KEYS);
            }
        }
    }
    if (k.throughput_per_hour && k.productivity) {
        return k;
    }
    // The computation fills gaps only; figures stored in the model are kept. Productivity needs a
    // positive operator count because it is a division.
    try {
        const LineResult r = compute_serial_line(model, 1.0);
        const double tph = r.line_throughput_phour;
        const double ops = r.operators_required;
        if (!k.throughput_per_hour) {
            k.throughput_per_hour = tph;
        }
        if (!k.productivity && ops > 0.0) {
            k.productivity = tph / ops;
        }
        if (k.throughput_per_hour && k.productivity) {
            return k;
        }
    } catch (const std::exception&) {
        // A model the computation cannot read falls through to the estimate.
    }
    double headcount = 0.0;
    std::optional<double> throughput;
    for (const auto* op : _extract_operations(model)) {
        const double qty = _get_operator_qty(*op);
        // Operators count even when the operation has no usable cycle time, since the skip below
        // concerns capacity only.
        if (qty > 0.0) {
            headcount += qty;
        }
        const auto ct = _get_cycle_time_sec(*op);
        if (!ct || *ct <= 0.0) {
            continue;
        }
        // Pieces per hour of one operation: 2 machines at 30 seconds give 2 x 3600 / 30 = 240. The
        // slowest operation limits the line, so the minimum is kept.
        const double capacity = equipment_count(*op) * 3600.0 / *ct;
        throughput = throughput ? std::min(*throughput, capacity) : capacity;
    }
    ModelKpis est;
    est.throughput_per_hour = throughput;
    // With 240 pieces per hour and 4 operators the productivity is 60; without operators it stays
    // unknown.
    if (throughput && headcount > 0.0) {
        est.productivity = *throughput / headcount;
    }
    return est;
}

std::string _activity_cell_text(std::string_view text, long long max_chars) {
    const std::string_view t = trim(text);
    if (t.empty() || max_chars <= 4) {
        return {};
    }
    const auto limit = static_cast<std::size_t>(max_chars);
    // Length is measured in code points, not bytes, so accented letters count as one each.
    if (reports::count_code_points(t) <= limit) {
        return std::string(t);
    }
    // The three dots are part of the limit: at 18, a longer text keeps at most 15 characters.
    // Trimming first avoids a blank before the dots.
    return std::string(reports::trim_right(reports::first_code_points(t, limit - 3))) + "...";
}

} // namespace zal::playbook
