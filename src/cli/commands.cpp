#include "cli/commands.h"

#include "cli/args.h"
#include "cli/compare_command.h"
#include "cli/pdf_output.h"
#include "cli/report_commands.h"
#include "cli/simulate_command.h"

#include "engine/atomic_file.h"
#include "engine/capacity_analysis.h"
#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "engine/line_json.h"
#include "engine/utf8.h"
#include "engine/workbook.h"
#include "engine/workbook_lines.h"
#include "engine/workbook_store.h"
#include "reports/capacity/capacity_session.h"

#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>

namespace zal::cli {

const char* const USAGE =
    "usage: zalvenn-cli compute WORKBOOK [--model NAME] [--days D]\n"
    "       zalvenn-cli compute WORKBOOK --model NAME [--days D] [--indirect L] --pdf OUT\n"
    "       zalvenn-cli analyse WORKBOOK --model NAME [--days D] [--demand PCS] [--top N]\n"
    "       zalvenn-cli models WORKBOOK\n"
    "       zalvenn-cli copy WORKBOOK SOURCE NEW\n"
    "       zalvenn-cli rename WORKBOOK OLD NEW\n"
    "       zalvenn-cli delete WORKBOOK NAME\n"
    "       zalvenn-cli diff WORKBOOK --baseline A --improved B [--csv OUT] [--pdf OUT]\n"
    "       zalvenn-cli diff --from-csv CHANGES [--baseline A] [--improved B] [--csv OUT]"
    " [--pdf OUT]\n"
    "       zalvenn-cli playbook WORKBOOK --model NAME [--assign LINE=LETTER]... [--csv OUT]"
    " [--pdf OUT]\n"
    "       zalvenn-cli compare WORKBOOK [--base NAME] [--days D] [--demand PCS] [--csv OUT]"
    " [--pdf OUT]\n"
    "       zalvenn-cli simulate WORKBOOK --model NAME [--days D] [--warmup D] [--replications N]"
    " [--seed S] [--threads N] [--mttr MIN] [--cv X] [--buffer N|unlimited]"
    " [--buffer-plan SLOTS] [--csv OUT] [--pdf OUT]";

boost::json::value read_json_or_fail(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        throw CliError(r.error);
    }
    return std::move(r.content);
}

