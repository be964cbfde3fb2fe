#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Playbook data: one model's operations split into lines of at most one operator each, the
// operator letters (A..Z, then AA, AB, ... as spreadsheet columns go), and the two KPIs of the
// playbook header. The
// playbook reads more shapes and key names than the workbook format. Nothing here reports
// anything: unreadable values take the defaults given.

namespace zal::playbook {

// One line of the playbook.
struct PlaybookLine {
    std::string op_num;  // operation number as text, empty when none
    std::string op_name; // empty when none
    double qty = 0.0;    // 1 for a full line, the remainder (0..1) for a fractional one
    // The chosen operator of a fractional line, "Operator {letter}", or empty; always empty
    // for a full line. Named `operator` in files and JSON.
    std::string operator_name;

    bool operator==(const PlaybookLine&) const = default;
};

// The line as JSON: op_num, op_name, qty, operator.
boost::json::object to_json(const PlaybookLine& line);

// A line whose quantity is 1 within 1e-9.
bool is_full_line(const PlaybookLine& line);

// The playbook's number reader: null gives `def`; booleans 1/0; numbers themselves; any other
// value is read as trimmed text, from the first run of an optional sign, digits, optional
// groups of "," and exactly three digits, and an optional point with digits ("366 pcs" -> 366,
// "1,234.5 pcs/hr" -> 1234.5, "1,23" -> 1, ".5" -> 5). No run gives `def`.
std::optional<double> _safe_float(const boost::json::value& v, std::optional<double> def);
double _safe_float(const boost::json::value& v, double def = 0.0);

// Parsed UTF-8 JSON file; throws std::runtime_error naming the file and the reason.
boost::json::value _read_json(const std::string& path);

struct NamedModel {
    std::string name;
    boost::json::value model;
};

// Models of parsed workbook content, the first case that applies: not a mapping gives none;
// "models" a mapping gives its entries in stored order; "models_list" a list gives every record
// with a non-empty "name", "model_name" or "title" (a later one with the same name replaces an
// earlier one in its place); otherwise every top-level record, named by its key.
std::vector<NamedModel> _extract_models(const boost::json::value& workbook);

// Model names sorted ascending (code point order), as the window's drop-down lists them.
std::vector<std::string> sorted_model_names(const std::vector<NamedModel>& models);

// The model named exactly `name`, or null.
const boost::json::value* find_model(const std::vector<NamedModel>& models, std::string_view name);

// Operation records: the first of "operations", "ops", "rows", "op_rows", "data"."operations",
// "model"."operations" that is a list; only records count.
std::vector<const boost::json::object*> _extract_operations(const boost::json::value& model);

// Lookups taking the first key whose value is present and not empty, zero or false.
std::string _get_op_num(const boost::json::object& op);  // text form; empty when none
std::string _get_op_name(const boost::json::object& op); // text form; empty when none
// operators_required, Operators Required, operator_qty, Operator Quantity, equipment_available,
// Equipment Available; 0 when none. For a workbook operation this is its equipment count.
double _get_operator_qty(const boost::json::object& op);
std::optional<double> _get_cycle_time_sec(const boost::json::object& op);

// Most lines one playbook holds, from a model or a CSV file: a typo such as 1e9 equipment in a
// small file would otherwise ask for a billion rows.
inline constexpr std::size_t MAX_PLAYBOOK_LINES = 100000;

// A model or file that needs more than MAX_PLAYBOOK_LINES lines; what() says so for the user.
class PlaybookTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of PlaybookTooLarge for `needed` lines.
std::string too_many_lines_text(double needed);

// Lines of a model, operation by operation in stored order: floor(qty + 1e-9) full lines, then
// one fractional line when the remainder exceeds 1e-6; no line for a quantity of 0 or less.
// Throws PlaybookTooLarge, before building any, when they would be more than MAX_PLAYBOOK_LINES.
std::vector<PlaybookLine> _build_lines_from_model(const boost::json::value& model);

// Sum of the quantities above 0.
double _headcount_total(const std::vector<PlaybookLine>& lines);

// The letter of the operator at `index` (from 0), as spreadsheet columns are named: 0 "A",
// 25 "Z", 26 "AA", 27 "AB", 701 "ZZ", 702 "AAA".
std::string operator_letter(std::size_t index);
// The index of a letter written that way (capitals only), or nullopt for any other text.
std::optional<std::size_t> operator_letter_index(std::string_view letter);

// Most operator letters: a playbook's headcount is at most its number of lines, except for
// quantities typed into a CSV file, which are cut to this many operators.
inline constexpr long long MAX_OPERATOR_LETTERS = static_cast<long long>(MAX_PLAYBOOK_LINES);

// The first n letters, n clamped to 0..MAX_OPERATOR_LETTERS.
std::vector<std::string> _operator_letters_n(long long n);

struct LetterSets {
    double headcount = 0.0;
    long long total_operators = 0;    // the headcount rounded up, or the whole number within 1e-6
    std::vector<std::string> letters; // "A" ... "E"
    std::vector<std::string> full_letters;       // the first ones, one per full line
    std::vector<std::string> fractional_letters; // the rest, offered to the fractional lines

    // Whether `choice` is "Operator {letter}" of a fractional letter.
    bool offers(std::string_view choice) const;
};
LetterSets _operator_letter_sets(const std::vector<PlaybookLine>& lines);

// The choices of every fractional line: "Operator {letter}" for each fractional letter.
std::vector<std::string> operator_choices(const LetterSets& sets);

struct ModelKpis {
    std::optional<double> throughput_per_hour;
    std::optional<double> productivity; // pieces per hour per operator
};
// Stored values on the model (or in its "kpis", "results", "summary", "metrics", "overall"
// record) first; then the serial line computation with a one-day horizon; then, when still
// incomplete, an estimate from cycle times and equipment that replaces everything found.
ModelKpis _compute_model_kpis(const boost::json::value& model);

// An activity name cut to fit a PDF cell: trimmed; empty when max_chars is 4 or less; names
// longer than max_chars keep their first max_chars - 3 characters (trailing blanks removed)
// and end in "...". Characters are Unicode code points.
std::string _activity_cell_text(std::string_view text, long long max_chars);

} // namespace zal::playbook
