/*
 * Keeps an editable table of simulation parameters, turns it into a run request, and turns a
 * result into texts, tables and CSV; the session struct is the state these steps share. Loading a
 * workbook fills the model names and selects one, which sets the operations, the stored parameters
 * and the cell texts. What the user types stays text until the table is read as a whole; saving,
 * the pending-edit test and run preparation all use that one reading, so they agree on what is
 * valid. A result is taken back with the request it came from, and the text functions at the end
 * work from the result and its options alone.
 */
#include "reports/dynamics/dynamics_session.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/operation_fields.h"
#include "engine/workbook.h"
#include "engine/workbook_store.h"
#include "reports/capacity/capacity_session.h"
#include "reports/csv.h"
#include "reports/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace zal::dynamics {

namespace {

// A buffer bigger than this is no buffer an engineer sizes; it also keeps the count well
// inside the integer the simulation holds it in.
constexpr double MAX_BUFFER_SLOTS = 1e9;
// The simulation's own limit: beyond it the gamma times are almost all near zero.
constexpr double MAX_CV = 10.0;
// This limit and the next are doubles because they are compared with what whole_number returns,
// before the value is cast to int; the cast therefore cannot overflow.
constexpr double MAX_REPLICATIONS = 10000;
constexpr double MAX_PLAN_SLOTS = 1000;

// The sizes are compared first because this form of std::equal takes no end for b and would read
// past it if b were shorter.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // holding a UTF-8 byte above 127 can be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The shortest text that reads back as the same number: 30 -> "30", 2.5 -> "2.5".
std::string shortest(double v) {
    // The shortest form of a double takes at most 24 characters, so 64 are enough and the error
    // code needs no test. std::to_chars picks whichever notation is shorter, so 100000 becomes
    // "1e+05".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<double> whole_number(std::string_view text) {
    const auto d = capacity::read_field_number(text);
    if (!d || *d != std::floor(*d)) {
        return std::nullopt;
    }
    return d;
}

} // namespace

// A reading has three outcomes: a value, a problem, or neither for a blank text. Blank is not an
// error here because its meaning depends on the place: no override in a table row, but a refusal
// for the line-wide MTTR in read_table.
CellReading<double> read_mttr_text(std::string_view text) {
    if (trim(text).empty()) {
        return {};
    }
    const auto d = capacity::read_field_number(text);
    // Written as a negated "above 0" so that a NaN is refused too; a test for "0 or less" would be
    // false for it and let it through.
    if (!d || !(*d > 0.0)) {
        return {std::nullopt, "MTTR must be a number of minutes above 0"};
    }
    return {d, {}};
}

// Blank gives neither value nor problem, as in read_mttr_text. Unlike the MTTR, 0 is a valid
// entry, and the upper limit itself is accepted.
CellReading<double> read_cv_text(std::string_view text) {
    if (trim(text).empty()) {
        return {};
    }
    const auto d = capacity::read_field_number(text);
    if (!d || *d < 0.0 || *d > MAX_CV) {
        // The 10 is spelled out in this message, so it has to change together with MAX_CV.
        return {std::nullopt,
                "cv must be a number from 0 to 10 (0: every piece takes its mean time)"};
    }
    return {d, {}};
}

// Tries the word for an unlimited buffer, in any letter case, before reading a number. Blank and
// "0" differ: blank gives no value at all, while "0" gives a limited buffer with no slots.
CellReading<BufferCapacity> read_buffer_text(std::string_view text) {
    const auto t = trim(text);
    if (t.empty()) {
        return {};
    }
    if (equals_ignoring_case(t, UNLIMITED_TEXT)) {
        return {BufferCapacity{true, 0}, {}};
    }
    const auto d = whole_number(t);
    if (!d || *d < 0.0 || *d > MAX_BUFFER_SLOTS) {
        return {std::nullopt,
                "A buffer must be a whole number of pieces from 0 to 1,000,000,000, or "
                "\"unlimited\""};
    }
    // The range test above keeps the number at or below 1e9, so the cast to long long is exact.
    return {BufferCapacity{false, static_cast<long long>(*d)}, {}};
}

std::string mttr_text(double minutes) {
    return shortest(minutes);
}

std::string cv_text(double cv) {
    return shortest(cv);
}

