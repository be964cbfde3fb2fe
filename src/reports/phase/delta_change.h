#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Change detection of the Phase Report: two model records of one workbook are compared
// operation by operation and every difference becomes one DeltaChange, in a fixed order.
// Nothing here modifies the models or fails on malformed data.

namespace zal::phase {

// Special `field` values of a change.
inline constexpr std::string_view FIELD_RENAME = "op_name";
inline constexpr std::string_view FIELD_ADDED = "__added__";
inline constexpr std::string_view FIELD_REMOVED = "__removed__";

// One change of the change list. Detection fills the fields up to `summary`; the window fills
// `phase` and `notes`; the cumulative recomputation (phase_plan.h) fills the six KPI fields.
struct DeltaChange {
    long long seq = 0;         // 1-based position in the list; renumbered whenever shown
    long long op_num = 0;      // operation the change belongs to
    std::string op_name;       // that operation's name
    std::string field;         // compared key, FIELD_RENAME/Added/Removed, or empty (read from CSV)
    std::string field_label;   // lower-case label used in the summary ("cycle time")
    std::string variable;      // shown name of the variable ("Cycle Time")
    std::string unit;          // "seconds", "hrs", "min", "%" or empty
    boost::json::value before; // a double when both sides are numeric, else the raw value
    boost::json::value after;  // same rules; percent fields hold fractions (0.85)
    std::optional<double> delta; // after - before when both sides are numeric
    std::string summary;         // one sentence describing the change
    std::string phase;           // "", "1".."5" from the window; any text when read from CSV
    std::string notes;
    // Cumulative KPIs: the line with this change and every change above it applied.
    std::optional<double> throughput_hr; // pieces per day (one-day horizon), despite the name
    std::optional<double> operators_req;
    std::optional<double> productivity; // pieces per operator-hour
    std::optional<double> pcs_per_day;
    std::optional<double> pcs_per_hour;
    std::optional<double> hours_per_day;
    // An added operation: the improved model's record of it, inserted into the working line
    // when the change is applied. Null for every other change and for a change read from a file.
    boost::json::value added_operation;

    bool operator==(const DeltaChange&) const = default;
};

// One compared operation field: its key, the label inside summaries, the shown variable name
// and the unit as written in summaries.
struct FieldMeta {
    std::string_view key;
    std::string_view label;
    std::string_view variable;
    std::string_view unit;
};

// The nine compared fields, in comparison order. pieces_per_cycle and shifts_per_day are not
// compared.
const std::array<FieldMeta, 9>& compare_fields();

// The table entry of a compared field, or of the rename/added/removed kinds; null otherwise.
const FieldMeta* _field_meta(std::string_view key);

// Operation records of a model in stored order: the first of "operations", "ops",
// "data"."operations", "model"."operations" that is a list; entries that are not records are
// dropped.
std::vector<const boost::json::object*> _extract_operations(const boost::json::value& model);

// The list _extract_operations reads, or null; for code that edits a model in place.
const boost::json::array* operations_list(const boost::json::value& model);
boost::json::array* operations_list(boost::json::value& model);

// The key under which `op` holds `field`: the field's candidate keys in order (aliases such as
// "ct" or "machines"), each matched exactly first and then ignoring ASCII case (the last such
// key of the record); nullopt when none matches. Other fields are their own only candidate.
std::optional<std::string> _canonical_field(const boost::json::object& op, std::string_view field);

// Operation number: a number truncated toward zero; a text that is an integer literal (blanks
// around it allowed); otherwise (10.0 as text, OP10, null, missing) nullopt.
std::optional<long long> _get_op_num(const boost::json::object& op);

// Operation name as text, untrimmed; empty when absent or null.
std::string _get_op_name(const boost::json::object& op);

// A number, or nullopt: null gives nullopt, booleans 1/0, numbers themselves, texts only when
// the whole trimmed text is a decimal number ("45", " 45.5 ", "1e3"; not "45 s", "85%", "1,5").
std::optional<double> _safe_float(const boost::json::value& v);

// Fixed-point text of a numeric value (no grouping, half to even); the value's own text
// otherwise, empty for null.
std::string _fmt_num(const boost::json::value& v, int decimals = 2);

// Shown unit: seconds -> "s", hours -> "h", minutes -> "min", "%"/"pct" -> "%" (looked up
// trimmed and lower-cased); blank gives empty; anything else is returned unchanged.
std::string _abbr_unit(std::string_view unit);

// The summary sentence of a field change, for example "Reduce cycle time from 45.00 to 40.00
// seconds." or "Increase uptime from 85.00% to 90.00%.".
std::string _build_summary(std::string_view field_label, const boost::json::value& before,
                           const boost::json::value& after, std::string_view unit);

// The change list between two model records: by operation number ascending; within one
// operation the rename first, then the compared fields in table order; an added or removed
// operation is a single change (an added one carries the improved record in added_operation).
// Changes are numbered 1..n; KPI fields stay empty.
std::vector<DeltaChange> _detect_changes(const boost::json::value& baseline,
                                         const boost::json::value& improved);

// The change as a JSON record with its nineteen fields in declaration order (the added
// operation's record is not among them); before/after as stored, missing KPIs and delta as null.
boost::json::object to_json(const DeltaChange& c);

// Numbers `seq` 1..n in list order.
void renumber(std::vector<DeltaChange>& changes);

} // namespace zal::phase
