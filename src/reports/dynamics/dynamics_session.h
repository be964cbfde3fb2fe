#pragma once

#include "engine/line_dynamics.h"
#include "reports/message.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Line Dynamics window's state and rules without any widget: the parameters table of one
// model, reading and checking what is typed in it, saving it with the model, the run options
// and the texts of every result figure. The window keeps one DynamicsSession, forwards edits
// and commands to it, runs the simulation it prepares and shows the texts it returns.

namespace zal::dynamics {

inline constexpr std::string_view WINDOW_TITLE = "Line Dynamics";

// The text a cell or field shows for an unlimited buffer; "unlimited", any case, or a blank
// line-wide field, reads as one.
inline constexpr std::string_view UNLIMITED_TEXT = "unlimited";

// What a cell of the parameters table holds once read: blank (the line-wide value applies), a
// value, or a problem worded for the user.
template <typename T> struct CellReading {
    std::optional<T> value;
    std::string problem; // empty when the text reads
    bool ok() const { return problem.empty(); }
};

// MTTR in minutes, above 0; "1,5" and "1.5" are the same. Blank reads as no value.
CellReading<double> read_mttr_text(std::string_view text);
// Coefficient of variation, from 0 to 10. Blank reads as no value.
CellReading<double> read_cv_text(std::string_view text);
// Buffer capacity: a whole number of pieces, 0 or more, or "unlimited". Blank reads as no
// value.
CellReading<BufferCapacity> read_buffer_text(std::string_view text);

// How the table and its fields write a value back.
std::string mttr_text(double minutes);
std::string cv_text(double cv);
std::string buffer_text(const BufferCapacity& b);

// One row of the parameters table: an operation of the model, with its own values as typed
// (blank where the line-wide value applies).
struct ParameterRow {
    long long op_num = 0;
    std::string op_name;
    std::string mttr;
    std::string cv;
    std::string buffer_after; // unused on the last row, which has no buffer after it
};

// The columns of the table, in order.
enum ParameterColumn { COL_NUM, COL_OPERATION, COL_MTTR, COL_CV, COL_BUFFER, PARAMETER_COLUMNS };
inline constexpr std::string_view PARAMETER_HEADERS[PARAMETER_COLUMNS] = {
    "Num", "Operation", "MTTR (min)", "cv", "Buffer after (pcs)"};

// The run options as typed.
struct RunFields {
    std::string days = "20";
    std::string warmup_days = "1";
    std::string replications = "10";
    std::string seed = "1";
    bool buffer_plan = false;
    std::string plan_slots = "10";
};

struct DynamicsSession {
    std::string db_path;            // the workbook file read last
    boost::json::object workbook;   // its top level, as stored (models and line_dynamics)
    std::vector<std::string> names; // model names, sorted
    std::string selection;          // the model shown
    boost::json::array operations;  // the selection's operations, as stored
    DynamicsParameters stored;      // the selection's parameters in the file
    std::string stored_problem;     // why the stored parameters could not be used, if so

    // The table: line-wide values, then one row per operation in list order.
    std::string default_mttr;
    std::string default_cv;
    std::string default_buffer;
    std::vector<ParameterRow> rows;

    RunFields run;