// Writes the same word that read_buffer_text recognises, so a capacity shown in a cell reads back
// unchanged. The slot count is ignored when the buffer is unlimited.
std::string buffer_text(const BufferCapacity& b) {
    return b.unlimited ? std::string(UNLIMITED_TEXT) : std::to_string(b.slots);
}

// Reading and the table --------------------------------------------------------------------

std::optional<reports::Message> load_db(DynamicsSession& s, const std::string& path) {
    // Read into a local first: when this fails the function returns before touching the session,
    // and the workbook that was open stays usable.
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        return reports::Message{reports::Message::Kind::error, std::string(WINDOW_TITLE),
                                "Could not open the workbook.\n\nDetails: " + r.error};
    }
    s.db_path = path;
    // Content that is readable JSON but not a workbook is replaced by an empty object, which leads
    // to no names, an empty selection and no rows rather than to an error message.
    s.workbook = is_workbook(r.content) ? std::move(r.content.get_object()) : boost::json::object();
    s.names.clear();
    if (const auto* models = s.workbook.if_contains("models"); models && models->is_object()) {
        for (const auto& kv : models->get_object()) {
            s.names.emplace_back(kv.key());
        }
    }
    std::sort(s.names.begin(), s.names.end()); // by code point, as the model tab's selector
    // Reloading keeps the selected model if the new workbook still has it; otherwise the first
    // name in sorted order is taken, or an empty one when there are no models.
    std::string keep = s.selection;
    if (std::find(s.names.begin(), s.names.end(), keep) == s.names.end()) {
        keep = s.names.empty() ? std::string() : s.names.front();
    }
    // Called even when the name has not changed, because operations, rows and stored parameters
    // must come from the workbook just read. Cell texts that were not saved are replaced on the
    // way.
    select_model(s, keep);
    return std::nullopt;
}

// Rebuilds everything that depends on the model from s.workbook, so the workbook must be loaded
// first. The old state is cleared before the lookup; an empty or unknown name therefore leaves no
// operations and no rows instead of those of the previous model.
void select_model(DynamicsSession& s, const std::string& name) {
    s.selection = name;
    s.operations.clear();
    s.stored = DynamicsParameters{};
    s.stored_problem.clear();
    const auto* models = s.workbook.if_contains("models");
    const auto* model = models && models->is_object() && !name.empty()
                            ? models->get_object().if_contains(name)
                            : nullptr;
    if (model && model->is_object()) {
        if (const auto* ops = model->get_object().if_contains("operations");
            ops && ops->is_array()) {
            s.operations = ops->get_array();
        }
    }
    s.rows.clear();
    // Entries that are not objects get no row but stay in s.operations, so a row index is not
    // necessarily an index into the operations.
    for (const auto& op : s.operations) {
        if (!op.is_object()) {
            continue; // the run says why such a model cannot be simulated
        }
        const auto in = read_operation(op);
        s.rows.push_back(ParameterRow{in.op_num, in.op_name, {}, {}, {}});
    }
    if (!name.empty()) {
        // Unusable stored parameters do not stop the selection: s.stored still holds the defaults
        // set above, and the reason is kept in stored_problem for display.
        try {
            s.stored = stored_parameters(s.workbook, name);
        } catch (const DynamicsError& e) {
            s.stored_problem = "The stored parameters of this model cannot be used (" +
                               std::string(e.what()) + "); the defaults are shown.";
        }
    }
    // Comes last because it fills the cells of the rows built above from the parameters just read.
    show_parameters(s, s.stored);
}

// Writes texts and leaves s.stored alone, so showing other parameters than the stored ones counts
// as a pending edit. Each row's cells are cleared first; a cell left blank means that the
// operation has no value of its own.
void show_parameters(DynamicsSession& s, const DynamicsParameters& p) {
    s.default_mttr = mttr_text(p.mttr_min);
    s.default_cv = cv_text(p.cv);
    s.default_buffer = buffer_text(p.buffer);
    for (auto& row : s.rows) {
        row.mttr.clear();
        row.cv.clear();
        row.buffer_after.clear();
        // Looked up by operation number, not by row position, so rows that share a number show the
        // same values.
        const auto it = p.operations.find(operation_key(row.op_num));
        if (it == p.operations.end()) {
            continue;
        }
        if (it->second.mttr_min) {
            row.mttr = mttr_text(*it->second.mttr_min);
        }
        if (it->second.cv) {
            row.cv = cv_text(*it->second.cv);
        }
        if (it->second.buffer_after) {
            row.buffer_after = buffer_text(*it->second.buffer_after);
        }
    }
}