namespace {

// The workbook must exist and parse; its shape is read tolerantly, as the model tab does.
boost::json::object read_workbook_for_cli(const std::string& path) {
    auto content = read_json_or_fail(path);
    if (!is_workbook(content)) {
        return empty_workbook();
    }
    return std::move(content.get_object());
}

// The same reading as read_workbook_for_cli, into the computation's typed records.
WorkbookLines read_lines_for_cli(const std::string& path,
                                 std::optional<std::string_view> only = std::nullopt) {
    auto r = read_workbook_lines_file(path, only);
    if (r.status != ReadStatus::ok) {
        throw CliError(r.error);
    }
    return std::move(r.lines);
}

// The store on an existing, readable workbook; never creates or replaces a file.
WorkbookStore open_store(const std::string& given) {
    // A workbook is always a file: one named "-" is not standard output when it is saved.
    const std::string path = given == STANDARD_OUTPUT ? "./-" : given;
    if (!file_exists(path)) {
        throw CliError("The file '" + path + "' does not exist");
    }
    WorkbookStore store(path);
    if (!store.readable()) {
        auto r = read_json_file(path);
        throw CliError(r.status == ReadStatus::ok
                           ? "The file '" + path + "' is not a Zalvenn workbook"
                           : r.error);
    }
    return store;
}

// A refused change of the store as the command-line tool words it.
void succeed_or_fail(const StoreResult& result,
                     const std::function<std::string(StoreErrorKind)>& wording = {}) {
    if (result.ok()) {
        return;
    }
    const std::string worded = wording ? wording(result.kind()) : std::string();
    throw CliError(worded.empty() ? result.text() : worded);
}

// A new model name from the command line; bytes that are not UTF-8 would make the whole file
// unreadable as JSON.
std::string new_model_name(const std::string& arg) {
    if (invalid_utf8_at(arg) != std::string_view::npos) {
        throw CliError("The name '" + arg + "' is not UTF-8 text");
    }
    return std::string(trim(arg));
}

void print(std::ostream& out, const boost::json::value& v) {
    out << write_json(v, "\n") << '\n';
}

// The value of a numeric option, read with a comma as the decimal point; none when absent.
std::optional<double> number_option(const Parsed& p, const std::string& name) {
    const auto it = p.options.find(name);
    if (it == p.options.end()) {
        return std::nullopt;
    }
    const auto d = parse_number(normalize_number_text(it->second));
    if (!d) {
        throw UsageError("--" + name + " needs a number, not '" + it->second + "'");
    }
    return d;
}

// A product that overflows leaves infinities and not-a-numbers, which the floors at 0 turn into
// a throughput of 0 without a bottleneck: such figures are refused rather than printed as an
// answer. The horizon is what usually overflows, so the message names it.
CliError too_large(const Parsed& p, const std::string& model) {
    const auto given = p.options.find("days");
    return CliError("Model '" + model + "': the figures over " +
                    (given != p.options.end() ? given->second : std::string("1")) +
                    " days are too large to compute; give a shorter --days");
}

int cmd_compute(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"model", "days", "indirect", "pdf"});
    expect_positionals(p, 1);
    const auto outputs = output_paths(p, {"pdf"});
    check_outputs({{"the workbook", p.positional[0]}}, outputs);
    const auto pdf = p.options.find("pdf");
    if (pdf != p.options.end()) {
        if (!p.options.count("model")) {
            throw UsageError("--pdf needs --model");
        }
        require_pdf_output();
    } else if (p.options.count("indirect")) {
        throw UsageError("--indirect is used only with --pdf");
    }
    const double days = number_option(p, "days").value_or(1.0);
    auto fail = [](const std::string& name, const std::invalid_argument& e) {
        return CliError("Model '" + name + "': " + e.what());
    };
    const auto overflow = [&p](const std::string& name) {
        return too_large(p, name);
    };
    std::string text;
    if (pdf != p.options.end()) {
        // The report reads the model record itself, so this one goes through the tree.
        const auto wb = read_workbook_for_cli(p.positional[0]);
        const std::string& name = p.options.at("model");
        const auto* model = wb.at("models").get_object().if_contains(name);
        if (!model) {
            throw CliError("Model '" + name + "' not found");
        }
        LineResult result;
        try {
            result = compute_serial_line(*model, days);
        } catch (const std::invalid_argument& e) {
            throw fail(name, e);
        }
        if (!all_finite(result)) {
            throw overflow(name);
        }
        // The report's two entry cards print the texts as given, as the tab's fields do.
        const auto days_text = p.options.find("days");
        const auto indirect = p.options.find("indirect");
        write_model_report_pdf(pdf->second, name, *model,
                               days_text != p.options.end() ? days_text->second : "1.00",
                               indirect != p.options.end() ? indirect->second : "0.00");
        // A report sent to standard output takes it alone. The text is made only now, so a
        // long line's JSON is not held while its report is laid out.
        if (!writes_standard_output(outputs)) {
            append_json(text, result, "\n");
            text += '\n';
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        if (!operations_in_num_order(*model)) {
            // Two readings of one model: say which is which, so neither looks wrong.
            std::cerr << "zalvenn-cli: the operations of '" << name
                      << "' are not stored in Num order: the PDF follows the MODEL tab's reading "
                         "(sorted by Num), the figures printed here the stored line order, as "
                         "the reports read it\n";
        }
        return 0;
    }
    // Only the computation's fields are needed: read them straight into typed records.
    const auto one = p.options.find("model");
    const auto lines = read_lines_for_cli(
        p.positional[0],
        one != p.options.end() ? std::optional<std::string_view>(one->second) : std::nullopt);
    std::vector<const ModelLine*> chosen;
    if (one != p.options.end()) {
        const auto* model = lines.find(one->second);
        if (!model) {
            throw CliError("Model '" + one->second + "' not found");
        }
        chosen.push_back(model);
    } else {
        for (const auto& model : lines.models) {
            chosen.push_back(&model);
        }
    }
    // Every model is checked before any text goes out, so a bad one leaves the output empty;
    // the text then goes out in pieces, never held whole. Figures that overflow are known only
    // once computed: such a model stops the output before its own text, after any earlier
    // models' text that has already gone out (held back up to a megabyte).
    for (const auto* model : chosen) {
        try {
            require_computable(*model);
        } catch (const std::invalid_argument& e) {
            throw fail(model->name, e);
        }
    }
    const std::function<void(std::string&)> drain = [&out](std::string& t) {
        out.write(t.data(), static_cast<std::streamsize>(t.size()));
        t.clear();
    };
    LineFigures figures;
    auto compute = [days, &text, &figures, &drain, &overflow](const ModelLine& model,
                                                              std::size_t indent) {
        compute_serial_line_figures(model.operations, days, figures);
        if (!all_finite(figures)) {
            throw overflow(model.name);
        }
        append_json(text, figures, model.operations, "\n", indent, drain);
    };
    if (one != p.options.end()) {
        compute(*chosen.front(), 0);
    } else if (chosen.empty()) {
        text = "{}";
    } else {
        text += '{';
        bool first = true;
        for (const auto* model : chosen) {
            text += first ? "\n  " : ",\n  ";
            first = false;
            append_json_string(text, model->name);
            text += ": ";
            compute(*model, 2);
        }
        text += "\n}";
    }
    text += '\n';
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}

