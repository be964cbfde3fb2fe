/*
 * Carries out the compare command by filling a ComparisonSession and exporting from it. Arguments
 * and output paths are checked first, then the workbook is read, the base chosen, and the CSV and
 * PDF written before any JSON is printed. All three results come from the same session, so they
 * share its days, demand and base. Failures leave as exceptions; 0 is the only status returned.
 */
#include "cli/compare_command.h"

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/pdf_output.h"
#include "engine/json_writer.h"
#include "engine/workbook_lines.h"
#include "reports/capacity/capacity_session.h"
#include "reports/comparison/comparison_session.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <utility>

namespace zal::cli {

int cmd_compare(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"base", "days", "demand", "csv", "pdf"});
    expect_positionals(p, 1);
    const auto outputs = output_paths(p, {"csv", "pdf"});
    check_outputs({{"the workbook", p.positional[0]}}, outputs);
    // Read as the window reads its fields, thousands separators included; a text the window
    // would only note as not a number is refused here.
    comparison::ComparisonSession s;
    // Each option is paired with the session field it fills. The number is parsed only as a check:
    // the session keeps the text as typed, and an absent option leaves the field's default.
    for (const auto& [key, text] :
         {std::pair<const char*, std::string*>{"days", &s.days_text}, {"demand", &s.demand_text}}) {
        const auto it = p.options.find(key);
        if (it == p.options.end()) {
            continue;
        }
        if (!capacity::read_field_number(it->second)) {
            throw UsageError(std::string("--") + key + " needs a number, not '" + it->second + "'");
        }
        *text = it->second;
    }
    const auto pdf = p.options.find("pdf");
    if (pdf != p.options.end()) {
        require_pdf_output();
    }
    auto r = read_workbook_lines_file(p.positional[0]);
    if (r.status != ReadStatus::ok) {
        throw CliError(r.error);
    }
    // The lines must be in the session before the base is chosen, since --base is looked up in
    // s.names.
    set_lines(s, std::move(r.lines));
    if (const auto it = p.options.find("base"); it != p.options.end()) {
        // The match is exact: case and spaces count.
        if (std::find(s.names.begin(), s.names.end(), it->second) == s.names.end()) {
            throw CliError("Model '" + it->second + "' not found");
        }
        set_base(s, it->second);
    }
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
        try {
            // The CSV is written before the PDF, so a PDF that fails leaves the finished CSV
            // behind.
            comparison::write_comparison_csv(it->second, s);
        } catch (const std::exception& e) {
            throw CliError(e.what());
        }
    }
    if (pdf != p.options.end()) {
        write_comparison_pdf(s, pdf->second);
    }
    if (writes_standard_output(outputs)) {
        return 0;
    }
    out << write_json(comparison::comparison_json(s), "\n") << '\n';
    return 0;
}

} // namespace zal::cli