namespace {

// Maps a column to the row's text that holds it. Null marks a column that cannot be edited, which
// set_cell relies on to ignore such a column.
std::string* cell_text(ParameterRow& row, ParameterColumn column) {
    switch (column) {
    case COL_MTTR:
        return &row.mttr;
    case COL_CV:
        return &row.cv;
    case COL_BUFFER:
        return &row.buffer_after;
    default:
        return nullptr;
    }
}

// Names a cell in a problem message, for example "Num 20, " followed by the column's header. The
// enum value is the index into PARAMETER_HEADERS, so the two must keep the same order.
std::string place(const ParameterRow& row, ParameterColumn column) {
    return "Num " + std::to_string(row.op_num) + ", " + std::string(PARAMETER_HEADERS[column]);
}

} // namespace

// Stores the text as typed, without checking it; cell_problem and read_table judge it later. It
// goes into every row with the same operation number, because parameters are kept per number and
// read_table takes the values of the first such row.
void set_cell(DynamicsSession& s, std::size_t row, ParameterColumn column,
              const std::string& text) {
    // The index is tested first, since the second test already accesses the row.
    if (row >= s.rows.size() || !cell_text(s.rows[row], column)) {
        return;
    }
    const auto key = s.rows[row].op_num;
    for (auto& r : s.rows) {
        if (r.op_num == key) {
            *cell_text(r, column) = text;
        }
    }
}

// Makes one size apply to the whole line by setting the line-wide text and clearing the rows' own
// buffers. Nothing changes when the text is blank or wrong. The size is written back through
// buffer_text, so a differently cased "unlimited" ends up in its standard spelling.
std::optional<reports::Message> set_every_buffer(DynamicsSession& s, std::string_view text) {
    const auto b = read_buffer_text(text);
    if (!b.ok() || !b.value) {
        return reports::Message{reports::Message::Kind::warning, "Set every buffer",
                                b.ok() ? std::string("Type a buffer size first.") : b.problem};
    }
    s.default_buffer = buffer_text(*b.value);
    for (auto& r : s.rows) {
        r.buffer_after.clear();
    }
    return std::nullopt;
}

// Gives the problem of one cell, or an empty text when there is none; a row or column outside the
// editable ones also gives an empty text. read_table uses the same function, so a cell marked as
// wrong is one that also stops saving and running.
std::string cell_problem(const DynamicsSession& s, std::size_t row, ParameterColumn column) {
    if (row >= s.rows.size()) {
        return {};
    }
    const auto& r = s.rows[row];
    switch (column) {
    case COL_MTTR:
        return read_mttr_text(r.mttr).problem;
    case COL_CV:
        return read_cv_text(r.cv).problem;
    case COL_BUFFER:
        // No buffer follows the last operation, so whatever its cell holds is not judged.
        return row + 1 == s.rows.size() ? std::string() : read_buffer_text(r.buffer_after).problem;
    default:
        return {};
    }
}