    // The last finished run, of `result_model` with `result_options`.
    std::optional<SimulationResult> result;
    RunOptions result_options;
    std::string result_model;
};

// Reads the workbook file as it is on disk; the selection stays when the model still exists,
// else becomes the first name, and the table shows its stored parameters. On failure returns
// "Line Dynamics" / "Could not open the workbook.\n\nDetails: {e}" and leaves the session as it
// was.
std::optional<reports::Message> load_db(DynamicsSession& s, const std::string& path);

// Shows `name`'s operations and stored parameters in the table (unsaved edits are dropped: ask
// has_pending_edits first). The last result stays until the next run.
void select_model(DynamicsSession& s, const std::string& name);

// Puts the stored parameters (or the defaults when they cannot be read) into the table.
void show_parameters(DynamicsSession& s, const DynamicsParameters& p);

// Sets one cell's text; rows of the same operation number share their values, so the cell of
// each of them takes it.
void set_cell(DynamicsSession& s, std::size_t row, ParameterColumn column, const std::string& text);

// Sets every operation's buffer at once: the line-wide buffer becomes `text` and no row keeps
// its own. Returns the problem when `text` does not read, changing nothing.
std::optional<reports::Message> set_every_buffer(DynamicsSession& s, std::string_view text);

// The parameters the table says, or the first problem in it ("Num 20, MTTR (min): ..."). Rows
// of one operation number share their values: the first of them is read. Stored values of
// operation numbers the model no longer has are kept.
struct TableReading {
    std::optional<DynamicsParameters> parameters;
    std::string problem;
};
TableReading read_table(const DynamicsSession& s);

// The problem of one cell, empty when it reads; what the window marks and tells beside it.
std::string cell_problem(const DynamicsSession& s, std::size_t row, ParameterColumn column);

// True when the table says something other than what is stored (a cell that does not read
// counts as an edit).
bool has_pending_edits(const DynamicsSession& s);

// Save parameters: writes the table's parameters with the model through the store, on the file
// as it is on disk now. A table that does not read, a file that is no workbook, a model no
// longer in the file or a write that fails (a read-only file included) leaves the file as it
// was and returns the reason as an error; on success the stored parameters are the table's and
// the message says so.
reports::Message save_parameters(DynamicsSession& s);

// The options the run fields give, or the first problem with them.
struct OptionsReading {
    std::optional<RunOptions> options;
    std::string problem;
};
OptionsReading read_run_fields(const RunFields& f);

// Everything a run needs, copied so that it can go to another thread.
struct RunRequest {
    std::string model;
    boost::json::array operations;
    DynamicsParameters parameters;
    RunOptions options;
};
// The run the table and the fields describe, or the message that says why there is none.
struct RunPreparation {
    std::optional<RunRequest> request;
    std::optional<reports::Message> message;
};
RunPreparation prepare_run(const DynamicsSession& s);

// Takes a finished run's result as the one the window shows.
void take_result(DynamicsSession& s, const RunRequest& request, SimulationResult result);

// Texts of the window, the CSV file and the PDF ------------------------------------------------

struct Figure {
    std::string caption;
    std::string value;
};

// Simulated throughput with its interval, static throughput, loss, per scheduled hour, work in
// process, lead time, and the bottleneck with its criterion.
std::vector<Figure> headline(const SimulationResult& r);

// "How the bottleneck is chosen: ..." for the chart and the reports.
std::string bottleneck_note();

struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// Per operation: Num, Operation, Working, Blocked, Starved, Down, Output/day; line order.
TextTable states_table(const SimulationResult& r);
// Per buffer: After op, Capacity, Mean content, Full, Empty.
TextTable buffers_table(const SimulationResult& r);
// The buffer plan in step order: Step, After op, Capacity, Throughput/day, Gain.
TextTable plan_table(const SimulationResult& r);
// One sentence on the plan: none asked, no slot pays, or what the slots give.
std::string plan_summary(const SimulationResult& r, const RunOptions& o);
// What was simulated: days, warm-up, replications, seed, events.
std::string run_summary(const SimulationResult& r, const RunOptions& o);

// Shares as the window writes them: 0.4567 -> "45.7 %".
std::string share_text(double fraction);

// The whole report as CSV: model and run, headline figures, then the three tables with a
// heading line each; numbers without thousands separators. CR LF ends.
std::string dynamics_csv(std::string_view model, const SimulationResult& r, const RunOptions& o);
// Writes dynamics_csv beside the target and renames it over. Throws FileError.
void write_dynamics_csv(const std::string& path, std::string_view model, const SimulationResult& r,
                        const RunOptions& o);

reports::Message export_success(std::string_view what, std::string_view path);
reports::Message export_failure(std::string_view what, std::string_view error);
// What the export buttons say before the first run.
reports::Message nothing_to_export();

} // namespace zal::dynamics
