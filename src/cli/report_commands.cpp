#include "cli/report_commands.h"

#include "cli/args.h"
#include "cli/commands.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_session.h"
#include "reports/playbook/playbook_csv.h"
#include "reports/playbook/playbook_lines.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <iostream>
#include <ostream>

namespace zal::cli {

namespace {

const std::string& required(const Parsed& p, const std::string& name) {
    const auto it = p.options.find(name);
    if (it == p.options.end()) {
        throw UsageError("option '--" + name + "' is required");
    }
    return it->second;
}

boost::json::value read_json_or_fail(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        throw CliError(r.error);
    }
    return std::move(r.content);
}

boost::json::value optional_number(const std::optional<double>& v) {
    return v ? boost::json::value(*v) : boost::json::value(nullptr);
}

boost::json::array letter_array(const std::string& letters) {
    boost::json::array a;
    for (char c : letters) {
        a.emplace_back(std::string(1, c));
    }
    return a;
}

} // namespace

int cmd_diff(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"baseline", "improved", "csv"});
    expect_positionals(p, 1);
    phase::PhaseSession s;
    s.baseline_selection = required(p, "baseline");
    s.improved_selection = required(p, "improved");
    s.db = read_json_or_fail(p.positional[0]);
    s.db_path = p.positional[0];
    s.models = phase::_extract_models_from_db(s.db);
    for (const auto& m : phase::generate_changes(s)) {
        if (m.kind != reports::Message::Kind::info) {
            throw CliError(m.text);
        }
    }
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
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
    boost::json::array list;
    for (const auto& c : s.changes) {
        list.emplace_back(phase::to_json(c));
    }
    out << write_json(list, "\n") << '\n';
    return 0;
}

int cmd_playbook(const std::vector<std::string>& args, std::ostream& out) {
    const Parsed p = parse_args(args, 1, {"model", "csv"});
    expect_positionals(p, 1);
    const std::string& name = required(p, "model");
    const auto models = playbook::_extract_models(read_json_or_fail(p.positional[0]));
    const auto* model = playbook::find_model(models, name);
    if (!model) {
        throw CliError("Model '" + name + "' not found");
    }
    const auto lines = playbook::_build_lines_from_model(*model);
    if (const auto it = p.options.find("csv"); it != p.options.end()) {
        try {
            playbook::write_playbook_csv(it->second, lines);
        } catch (const std::exception& e) {
            throw CliError(e.what());
        }
    }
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
    o.emplace("throughput_per_hour", optional_number(kpis.throughput_per_hour));
    o.emplace("productivity", optional_number(kpis.productivity));
    out << write_json(o, "\n") << '\n';
    return 0;
}

} // namespace zal::cli