// Turns the texts into parameters or into one problem, stopping at the first: line-wide fields,
// then rows from top to bottom. Blank line-wide fields are treated differently: the MTTR is
// required, the cv becomes 0 and the buffer a default BufferCapacity. Problem texts carry no final
// full stop, because the callers add it.
TableReading read_table(const DynamicsSession& s) {
    DynamicsParameters p;
    const auto mttr = read_mttr_text(s.default_mttr);
    if (!mttr.ok() || !mttr.value) {
        return {std::nullopt,
                "Line-wide MTTR (min): " +
                    (mttr.ok() ? std::string("type a number of minutes above 0") : mttr.problem)};
    }
    p.mttr_min = *mttr.value;
    const auto cv = read_cv_text(s.default_cv);
    if (!cv.ok()) {
        return {std::nullopt, "Line-wide cv: " + cv.problem};
    }
    p.cv = cv.value.value_or(0.0);
    const auto buffer = read_buffer_text(s.default_buffer);
    if (!buffer.ok()) {
        return {std::nullopt, "Line-wide buffer (pcs): " + buffer.problem};
    }
    p.buffer = buffer.value.value_or(BufferCapacity{});
    // Values kept for operation numbers the model no longer has stay with it.
    p.operations = s.stored.operations;
    // Operation numbers already handled. When several rows share a number the first one decides;
    // the later ones are still checked for problems, since that loop runs before the skip.
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const auto& r = s.rows[i];
        for (auto column : {COL_MTTR, COL_CV, COL_BUFFER}) {
            if (const auto problem = cell_problem(s, i, column); !problem.empty()) {
                return {std::nullopt, place(r, column) + ": " + problem};
            }
        }
        const auto key = operation_key(r.op_num);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(key);
        // The cells read here have passed cell_problem above, so a missing value can mean just one
        // thing: the cell is blank.
        OperationOverrides o;
        o.mttr_min = read_mttr_text(r.mttr).value;
        o.cv = read_cv_text(r.cv).value;
        // With three rows, row index 2 fails this test (3 < 3) and takes its buffer from the
        // stored parameters, so saving the table does not lose a value that cannot be edited
        // there.
        if (i + 1 < s.rows.size()) {
            o.buffer_after = read_buffer_text(r.buffer_after).value;
        } else if (const auto it = s.stored.operations.find(key); it != s.stored.operations.end()) {
            o.buffer_after = it->second.buffer_after; // the last row has no buffer to edit
        }
        // p.operations started as a copy of the stored overrides, so a row whose cells were
        // emptied must be erased or its old values would come back. Leaving no empty entry behind
        // also keeps the comparison in has_pending_edits exact.
        if (o == OperationOverrides{}) {
            p.operations.erase(key);
        } else {
            p.operations[key] = o;
        }
    }
    return {std::move(p), {}};
}

// Compares the values read, not the texts, so another spelling of the same number is no edit. A
// table that cannot be read counts as edited, because it holds something the stored parameters do
// not.
bool has_pending_edits(const DynamicsSession& s) {
    if (s.selection.empty()) {
        return false;
    }
    const auto t = read_table(s);
    return !t.parameters || *t.parameters != s.stored;
}

reports::Message save_parameters(DynamicsSession& s) {
    const std::string title = "Save parameters";
    auto refuse = [&title](std::string text) {
        return reports::Message{reports::Message::Kind::error, title, std::move(text)};
    };
    if (s.selection.empty()) {
        return refuse("There is no model to save parameters for.");
    }
    const auto t = read_table(s);
    if (!t.parameters) {
        return refuse("The parameters were not saved: " + t.problem + ".");
    }
    // Tested before the store is opened with create_missing, so that a workbook deleted or moved
    // meanwhile is reported here. The overload with an error code does not throw; a path that
    // cannot be examined gives false and is refused as well.
    std::error_code missing;
    if (!std::filesystem::exists(s.db_path, missing)) {
        return refuse("The parameters were not saved: the workbook file '" + s.db_path +
                      "' is no longer there.");
    }
    // This reading refuses to replace a file that is not a workbook.
    WorkbookStore store(s.db_path, StoreReading::create_missing);
    if (!store.readable()) {
        return refuse("The parameters were not saved: the file is not a workbook, so it is left "
                      "as it is.");
    }
    const auto done = save_parameters(store, s.selection, *t.parameters);
    if (!done) {
        // A model that has gone from the file since it was loaded gets its own message; other
        // failures pass on the store's text.
        if (done.kind() == StoreErrorKind::not_found) {
            return refuse("The parameters were not saved: the model '" + s.selection +
                          "' is no longer in the workbook.");
        }
        return refuse("Could not save the parameters.\n\nDetails: " + done.text());
    }
    // Updated after the write has succeeded, so a failed save leaves the edits pending and a good
    // one clears them.
    s.stored = *t.parameters;
    s.stored_problem.clear();
    // Brings the saved entries into the workbook in memory, since select_model reads from there
    // and would otherwise show the old parameters when the user comes back to this model. The rest
    // of s.workbook stays as it was loaded.
    if (const auto* entries = store.data().if_contains(WORKBOOK_KEY)) {
        s.workbook[WORKBOOK_KEY] = *entries;
    }
    return {reports::Message::Kind::info, title,
            "The parameters of '" + s.selection + "' are saved in the workbook."};
}

