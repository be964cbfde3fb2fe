#pragma once

#include "engine/capacity_analysis.h"
#include "reports/message.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Capacity Analysis window's state and rules without any widget: the window keeps one
// CapacitySession, forwards the model choice and the two fields to it, recomputes through it
// and shows the texts it returns.

namespace zal::capacity {

inline constexpr std::string_view WINDOW_TITLE = "Capacity Analysis";

// Why a lever can lower the line, told wherever such levers are listed.
inline constexpr std::string_view LOWERING_NOTE =
    "These changes lower the line's throughput: they send more pieces to an operation that is "
    "already fed past the point where its utilization reaches its uptime, and there the extra "
    "pieces cost more in rework and inefficiency than they bring.";

struct CapacitySession {
    std::string db_path;            // the workbook file read last
    boost::json::object models;     // its models, as stored
    std::vector<std::string> names; // model names, sorted
    std::string selection;
    std::string days_text = "1";
    std::string demand_text;
    std::optional<CapacityAnalysis> analysis; // of the selection with the two fields
    std::string status; // what the window says instead of figures; empty when there are figures
    // The analysis without a demand for `levers_for` (model, days): typing a demand reruns only
    // the plan. Dropped when the file is read again.
    std::optional<CapacityAnalysis> levers;
    std::optional<std::pair<std::string, double>> levers_for;
};

// The number a field holds: thousands separated by commas as the window writes numbers
// ("1,500", "1,500.5"), else a comma as the decimal point ("2,5"); none when blank or not a
// number.
std::optional<double> read_field_number(std::string_view text);

// The horizon the days field gives: blank, 0, negative or not a number is 1.
double read_days_text(std::string_view text);

// The demand the field gives (pieces per day); none when blank, not a number, 0 or negative.
std::optional<double> read_demand_text(std::string_view text);

// True when a field holds something that is not a number.
bool field_text_unreadable(std::string_view text);

// What the window says beside a field: the value it understood ("Read as 1,500 pcs/day"), or,
// as a problem, that the text is not a number and what is used instead. Empty for a blank
// demand.
struct FieldNote {
    std::string text;
    bool problem = false;
};
FieldNote days_note(std::string_view text);
FieldNote demand_note(std::string_view text);

// The definition of the load column, told where the column is.
inline constexpr std::string_view LOAD_DEFINITION = "(received + rework) ÷ net capacity";

// Reads the workbook file as it is on disk; the selection stays when the model still exists,
// else becomes the first name. A file that is not a workbook has no models. On failure returns
// "Capacity Analysis" / "Could not open the workbook.\n\nDetails: {e}" and leaves the session as
// it was. Recomputes on success.
std::optional<reports::Message> load_db(CapacitySession& s, const std::string& path);

// Runs the analysis for the current selection and fields. Never fails: a model the computation
// cannot read leaves no figures and says why in `status`.
void recompute(CapacitySession& s);

// Texts of the window, the CSV file and the PDF ------------------------------------------------

struct Headline {
    std::string caption;
    std::string value;
};

// Line throughput, demand, gap, takt time.
std::vector<Headline> headline(const CapacitySession& s);

struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // What a column means, where its caption alone does not say (empty for the others): the
    // window shows it as the caption's tooltip and accessible description.
    std::vector<std::string> header_notes = {};
};

TextTable operations_table(const CapacityAnalysis& a);     // in constraint order
TextTable improvements_table(const CapacityAnalysis& a);   // best first
TextTable lowering_table(const CapacityAnalysis& a);       // levers with a loss, in line order
TextTable equipment_plan_table(const CapacityAnalysis& a); // additions in line order

// One sentence on the equipment plan (or why there is none).
std::string equipment_plan_summary(const CapacityAnalysis& a);

// The three tables (and the lowering levers when there are any) with a heading line each, after
// the model, horizon and headline figures; numbers without thousands separators. CR LF ends.
std::string capacity_csv(const CapacitySession& s);

// Writes capacity_csv beside the target and renames it over. Throws FileError.
void write_capacity_csv(const std::string& path, const CapacitySession& s);

// The information shown when there is nothing to export, or none.
std::optional<reports::Message> export_precheck(const CapacitySession& s);
reports::Message export_success(std::string_view what, std::string_view path);
reports::Message export_failure(std::string_view what, std::string_view error);

} // namespace zal::capacity