int cmd_analyse(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"model", "days", "demand", "top"});
    expect_positionals(p, 1);
    const auto name = p.options.find("model");
    if (name == p.options.end()) {
        throw UsageError("option '--model' is required");
    }
    // Read as the Capacity Analysis window reads its fields, thousands separators included.
    auto field = [&p](const std::string& key) -> std::optional<double> {
        const auto it = p.options.find(key);
        if (it == p.options.end()) {
            return std::nullopt;
        }
        const auto d = capacity::read_field_number(it->second);
        if (!d) {
            throw UsageError("--" + key + " needs a number, not '" + it->second + "'");
        }
        return d;
    };
    const double days = field("days").value_or(1.0);
    const auto demand = field("demand");
    std::size_t top = 10;
    if (auto it = p.options.find("top"); it != p.options.end()) {
        const std::string& t = it->second;
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError("--top needs a whole number of 0 or more, not '" + t + "'");
        }
        top = std::stoul(t);
    }
    const auto wb = read_workbook_for_cli(p.positional[0]);
    const auto* model = wb.at("models").get_object().if_contains(name->second);
    if (!model) {
        throw CliError("Model '" + name->second + "' not found");
    }
    CapacityAnalysis analysis;
    try {
        analysis = analyse_capacity(*model, days, demand);
    } catch (const std::invalid_argument& e) {
        throw CliError("Model '" + name->second + "': " + e.what());
    }
    const bool finite =
        std::isfinite(analysis.line_throughput) &&
        std::all_of(analysis.operations.begin(), analysis.operations.end(),
                    [](const OperationCapacity& o) { return std::isfinite(o.full_load_output); });
    if (!finite) {
        throw too_large(p, name->second);
    }
    print(out, to_json(analysis, top));
    return 0;
}

int cmd_models(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {});
    expect_positionals(p, 1);
    const auto wb = read_workbook_for_cli(p.positional[0]);
    std::vector<std::string> names;
    for (const auto& kv : wb.at("models").get_object()) {
        names.emplace_back(kv.key());
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        out << n << '\n';
    }
    return 0;
}

int cmd_copy(const std::vector<std::string>& args, std::ostream&) {
    const Parsed p = parse_args(args, 1, {});
    expect_positionals(p, 3);
    auto store = open_store(p.positional[0]);
    const std::string src(trim(p.positional[1]));
    const std::string dst = new_model_name(p.positional[2]);
    succeed_or_fail(store.copy_model(src, dst), [&](StoreErrorKind kind) -> std::string {
        switch (kind) {
        case StoreErrorKind::not_found:
            return "The model '" + src + "' does not exist in the database.";
        case StoreErrorKind::name_taken:
            return "A model with that name already exists.";
        default:
            return {};
        }
    });
    return 0;
}

int cmd_rename(const std::vector<std::string>& args, std::ostream&) {
    const Parsed p = parse_args(args, 1, {});
    expect_positionals(p, 3);
    auto store = open_store(p.positional[0]);
    succeed_or_fail(store.rename_model(trim(p.positional[1]), new_model_name(p.positional[2])));
    return 0;
}

int cmd_delete(const std::vector<std::string>& args, std::ostream&) {
    const Parsed p = parse_args(args, 1, {});
    expect_positionals(p, 2);
    auto store = open_store(p.positional[0]);
    const std::string name(trim(p.positional[1]));
    succeed_or_fail(store.delete_model(name), [](StoreErrorKind kind) -> std::string {
        return kind == StoreErrorKind::not_found ? "That model does not exist in the database."
                                                 : std::string();
    });
    return 0;
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty()) {
        throw UsageError("no command given");
    }
    const std::string& cmd = args[0];
    if (cmd == "compute") {
        return cmd_compute(args, out);
    }
    if (cmd == "analyse") {
        return cmd_analyse(args, out);
    }
    if (cmd == "models") {
        return cmd_models(args, out);
    }
    if (cmd == "copy") {
        return cmd_copy(args, out);
    }
    if (cmd == "rename") {
        return cmd_rename(args, out);
    }
    if (cmd == "delete") {
        return cmd_delete(args, out);
    }
    if (cmd == "diff") {
        return cmd_diff(args, out);
    }
    if (cmd == "playbook") {
        return cmd_playbook(args, out);
    }
    if (cmd == "compare") {
        return cmd_compare(args, out);
    }
    if (cmd == "simulate") {
        return cmd_simulate(args, out);
    }
    throw UsageError("unknown command '" + cmd + "'");
}

} // namespace zal::cli