// Running ----------------------------------------------------------------------------------

OptionsReading read_run_fields(const RunFields& f) {
    // Fields are read in a fixed order and the first bad one ends the reading, so the user sees
    // one problem at a time. As in read_table, the problem has no final full stop; prepare_run
    // adds it.
    RunOptions o;
    const auto days = capacity::read_field_number(f.days);
    if (!days || !(*days > 0.0)) {
        return {std::nullopt, "Days must be a number above 0"};
    }
    o.days = *days;
    const auto warmup = capacity::read_field_number(f.warmup_days);
    if (!warmup || *warmup < 0.0) {
        return {std::nullopt, "Warm-up days must be a number, 0 or more"};
    }
    o.warmup_days = *warmup;
    const auto reps = whole_number(f.replications);
    if (!reps || *reps < 1.0 || *reps > MAX_REPLICATIONS) {
        return {std::nullopt, "Replications must be a whole number from 1 to 10,000"};
    }
    o.replications = static_cast<int>(*reps);
    // The seed is parsed as an integer and not through read_field_number, because a double holds
    // whole numbers exactly only up to 2^53 and a larger seed could silently change.
    const auto seed_text = trim(f.seed);
    std::uint64_t seed = 0;
    const auto parsed =
        std::from_chars(seed_text.data(), seed_text.data() + seed_text.size(), seed);
    // std::from_chars accepts no sign for an unsigned type, so "-1" fails, and a number too large
    // for 64 bits sets the error code. It stops at the first character that is not a digit, so the
    // end pointer must be compared to refuse "12a".
    if (seed_text.empty() || parsed.ec != std::errc() ||
        parsed.ptr != seed_text.data() + seed_text.size()) {
        return {std::nullopt, "The seed must be a whole number, 0 or more"};
    }
    o.seed = seed;
    // The slots field is looked at when a plan is wanted; without one, a wrong text left in it
    // does not block the run.
    if (f.buffer_plan) {
        const auto slots = whole_number(f.plan_slots);
        if (!slots || *slots < 1.0 || *slots > MAX_PLAN_SLOTS) {
            return {std::nullopt, "The buffer plan's slots must be a whole number from 1 to 1,000"};
        }
        o.buffer_plan_slots = static_cast<int>(*slots);
    }
    // The options are checked once more as a whole, after each field has passed, and a refusal
    // becomes an ordinary problem text instead of an exception for the caller.
    try {
        check_options(o);
    } catch (const DynamicsError& e) {
        return {std::nullopt, e.what()};
    }
    return {o, {}};
}

// Gives either a request or a warning and leaves the session unchanged. The run takes the
// parameters as they stand in the table, saved or not.
RunPreparation prepare_run(const DynamicsSession& s) {
    const std::string title = "Run";
    auto warn = [&title](std::string text) {
        return RunPreparation{std::nullopt, reports::Message{reports::Message::Kind::warning, title,
                                                             std::move(text)}};
    };
    if (s.selection.empty()) {
        return warn(s.names.empty() ? "This workbook has no models." : "Choose a model.");
    }
    // Tests the rows rather than the operations, so a model whose entries are all unusable is
    // stopped here too. If at least one is an object, the whole list goes into the request,
    // unusable entries included.
    if (s.rows.empty()) {
        return warn("The model '" + s.selection + "' has no operations to simulate.");
    }
    auto t = read_table(s);
    if (!t.parameters) {
        return warn("The parameters cannot be used: " + t.problem + ".");
    }
    auto o = read_run_fields(s.run);
    if (!o.options) {
        return warn("The run cannot start: " + o.problem + ".");
    }
    return {RunRequest{s.selection, s.operations, std::move(*t.parameters), *o.options},
            std::nullopt};
}

// Options and model name come from the request, not from the session's current fields, which may
// have been edited since the run was prepared; the result would otherwise be labelled with
// settings it was not made with.
void take_result(DynamicsSession& s, const RunRequest& request, SimulationResult result) {
    s.result = std::move(result);
    s.result_options = request.options;
    s.result_model = request.model;
}

// Texts ------------------------------------------------------------------------------------

