#pragma once

#include "engine/line_computation.h"
#include "engine/workbook_lines.h"
#include "reports/message.h"

#include <boost/json/object.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Compare Models: every model of the workbook file side by side, each computed as it is stored,
// with each figure's change against one model chosen as the base. The window keeps one
// ComparisonSession, forwards the base, the two fields and the sort to it and shows the texts
// it returns; the command-line tool prints the same rows as JSON.

namespace zal::comparison {

inline constexpr std::string_view WINDOW_TITLE = "Compare Models";

// What the window says the figures are.
inline constexpr std::string_view DESCRIPTION =
    "Every model of the workbook as it is stored in the file, computed as the reports compute "
    "them: operations in stored order, over the days given. Edits not yet saved are not "
    "included. Each figure stands beside its change against the base model: green is better, "
    "red is worse, grey is equal.";

// The figures of one model, as the serial line computation gives them.
struct ModelFigures {
    double line_throughput_horizon = 0.0; // pieces over the horizon
    double line_throughput_phour = 0.0;   // pieces per scheduled hour
    double hours_per_day = 0.0;           // scheduled hours per day
    double operators_required = 0.0;
    double productivity = 0.0; // pieces per scheduled hour per operator; 0 without operators
    std::optional<Bottleneck> bottleneck;
};

struct ModelRow {
    std::string name;
    std::optional<ModelFigures> figures; // none when the model cannot be computed
    std::string error;                   // why not; empty with figures
    // With a demand and figures: whether the throughput reaches demand x days, and the pieces
    // short over the horizon (0 when met).
    std::optional<bool> demand_met;
    std::optional<double> gap;
};

// The figures that have a change against the base, each with the way that counts as better.
enum class Figure { throughput, per_hour, hours, operators, productivity, gap };
inline constexpr std::array<Figure, 6> FIGURES = {Figure::throughput,   Figure::per_hour,
                                                  Figure::hours,        Figure::operators,
                                                  Figure::productivity, Figure::gap};

// More pieces, per hour and per operator are better; fewer scheduled hours, operators and
// pieces short are.
bool higher_is_better(Figure f);

// The figure's value in a row; none without figures, and for the gap without a demand.
std::optional<double> figure_value(const ModelRow& row, Figure f);

enum class ChangeKind { better, worse, equal };

struct FigureChange {
    double difference = 0.0;
    std::optional<double> percent; // none when the base value is 0
    ChangeKind kind = ChangeKind::equal;
};

// The change of `value` against `base`; equal when the two differ by no more than rounding
// noise (a millionth of a percent of the larger). None when either is missing.
std::optional<FigureChange> figure_change(Figure f, std::optional<double> value,
                                          std::optional<double> base);

// palette::BETTER_GREEN better, WORSE_RED worse, MUTED_INK equal: the Phase Report's variation
// colours.
std::string_view change_colour(ChangeKind k);
std::string_view change_word(ChangeKind k); // "better", "worse", "equal"

// The table's columns; a click on a caption sorts by the column's figure.
enum Column {
    COL_MODEL,
    COL_THROUGHPUT,
    COL_THROUGHPUT_CHANGE,
    COL_PER_HOUR,
    COL_PER_HOUR_CHANGE,
    COL_HOURS,
    COL_HOURS_CHANGE,
    COL_OPERATORS,
    COL_OPERATORS_CHANGE,
    COL_PRODUCTIVITY,
    COL_PRODUCTIVITY_CHANGE,
    COL_BOTTLENECK,
    COL_DEMAND,
    COL_DEMAND_CHANGE,
    COLUMN_COUNT
};

struct ComparisonSession {
    std::string db_path;            // the workbook file read last
    WorkbookLines lines;            // its models, read straight into the computation's operations
    std::vector<std::string> names; // model names, sorted
    std::string base;               // the base model; empty without models
    std::string days_text = "1";
    std::string demand_text;
    // One row per model: the base first, then the others in the sort's order.
    std::vector<ModelRow> rows;
    double days = 1.0;            // the horizon the rows were computed over
    std::optional<double> demand; // pieces per day the rows were measured against
    int sort_column = COL_MODEL;  // a Column
    bool sort_descending = false;
    std::string status; // what the window says instead of a table; empty with rows
    // Every model's figures over `computed_days`, in `names` order: typing a demand or
    // choosing another base computes nothing again.
    std::vector<ModelRow> computed;
    std::optional<double> computed_days;
};

// Reads the workbook file as it is on disk; the base stays when the model still exists, else
// becomes the first name. A file that is not a workbook has no models. On failure returns
// "Compare Models" / "Could not open the workbook.\n\nDetails: {e}" and leaves the session as it
// was. Recomputes on success.
std::optional<reports::Message> load_db(ComparisonSession& s, const std::string& path);

// Puts the models already read into the session (the benchmark and the tests start here).
void set_lines(ComparisonSession& s, WorkbookLines lines);

// Computes the rows for the fields, the base and the sort. Never fails: a model the computation
// cannot read is a row with its error and no figures.
void recompute(ComparisonSession& s);

// Chooses another base (a name of the workbook) and reorders the rows; figures are kept.
void set_base(ComparisonSession& s, const std::string& name);

// Sorts by a column, ascending; the same column again turns the order round. A change column
// sorts as its figure, the bottleneck by operation number, the demand by the pieces short. The
// base stays first, models without figures come last, and equal values keep name order.
void sort_by(ComparisonSession& s, int column);

const ModelRow* base_row(const ComparisonSession& s);

// Texts of the window, the CSV file and the PDF ------------------------------------------------

struct TableCell {
    std::string text;
    std::string spoken;               // what a screen reader says: caption, value
    std::optional<ChangeKind> change; // a change cell's colour
    bool align_left = false;          // names and texts; figures align right
};

struct ComparisonTable {
    std::vector<std::string> header;
    std::vector<std::string> header_notes; // the caption's tooltip; empty where it says all
    std::vector<std::vector<TableCell>> rows;
    // Rows of models that cannot be computed: the error is in COL_THROUGHPUT and spans the rest.
    std::vector<bool> error_rows;
};

ComparisonTable comparison_table(const ComparisonSession& s);

// "1 day", "5 days", and the demand ("1,200 pcs/day" or "None"), for the headings.
std::string horizon_text(const ComparisonSession& s);
std::string demand_text(const ComparisonSession& s);

// The base, horizon and demand, then one record per row with the figures and their changes;
// numbers without thousands separators. CR LF ends.
std::string comparison_csv(const ComparisonSession& s);
// Writes comparison_csv beside the target and renames it over. Throws FileError.
void write_comparison_csv(const std::string& path, const ComparisonSession& s);

// {"base": NAME, "models": [...]} in the table's order: per model its name, the five figures,
// the bottleneck ([number, name] or null), demand_met and gap (null without a demand) and error
// (null unless the model cannot be computed, and then every figure is null).
boost::json::object comparison_json(const ComparisonSession& s);

// The information shown when there is nothing to export, or none.
std::optional<reports::Message> export_precheck(const ComparisonSession& s);
reports::Message export_success(std::string_view what, std::string_view path);
reports::Message export_failure(std::string_view what, std::string_view error);

} // namespace zal::comparison
