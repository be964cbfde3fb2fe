/*
 * Runs the simulate command: the options become a SimulateRequest, the named model and its
 * parameters are taken from the workbook as a ModelToRun, and the simulation result goes to the
 * CSV, the PDF and last the JSON. The options and output paths are checked before the workbook is
 * read, so a mistyped command fails early. Replaced parameters live in memory for this run alone.
 * The JSON is left out when an output file takes standard output.
 */
#include "cli/simulate_command.h"

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/pdf_output.h"

#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "engine/line_dynamics.h"
#include "engine/workbook.h"
#include "reports/dynamics/dynamics_session.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <charconv>
#include <ostream>
#include <stdexcept>

namespace zal::cli {

namespace {

namespace dyn = zal::dynamics;

// The value options the command takes, before the outputs.
const std::vector<std::string> SIMULATE_OPTIONS = {
    "model", "days", "warmup", "replications", "seed", "threads",
    "mttr",  "cv",   "buffer", "buffer-plan",  "csv",  "pdf"};

// A pointer into `p` tells an absent option (null) from one given as empty text, which the readers
// below refuse.
const std::string* option(const Parsed& p, const std::string& name) {
    const auto it = p.options.find(name);
    return it == p.options.end() ? nullptr : &it->second;
}

// A number read with a comma as the decimal point; `rule` says what the option needs.
std::optional<double> number(const Parsed& p, const std::string& name, const std::string& rule,
                             bool (*valid)(double)) {
    // An absent option gives nullopt, not an error, so the caller decides between a default and
    // leaving a stored value in place.
    const auto* text = option(p, name);
    if (!text) {
        return std::nullopt;
    }
    const auto d = parse_number(normalize_number_text(*text));
    if (!d || !valid(*d)) {
        throw UsageError("--" + name + " needs " + rule + ", not '" + *text + "'");
    }
    return d;
}

// A whole number from `low` to `high`, digits only.
std::optional<unsigned long long> whole(const Parsed& p, const std::string& name,
                                        unsigned long long low, unsigned long long high) {
    const auto* text = option(p, name);
    if (!text) {
        return std::nullopt;
    }
    unsigned long long v = 0;
    const char* end = text->data() + text->size();
    // from_chars takes no blanks and no sign for an unsigned type, and reports a number too large
    // for it in `ec`. The test of `ptr` refuses trailing text, so "10x" fails although 10 was
    // read.
    const auto [ptr, ec] = std::from_chars(text->data(), end, v);
    if (text->empty() || ec != std::errc() || ptr != end || v < low || v > high) {
        throw UsageError("--" + name + " needs a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high) + ", not '" + *text + "'");
    }
    return v;
}

// A NaN fails the comparisons here and in at_least_zero, so both refuse it.
bool above_zero(double d) {
    return d > 0.0 && d <= 36'500.0;
}
bool at_least_zero(double d) {
    return d >= 0.0 && d <= 36'500.0;
}

// What the command line asks for, already checked. A replacement whose option was not given stays
// unset, so that the model's stored value stands.
struct SimulateRequest {
    std::string workbook;
    std::string model;
    dyn::ParameterReplacements replacements;
    dyn::RunOptions options;
};

SimulateRequest read_request(const Parsed& p) {
    expect_positionals(p, 1);
    SimulateRequest q;
    q.workbook = p.positional[0];
    const auto* model = option(p, "model");
    if (!model) {
        throw UsageError("option '--model' is required");
    }
    q.model = *model;
    q.options.days = number(p, "days", "a number of days above 0", above_zero).value_or(20.0);
    q.options.warmup_days =
        number(p, "warmup", "a number of days of at least 0", at_least_zero).value_or(1.0);
    // The upper bounds given to whole() keep the casts to int in this function from losing
    // anything.
    q.options.replications = static_cast<int>(whole(p, "replications", 1, 10'000).value_or(10));
    // ~0ULL is the largest unsigned long long, so every value of that type is allowed as a seed.
    q.options.seed = whole(p, "seed", 0, ~0ULL).value_or(1);
    q.options.threads = static_cast<int>(whole(p, "threads", 0, 1'024).value_or(0));
    // Set just when the option is given, as 0 is an accepted value of its own and cannot stand for
    // "not asked".
    if (const auto slots = whole(p, "buffer-plan", 0, 1'000)) {
        q.options.buffer_plan_slots = static_cast<int>(*slots);
    }
    q.replacements.mttr_min =
        number(p, "mttr", "a number of minutes above 0 and at most 10,000,000", dyn::valid_mttr);
    q.replacements.cv = number(p, "cv", "a number from 0 to 10", dyn::valid_cv);
    // The word "unlimited" must match exactly, and a default-made BufferCapacity stands for it.
    // Otherwise whole() either returns a value or throws, because the option is known to be
    // present, so `n` can be read without a test.
    if (const auto* buffer = option(p, "buffer")) {
        if (*buffer == "unlimited") {
            q.replacements.buffer = dyn::BufferCapacity{};
        } else {
            const auto n = whole(p, "buffer", 0, 1'000'000'000'000ULL);
            q.replacements.buffer = dyn::BufferCapacity{false, static_cast<long long>(*n)};
        }
    }
    // Runs last, on the filled options with their defaults. Its error is about the command line
    // and so becomes a UsageError.
    try {
        dyn::check_options(q.options);
    } catch (const dyn::DynamicsError& e) {
        throw UsageError(e.what());
    }
    return q;
}

// The model's line and its stored parameters, the run's replacements applied.
struct ModelToRun {
    boost::json::array operations;
    dyn::DynamicsParameters parameters;
};

ModelToRun read_model(const SimulateRequest& q) {
    auto content = read_json_or_fail(q.workbook);
    // A file without the shape of a workbook is treated as an empty one, so the command ends in
    // "not found" for the model instead of failing inside the lookup.
    const boost::json::object book =
        is_workbook(content) ? std::move(content.get_object()) : empty_workbook();
    const auto* model = book.at("models").get_object().if_contains(q.model);
    if (!model) {
        throw CliError("Model '" + q.model + "' not found");
    }
    ModelToRun m;
    if (model->is_object()) {
        // Missing or null operations leave an empty list for the simulation to judge; operations
        // of another type are refused here.
        if (const auto* ops = model->get_object().if_contains("operations");
            ops && !ops->is_null()) {
            if (!ops->is_array()) {
                throw CliError("Model '" + q.model + "': the operations are not a list");
            }
            m.operations = ops->get_array();
        }
    } else {
        throw CliError("Model '" + q.model + "': the model is not an object");
    }
    try {
        m.parameters =
            dyn::with_replacements(dyn::stored_parameters(book, q.model), q.replacements);
    } catch (const dyn::DynamicsError& e) {
        throw CliError(e.what());
    }
    return m;
}

} // namespace

int cmd_simulate(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, SIMULATE_OPTIONS);
    const SimulateRequest q = read_request(p);
    const auto outputs = output_paths(p, {"csv", "pdf"});
    check_outputs({{"the workbook", q.workbook}}, outputs);
    const auto pdf = p.options.find("pdf");
    if (pdf != p.options.end()) {
        require_pdf_output();
    }
    const ModelToRun m = read_model(q);
    // Optional so that it can be filled inside the try and used after it; both handlers throw, so
    // it holds a result from there on.
    std::optional<dyn::SimulationResult> result;
    try {
        result = dyn::simulate(m.operations, m.parameters, q.options);
    } catch (const dyn::DynamicsError& e) {
        throw CliError("Model '" + q.model + "': " + e.what());
    } catch (const std::invalid_argument& e) {
        throw CliError("Model '" + q.model + "': " + e.what());
    }
    // Nothing cancels a command-line run. Files made from the result (a table, a report) are
    // written here, before the JSON, which a file on standard output replaces.
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
        try {
            dyn::write_dynamics_csv(it->second, q.model, *result, q.options);
        } catch (const std::exception& e) {
            throw CliError(e.what());
        }
    }
    if (pdf != p.options.end()) {
        write_dynamics_pdf(pdf->second, q.model, *result, q.options);
    }
    if (writes_standard_output(outputs)) {
        return 0;
    }
    out << write_json(dyn::result_to_json(*result, q.options), "\n") << '\n';
    return 0;
}

} // namespace zal::cli