namespace {

std::string pcs_per_day(double v) {
    return reports::format_grouped(v, 0) + " pcs/day";
}

// Gives "20 Welding" for a named operation and just "20" for one without a name, with no trailing
// blank.
std::string op_label(const OperationDynamics& op) {
    std::string t = std::to_string(op.op_num);
    if (!op.op_name.empty()) {
        t.append(" ").append(op.op_name);
    }
    return t;
}

std::string number(double v, int decimals) {
    return reports::format_fixed(v, decimals);
}

// Whole values are written without decimals whatever `decimals` says. The singular is for exactly
// 1: both 0 and 1.5 take the plural.
std::string plural(double v, std::string_view one, std::string_view many, int decimals = 0) {
    return reports::format_grouped(v, v == std::floor(v) ? 0 : decimals) + " " +
           std::string(v == 1.0 ? one : many);
}

} // namespace

// Takes a fraction, not a percentage: 0.256 becomes "25.6 %".
std::string share_text(double fraction) {
    return reports::format_fixed(fraction * 100.0, 1) + " %";
}

std::vector<Figure> headline(const SimulationResult& r) {
    std::vector<Figure> f;
    const auto& t = r.throughput_per_day;
    std::string simulated = pcs_per_day(t.mean);
    // Without a half-width there is no interval to compute, so its bounds are read inside this
    // branch and the other one says why they are absent.
    if (t.half_width) {
        simulated += " (95 % CI " + reports::format_grouped(t.ci_low(), 0) + " – " +
                     reports::format_grouped(t.ci_high(), 0) + ")";
    } else {
        simulated += " (one replication: no interval)";
    }
    f.push_back({"Simulated throughput", simulated});
    f.push_back({"Static throughput", pcs_per_day(r.static_throughput_per_day)});
    f.push_back({"Loss against static",
                 r.loss_pct ? reports::format_fixed(*r.loss_pct, 1) + " %" : std::string("-")});
    f.push_back(
        {"Per scheduled hour", reports::format_grouped(r.throughput_per_hour, 1) + " pcs/h"});
    f.push_back({"Work in process", reports::format_grouped(r.wip, 1) + " pcs"});
    f.push_back({"Lead time", reports::format_grouped(r.lead_time_min, 1) + " min"});
    std::string bottleneck = "None";
    // The bottleneck is an index into r.operations, not an operation number; the range test keeps
    // a bad index from being followed and leaves "None".
    if (r.bottleneck && *r.bottleneck < r.operations.size()) {
        const auto& op = r.operations[*r.bottleneck];
        // Working and down shares are added: 0.70 and 0.15 show as "85.0 %".
        bottleneck = op_label(op) + ", " + share_text(op.working + op.down) + " working or down";
    }
    f.push_back({"Dynamic bottleneck", bottleneck});
    return f;
}

// Uses the same criterion constant as the CSV, so the window and the exported file give the same
// definition.
std::string bottleneck_note() {
    return "The dynamic bottleneck is the operation with the " + std::string(BOTTLENECK_CRITERION) +
           " (ties: the first in line order).";
}

// The cells of each row must stay in the order of the headers, since nothing but their position
// ties them together.
TextTable states_table(const SimulationResult& r) {
    TextTable t{{"Num", "Operation", "Working", "Blocked", "Starved", "Down", "Output/day"}, {}};
    for (const auto& op : r.operations) {
        t.rows.push_back({std::to_string(op.op_num), op.op_name, share_text(op.working),
                          share_text(op.blocked), share_text(op.starved), share_text(op.down),
                          reports::format_grouped(op.output_per_day, 0) + " pcs"});
    }
    return t;
}

TextTable buffers_table(const SimulationResult& r) {
    TextTable t{{"After op", "Capacity", "Mean content", "Full", "Empty"}, {}};
    for (const auto& b : r.buffers) {
        t.rows.push_back({std::to_string(b.after_op_num),
                          b.capacity.unlimited
                              ? std::string(UNLIMITED_TEXT)
                              : plural(static_cast<double>(b.capacity.slots), "pc", "pcs"),
                          reports::format_grouped(b.mean_content, 1) + " pcs", share_text(b.full),
                          share_text(b.empty)});
    }
    return t;
}

