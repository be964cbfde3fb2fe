/*
 * Runs the diff and playbook commands: each parses its options, builds its report from the input
 * file, writes the CSV and PDF files asked for and prints the report as JSON last. The output
 * paths and the PDF support are checked before the input is read, so a refused command has written
 * nothing. When an output file goes to standard output the JSON is left out, as the two would mix
 * there. Bad options raise UsageError and failed work raises CliError, while the export prechecks
 * of diff just put a note on standard error.
 */
#include "cli/report_commands.h"

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/pdf_output.h"
#include "engine/coerce.h"
#include "engine/json_writer.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_session.h"
#include "reports/playbook/playbook_assignments.h"
#include "reports/playbook/playbook_csv.h"
#include "reports/playbook/playbook_lines.h"

#include <algorithm>
#include <cctype>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <iostream>
#include <ostream>

namespace zal::cli {

namespace {

// The result refers into `p`, so the Parsed must outlive it. Absence alone is refused here: an
// option given with empty text passes.
const std::string& required(const Parsed& p, const std::string& name) {
    const auto it = p.options.find(name);
    if (it == p.options.end()) {
        throw UsageError("option '--" + name + "' is required");
    }
    return it->second;
}

// A window message on one line: its line breaks become blanks.
std::string one_line(std::string text) {
    // Breaks become blanks first, so that the loop can fold a run of either into one blank:
    // "a\n\nb" gives "a b". A run at the start also leaves one blank.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::string out;
    for (char c : text) {
        if (c != ' ' || out.empty() || out.back() != ' ') {
            out += c;
        }
    }
    return out;
}

// For options whose absence is no error, such as the model names beside --from-csv. An absent
// option and one given as empty text come back alike.
std::string option_or_empty(const Parsed& p, const std::string& name) {
    const auto it = p.options.find(name);
    return it == p.options.end() ? std::string() : it->second;
}

// --assign LINE=LETTER: line LINE (1-based) takes "Operator {LETTER}", as choosing it in the
// window's drop-down does; only fractional lines offer operators, and only the fractional
// letters.
void apply_assignments(std::vector<playbook::PlaybookLine>& lines,
                       const std::vector<std::string>& assignments) {
    // Taken once, before the first assignment changes a line, so that all the assignments of a
    // command are judged against the same offer, whatever their order.
    const auto sets = playbook::_operator_letter_sets(lines);
    for (const auto& assignment : assignments) {
        const auto eq = assignment.find('=');
        // Without '=' both parts stay empty and the digits test below refuses the text. The first
        // '=' splits, so "5=D=E" asks for the letter "D=E".
        const std::string number(eq == std::string::npos
                                     ? std::string_view()
                                     : trim(std::string_view(assignment).substr(0, eq)));
        const std::string letter(eq == std::string::npos
                                     ? std::string_view()
                                     : trim(std::string_view(assignment).substr(eq + 1)));
        // Nine digits at most keep the number at or below 999,999,999, which fits an unsigned
        // long, so std::stoul below cannot throw. The unsigned char is needed because isdigit is
        // undefined for negative values.
        const bool digits = !number.empty() && number.size() <= 9 &&
                            std::all_of(number.begin(), number.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
        // Letters may be typed in lower case: "5=d" is taken as "5=D".
        std::string upper = letter;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Malformed text is a usage error; a well-formed assignment that does not fit this
        // playbook is a CliError from here on.
        if (!digits || !playbook::operator_letter_index(upper)) {
            throw UsageError("--assign needs LINE=LETTER (for example 5=D), not '" + assignment +
                             "'");
        }
        const std::size_t index = std::stoul(number);
        // Lines count from 1, so 5 means lines[4]. A 0 must be refused here, as index - 1 would
        // wrap to a huge value.
        if (index < 1 || index > lines.size()) {
            throw CliError("--assign " + assignment + ": the playbook has no line " + number +
                           " (it has " + std::to_string(lines.size()) + ")");
        }
        auto& line = lines[index - 1];
        if (playbook::is_full_line(line)) {
            throw CliError("--assign " + assignment + ": line " + number +
                           " is a full line and takes no operator");
        }
        const std::string choice = "Operator " + upper;
        if (!sets.offers(choice)) {
            // The hint depends on how many letters there are: one gives "Operator D", two give
            // "Operator D, Operator E", and more give the ends alone, as in "Operator D ...
            // Operator G".
            std::string offered;
            if (!sets.fractional_letters.empty()) {
                offered = "Operator " + sets.fractional_letters.front();
                if (sets.fractional_letters.size() > 1) {
                    offered +=
                        (sets.fractional_letters.size() > 2 ? " ... Operator " : ", Operator ") +
                        sets.fractional_letters.back();
                }
            }
            throw CliError("--assign " + assignment + ": " + choice + " is not offered on line " +
                           number +
                           (offered.empty() ? " (none is)" : " (offered: " + offered + ")"));
        }
        // A later assignment to the same line replaces an earlier one.
        line.operator_name = choice;
    }
}

boost::json::array letter_array(const std::vector<std::string>& letters) {
    boost::json::array a;
    for (const auto& letter : letters) {
        a.emplace_back(letter);
    }
    return a;
}

} // namespace

int cmd_diff(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"baseline", "improved", "csv", "pdf", "from-csv"});
    const auto outputs = output_paths(p, {"csv", "pdf"});
    {
        std::vector<NamedPath> inputs;
        if (const auto csv = p.options.find("from-csv"); csv != p.options.end()) {
            inputs.push_back({"--from-csv", csv->second});
        }
        // How many positionals are allowed depends on --from-csv and is checked further down, so
        // the workbook may be missing here and is listed just when present.
        if (!p.positional.empty()) {
            inputs.push_back({"the workbook", p.positional[0]});
        }
        check_outputs(inputs, outputs);
    }
    const auto pdf = p.options.find("pdf");
    if (pdf != p.options.end()) {
        require_pdf_output();
    }
    phase::PhaseSession s;
    if (const auto csv = p.options.find("from-csv"); csv != p.options.end()) {
        // As after "Open CSV": the file gives the list and its KPIs, without a baseline; the
        // selections only name the models in the PDF.
        expect_positionals(p, 0);
        s.baseline_selection = option_or_empty(p, "baseline");
        s.improved_selection = option_or_empty(p, "improved");
        if (const auto m = phase::open_csv(s, csv->second)) {
            throw CliError(one_line(m->text));
        }
    } else {
        expect_positionals(p, 1);
        // Both names are required on this path, as they pick the two models compared, whereas a
        // CSV already holds the finished list.
        s.baseline_selection = required(p, "baseline");
        s.improved_selection = required(p, "improved");
        s.db = read_json_or_fail(p.positional[0]);
        s.db_path = p.positional[0];
        s.models = phase::_extract_models_from_db(s.db);
        // generate_changes takes nothing but the session, so the selections, the workbook and its
        // models have to be in place before this call. Messages of kind info are passed over; the
        // first of another kind ends the command.
        for (const auto& m : phase::generate_changes(s)) {
            if (m.kind != reports::Message::Kind::info) {
                throw CliError(m.text);
            }
        }
    }
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
        // A list that the precheck turns down gives a note on standard error and no CSV. The
        // command still goes on to the PDF and the JSON and returns 0.
        if (const auto info = phase::export_precheck(s.changes)) {
            std::cerr << "zalvenn-cli: " << info->text << '\n';
        } else {
            try {
                phase::write_changes_csv(it->second, s.changes);
            } catch (const std::exception& e) {
                throw CliError(e.what());
            }
        }
    }
    if (pdf != p.options.end()) {
        // The list was generated or read just above: its KPIs stand as they are.
        if (const auto info = phase::phase_plan_precheck(s)) {
            std::cerr << "zalvenn-cli: " << one_line(info->text) << '\n';
        } else {
            write_phase_report_pdf(s, pdf->second);
        }
    }
    // A file sent to standard output takes it alone.
    if (writes_standard_output(outputs)) {
        return 0;
    }
    // One change at a time, laid out as the whole list would be: a long list is never held as
    // one tree or one text.
    if (s.changes.empty()) {
        out << "[]\n";
        return 0;
    }
    std::string text = "[";
    for (const auto& c : s.changes) {
        // Comparing addresses finds the first change, the one that gets no comma before it,
        // without a counter.
        text += &c == &s.changes.front() ? "\n  " : ",\n  ";
        // Each change is written as if it stood alone, then moved in by two blanks after every
        // line break. JSON escapes line breaks inside strings, so this touches the layout and not
        // the values.
        for (const char ch : write_json(phase::to_json(c), "\n")) {
            text += ch;
            if (ch == '\n') {
                text += "  ";
            }
        }
        // The text goes out once it holds 1,048,576 bytes. The test comes after a whole change has
        // been added, so the buffer can pass that size by one change.
        if (text.size() >= (std::size_t(1) << 20)) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    text += "\n]\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}

int cmd_playbook(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"model", "csv", "pdf", "assign"});
    expect_positionals(p, 1);
    const auto outputs = output_paths(p, {"csv", "pdf"});
    check_outputs({{"the workbook", p.positional[0]}}, outputs);
    const auto pdf = p.options.find("pdf");
    if (pdf != p.options.end()) {
        require_pdf_output();
    }
    // `name` refers into `p`, which lives to the end of the command.
    const std::string& name = required(p, "model");
    // The list is kept in a local because the model found in it is used again for the PDF and the
    // KPIs below.
    const auto models = playbook::_extract_models(read_json_or_fail(p.positional[0]));
    const auto* model = playbook::find_model(models, name);
    if (!model) {
        throw CliError("Model '" + name + "' not found");
    }
    std::vector<playbook::PlaybookLine> lines;
    try {
        lines = playbook::_build_lines_from_model(*model);
    } catch (const playbook::PlaybookTooLarge& e) {
        throw CliError(e.what());
    }
    // Assigned before any output is made, so that the CSV, the PDF and the JSON show the same
    // operators.
    apply_assignments(lines, option_values(p, "assign"));
    // As "Generate Playbook" in the window: no PDF without lines, and then nothing at all is
    // written, while a CSV alone still gets its header.
    if (pdf != p.options.end()) {
        // Unlike the prechecks of diff, this one ends the command, and it runs ahead of the CSV so
        // that no file is left behind.
        if (const auto warning = playbook::playbook_pdf_precheck(lines)) {
            throw CliError(warning->text);
        }
    }
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
        try {
            playbook::write_playbook_csv(it->second, lines);
        } catch (const std::exception& e) {
            throw CliError(e.what());
        }
    }
    if (pdf != p.options.end()) {
        write_playbook_pdf(pdf->second, name, *model, lines);
    }
    if (writes_standard_output(outputs)) {
        return 0;
    }
    // Computed anew, since the sets used in apply_assignments were taken before the operators
    // changed.
    const auto sets = playbook::_operator_letter_sets(lines);
    const auto kpis = playbook::_compute_model_kpis(*model);
    boost::json::array jl;
    for (const auto& l : lines) {
        jl.emplace_back(playbook::to_json(l));
    }
    boost::json::object o;
    o.emplace("lines", std::move(jl));
    o.emplace("headcount", sets.headcount);
    o.emplace("total_operators", sets.total_operators);
    o.emplace("letters", letter_array(sets.letters));
    o.emplace("full_letters", letter_array(sets.full_letters));
    o.emplace("fractional_letters", letter_array(sets.fractional_letters));
    // Who is on each line, and each operator's total share of time, as the window shows them.
    boost::json::array on_line;
    for (const auto& letter : playbook::line_letters(lines, sets)) {
        // A null holds the place of an entry without a letter. The others are indexes into
        // sets.letters, so the same `sets` must serve both the call and the lookup.
        on_line.emplace_back(letter ? boost::json::value(sets.letters[*letter])
                                    : boost::json::value(nullptr));
    }
    o.emplace("line_letters", std::move(on_line));
    boost::json::array shares;
    for (const auto& share : playbook::letter_shares(lines, sets)) {
        shares.emplace_back(boost::json::object{
            {"letter", share.letter}, {"percent", share.percent}, {"over", share.over()}});
    }
    o.emplace("shares", std::move(shares));
    o.emplace("throughput_per_hour", optional_number(kpis.throughput_per_hour));
    o.emplace("productivity", optional_number(kpis.productivity));
    out << write_json(o, "\n") << '\n';
    return 0;
}

} // namespace zal::cli