// Each gain is measured against the step before, and the first against the simulated mean: with a
// mean of 400 and steps reaching 410 and 416, the gains are 10 and 6. A run without a plan gives a
// table with headers and no rows.
TextTable plan_table(const SimulationResult& r) {
    TextTable t{{"Step", "After op", "Capacity", "Throughput/day", "Gain"}, {}};
    if (!r.buffer_plan) {
        return t;
    }
    double before = r.throughput_per_day.mean;
    for (std::size_t k = 0; k < r.buffer_plan->size(); ++k) {
        const auto& step = (*r.buffer_plan)[k];
        const double gain = step.throughput_per_day - before;
        // Moved on after the gain is taken; done earlier, every gain would be 0.
        before = step.throughput_per_day;
        t.rows.push_back({std::to_string(k + 1), std::to_string(step.after_op_num),
                          plural(static_cast<double>(step.capacity), "pc", "pcs"),
                          pcs_per_day(step.throughput_per_day),
                          // Appended rather than prefixed: g++ 12 warns falsely on "+" + text.
                          std::string(gain < 0.0 ? "-" : "+")
                              .append(reports::format_grouped(std::fabs(gain), 1))
                              .append(" pcs")});
    }
    return t;
}

// Tells three cases apart: no plan was asked for, a plan that found no useful slot, and a plan
// with steps. `o` must be the options this result was run with, or the budget named here would not
// be the plan's own.
std::string plan_summary(const SimulationResult& r, const RunOptions& o) {
    if (!r.buffer_plan) {
        return "No buffer plan in this run.";
    }
    const auto& steps = *r.buffer_plan;
    if (steps.empty()) {
        std::string text = "No extra buffer slot raises the throughput by more than the "
                           "confidence interval's half-width";
        if (const auto& h = r.throughput_per_day.half_width) {
            text.append(" (")
                .append(reports::format_grouped(*h, 1))
                .append(" pcs/day); more replications narrow it");
        }
        return text + ".";
    }
    // Without a budget in the options the number of steps stands in, so the sentence about
    // stopping early does not appear. With 3 steps and a budget of 5 the text begins "3 slots of 5
    // placed" and that sentence follows.
    const int budget = o.buffer_plan_slots.value_or(static_cast<int>(steps.size()));
    std::string text = plural(static_cast<double>(steps.size()), "slot", "slots") + " of " +
                       std::to_string(budget) + " placed: the throughput rises from " +
                       pcs_per_day(r.throughput_per_day.mean) + " to " +
                       pcs_per_day(steps.back().throughput_per_day) + ".";
    if (static_cast<int>(steps.size()) < budget) {
        text += " The plan stopped there: no further slot gains more than the confidence "
                "interval's half-width.";
    }
    return text;
}

std::string run_summary(const SimulationResult& r, const RunOptions& o) {
    return plural(o.days, "measured day", "measured days", 2) + " after " +
           plural(o.warmup_days, "warm-up day", "warm-up days", 2) + ", " +
           plural(o.replications, "replication", "replications") + ", seed " +
           std::to_string(o.seed) + "; " +
           reports::format_grouped(static_cast<double>(r.events), 0) + " events.";
}

// Builds the whole file as text: key figures, operation states, buffers and buffer plan, separated
// by empty lines. Units stand in the labels, so the value cells hold bare numbers, with more
// decimals than the window shows.
std::string dynamics_csv(std::string_view model, const SimulationResult& r, const RunOptions& o) {
    std::string out;
    using reports::append_csv_record;
    const auto& t = r.throughput_per_day;
    append_csv_record(out, {std::string(WINDOW_TITLE), std::string(model)});
    append_csv_record(out, {"Measured days", number(o.days, 4)});
    append_csv_record(out, {"Warm-up days", number(o.warmup_days, 4)});
    append_csv_record(out, {"Replications", std::to_string(o.replications)});
    append_csv_record(out, {"Seed", std::to_string(o.seed)});
    append_csv_record(out, {"Events", std::to_string(r.events)});
    append_csv_record(out, {"Simulated throughput (pcs/day)", number(t.mean, 3)});
    // With one replication the two interval rows stay, with an empty value, so the rows after them
    // keep their place in the file.
    append_csv_record(out, {"95 % CI low (pcs/day)", t.half_width ? number(t.ci_low(), 3) : ""});
    append_csv_record(out, {"95 % CI high (pcs/day)", t.half_width ? number(t.ci_high(), 3) : ""});
    append_csv_record(out, {"Static throughput (pcs/day)", number(r.static_throughput_per_day, 3)});
    append_csv_record(out, {"Loss against static (%)", r.loss_pct ? number(*r.loss_pct, 2) : ""});
    append_csv_record(out,
                      {"Throughput per scheduled hour (pcs)", number(r.throughput_per_hour, 3)});
    append_csv_record(out, {"Work in process (pcs)", number(r.wip, 3)});
    append_csv_record(out, {"Lead time (min)", number(r.lead_time_min, 3)});
    if (r.bottleneck && *r.bottleneck < r.operations.size()) {
        const auto& op = r.operations[*r.bottleneck];
        append_csv_record(out, {"Dynamic bottleneck", std::to_string(op.op_num), op.op_name,
                                std::string(BOTTLENECK_CRITERION)});
    } else {
        // Keeps the four fields of the other branch, so the criterion is in the fourth column with
        // or without a bottleneck.
        append_csv_record(out, {"Dynamic bottleneck", "", "", std::string(BOTTLENECK_CRITERION)});
    }
    // The bare line end makes an empty line between sections; CsvReader gives it as an empty
    // record or skips it, depending on keep_empty_lines.
    out += "\r\n";

    append_csv_record(out, {"Operation states (shares of working time)"});
    append_csv_record(out, {"Num", "Operation", "Working (%)", "Blocked (%)", "Starved (%)",
                            "Down (%)", "Output (pcs/day)"});
    for (const auto& op : r.operations) {
        append_csv_record(out, {std::to_string(op.op_num), op.op_name, number(op.working * 100, 2),
                                number(op.blocked * 100, 2), number(op.starved * 100, 2),
                                number(op.down * 100, 2), number(op.output_per_day, 3)});
    }
    out += "\r\n";

    append_csv_record(out, {"Buffers"});
    append_csv_record(
        out, {"After op", "Capacity (pcs)", "Mean content (pcs)", "Full (%)", "Empty (%)"});
    for (const auto& b : r.buffers) {
        append_csv_record(
            out,
            {std::to_string(b.after_op_num),
             b.capacity.unlimited ? std::string(UNLIMITED_TEXT) : std::to_string(b.capacity.slots),
             number(b.mean_content, 3), number(b.full * 100, 2), number(b.empty * 100, 2)});
    }
    out += "\r\n";

    // The section and its header row are written even when no plan was run; plan_summary then says
    // so beside the title. The steps give the throughput reached, not the gain shown in
    // plan_table.
    append_csv_record(out, {"Buffer plan", plan_summary(r, o)});
    append_csv_record(out, {"Step", "After op", "Capacity (pcs)", "Throughput (pcs/day)"});
    if (r.buffer_plan) {
        for (std::size_t k = 0; k < r.buffer_plan->size(); ++k) {
            const auto& step = (*r.buffer_plan)[k];
            append_csv_record(out,
                              {std::to_string(k + 1), std::to_string(step.after_op_num),
                               std::to_string(step.capacity), number(step.throughput_per_day, 3)});
        }
    }
    return out;
}

void write_dynamics_csv(const std::string& path, std::string_view model, const SimulationResult& r,
                        const RunOptions& o) {
    // The text is complete before the write starts, so a failure while building it leaves the file
    // at `path` untouched.
    write_file_atomic(path, dynamics_csv(model, r, o));
}

reports::Message export_success(std::string_view what, std::string_view path) {
    return {reports::Message::Kind::info, std::string(WINDOW_TITLE),
            std::string(what) + " saved:\n" + std::string(path)};
}

// Here `what` stands inside the sentence, after "the", while export_success starts its sentence
// with it; the caller has to choose the capital letter to match.
reports::Message export_failure(std::string_view what, std::string_view error) {
    return {reports::Message::Kind::error, std::string(WINDOW_TITLE),
            "Could not save the " + std::string(what) + ".\n\nDetails: " + std::string(error)};
}

reports::Message nothing_to_export() {
    return {reports::Message::Kind::info, std::string(WINDOW_TITLE),
            "There is nothing to export yet: run the simulation first."};
}

} // namespace zal::dynamics
