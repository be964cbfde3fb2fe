#include "reports/capacity/capacity_session.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/workbook.h"
#include "reports/csv.h"
#include "reports/text_format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zal::capacity {

namespace {

// Digits in groups of three after the first one to three, each group after a comma, then
// optionally a point and more digits: 1,500 and -12,345.25, not 1,50 or 1,5.
std::optional<std::string> without_group_commas(std::string_view t) {
    std::size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
    auto digits = [&t](std::size_t from) {
        std::size_t k = from;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
            ++k;
        }
        return k - from;
    };
    const std::size_t lead = digits(i);
    if (lead == 0 || lead > 3) {
        return std::nullopt;
    }
    std::string out(t.substr(0, i + lead));
    i += lead;
    bool grouped = false;
    while (i < t.size() && t[i] == ',') {
        if (digits(i + 1) != 3) {
            return std::nullopt;
        }
        out.append(t.substr(i + 1, 3));
        i += 4;
        grouped = true;
    }
    if (!grouped) {
        return std::nullopt;
    }
    if (i < t.size()) {
        if (t[i] != '.' || digits(i + 1) != t.size() - i - 1) {
            return std::nullopt;
        }
        out.append(t.substr(i));
    }
    return out;
}

// A number without trailing zeros, grouped: 1500 -> "1,500", 1500.5 -> "1,500.5".
std::string understood(double v) {
    std::string t = reports::format_grouped(v, 4);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') {
            t.pop_back();
        }
        if (t.back() == '.') {
            t.pop_back();
        }
    }
    return t == "-0" ? "0" : t;
}

} // namespace

std::optional<double> read_field_number(std::string_view text) {
    const auto t = trim(text);
    if (t.empty()) {
        return std::nullopt;
    }
    std::optional<double> d;
    if (const auto plain = without_group_commas(t)) {
        d = parse_number(*plain);
    } else {
        d = parse_number(normalize_number_text(t));
    }
    if (!d || !std::isfinite(*d)) {
        return std::nullopt;
    }
    return d;
}

double read_days_text(std::string_view text) {
    return analysis_days(read_field_number(text).value_or(1.0));
}

bool field_text_unreadable(std::string_view text) {
    return !trim(text).empty() && !read_field_number(text);
}

std::optional<double> read_demand_text(std::string_view text) {
    const auto d = read_field_number(text);
    if (!d || !(*d > 0.0)) {
        return std::nullopt;
    }
    return d;
}

FieldNote days_note(std::string_view text) {
    if (field_text_unreadable(text)) {
        return {"Not a number: 1 day is used", true};
    }
    const double d = read_days_text(text);
    return {"Read as " + understood(d) + (d == 1.0 ? " day" : " days"), false};
}

FieldNote demand_note(std::string_view text) {
    if (trim(text).empty()) {
        return {};
    }
    if (field_text_unreadable(text)) {
        return {"Not a number: no demand is used", true};
    }
    const auto d = read_demand_text(text);
    return {d ? "Read as " + understood(*d) + " pcs/day" : "Read as no demand", false};
}

std::optional<reports::Message> load_db(CapacitySession& s, const std::string& path) {
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        return reports::Message{reports::Message::Kind::error, std::string(WINDOW_TITLE),
                                "Could not open the workbook.\n\nDetails: " + r.error};
    }
    s.db_path = path;
    s.levers.reset();
    s.levers_for.reset();
    s.models = is_workbook(r.content) ? std::move(r.content.get_object().at("models").get_object())
                                      : boost::json::object();
    s.names.clear();
    for (const auto& kv : s.models) {
        s.names.emplace_back(kv.key());
    }
    std::sort(s.names.begin(), s.names.end()); // by code point, as the model tab's selector
    if (std::find(s.names.begin(), s.names.end(), s.selection) == s.names.end()) {
        s.selection = s.names.empty() ? std::string() : s.names.front();
    }
    recompute(s);
    return std::nullopt;
}

void recompute(CapacitySession& s) {
    s.analysis.reset();
    const auto* model = s.selection.empty() ? nullptr : s.models.if_contains(s.selection);
    if (!model) {
        s.status = s.names.empty() ? "This workbook has no models." : "Choose a model.";
        return;
    }
    try {
        const auto key = std::make_pair(s.selection, read_days_text(s.days_text));
        if (!s.levers || s.levers_for != key) {
            s.levers_for.reset();
            s.levers = analyse_capacity(*model, key.second, std::nullopt);
            s.levers_for = key;
        }
        auto a = *s.levers;
        set_demand(a, *model, read_demand_text(s.demand_text));
        s.analysis = std::move(a);
        s.status.clear();
    } catch (const std::exception& e) {
        s.status = "This model cannot be analysed: " + std::string(e.what());
    }
}

namespace {

std::string pcs(double v) {
    return reports::format_grouped(v, 0) + " pcs";
}

// "+1.5", "-2.0", and "0.0" for whatever rounds to zero, on either side.
std::string signed_text(double v, int decimals) {
    std::string t = reports::format_grouped(std::fabs(v), decimals);
    if (t == reports::format_grouped(0.0, decimals)) {
        return t;
    }
    // Appended rather than prefixed: g++ 12 warns falsely on "+" + text.
    return std::string(v > 0.0 ? "+" : "-").append(t);
}

// Operators with their fraction where there is one: "+2", "+1.5", "0".
std::string operators_text(double v) {
    return signed_text(v, v == std::floor(v) ? 0 : 2);
}

std::string percent(double ratio, int decimals = 1) {
    return reports::format_fixed(ratio * 100.0, decimals) + " %";
}

std::string op_number(long long n) {
    return std::to_string(n);
}

std::string holding_text(const Bottleneck& b) {
    return "operation " + op_number(b.op_num) + (b.op_name.empty() ? "" : " " + b.op_name);
}

long long total_added(const EquipmentPlan& p) {
    long long n = 0;
    for (const auto& x : p.additions) {
        n += x.added;
    }
    return n;
}

std::string days_text(double days) {
    return days == 1.0 ? "1 day"
                       : reports::format_grouped(days, days == std::floor(days) ? 0 : 2) + " days";
}

} // namespace

std::vector<Headline> headline(const CapacitySession& s) {
    std::vector<Headline> h{
        {"Line throughput", "-"}, {"Demand", "None"}, {"Gap", "-"}, {"Takt time", "-"}};
    if (!s.analysis) {
        return h;
    }
    const auto& a = *s.analysis;
    h[0].value = pcs(a.line_throughput) + " in " + days_text(a.days);
    if (a.demand) {
        h[1].value =
            reports::format_grouped(*a.demand, *a.demand == std::floor(*a.demand) ? 0 : 2) +
            " pcs/day";
        h[2].value = *a.demand_met ? "None, demand met" : pcs(*a.gap) + " short";
        if (a.takt_time_sec) {
            h[3].value = reports::format_grouped(*a.takt_time_sec, 2) + " s/pc";
        }
    }
    return h;
}

TextTable operations_table(const CapacityAnalysis& a) {
    TextTable t{
        {"Rank", "Op", "Operation", "Output at full load", "Load", "Headroom", "Load ≥ uptime"},
        {},
        {"", "", "", "Pieces passed on when the operation receives its net capacity",
         std::string("Load: ").append(LOAD_DEFINITION),
         std::string("Output at full load against what the operation must pass on for today's "
                     "line throughput (that throughput divided by the yield of every later "
                     "operation)"),
         "Whether the load reaches the operation's uptime"}};
    for (std::size_t j : a.constraint_order) {
        const auto& c = a.operations[j];
        t.rows.push_back({std::to_string(c.constraint_rank), op_number(c.op_num), c.op_name,
                          pcs(c.full_load_output), percent(c.utilization),
                          c.headroom ? signed_text(*c.headroom * 100.0, 1) + " %" : "-",
                          c.bn_flag ? "Yes" : "No"});
    }
    return t;
}

namespace {

TextTable lever_table(const CapacityAnalysis& a, const std::vector<LeverOutcome>& list) {
    TextTable t{{"#", "Op", "Operation", "Lever", "Line throughput", "Gain", "Gain %",
                 "Operators added", "Per operator"},
                {},
                {"", "", "", "", "", "", "",
                 "Equipment x operators per equipment x shifts the change adds",
                 "Line throughput after the change over the operators the line then needs"}};
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto& m = list[k];
        const auto& c = a.operations[m.op_index];
        t.rows.push_back(
            {std::to_string(k + 1), op_number(c.op_num), c.op_name,
             std::string(lever_text(m.lever)), pcs(m.throughput), signed_text(m.gain, 1) + " pcs",
             a.line_throughput > 0.0 ? signed_text(m.gain / a.line_throughput * 100.0, 1) + " %"
                                     : "-",
             operators_text(m.operators_added),
             m.throughput_per_operator
                 ? reports::format_grouped(*m.throughput_per_operator, 1) + " pcs"
                 : "-"});
    }
    return t;
}

} // namespace

TextTable improvements_table(const CapacityAnalysis& a) {
    return lever_table(a, a.improvements);
}

TextTable lowering_table(const CapacityAnalysis& a) {
    return lever_table(a, a.lowering_levers);
}

TextTable equipment_plan_table(const CapacityAnalysis& a) {
    TextTable t{{"Op", "Operation", "Equipment added"}, {}};
    if (a.equipment_plan) {
        for (const auto& x : a.equipment_plan->additions) {
            t.rows.push_back(
                {op_number(x.op_num), x.op_name, signed_text(static_cast<double>(x.added), 0)});
        }
    }
    return t;
}

std::string equipment_plan_summary(const CapacityAnalysis& a) {
    if (!a.equipment_plan) {
        return "Enter a demand to see the equipment that meets it.";
    }
    const auto& p = *a.equipment_plan;
    const long long added = total_added(p);
    const std::string more =
        reports::format_grouped(static_cast<double>(added), 0) + " more equipment";
    if (p.met) {
        return added == 0
                   ? "The line meets the demand today: no equipment is needed."
                   : "With " + more + " the line makes " + pcs(p.throughput) + ": demand met.";
    }
    if (!p.holding_operation) {
        return "Equipment alone cannot meet the demand: the line has no operations.";
    }
    return "Equipment alone cannot meet the demand" +
           (added > 0 ? " (" + more + (added == 1 ? " brings" : " bring") + " the line to " +
                            pcs(p.throughput) + ")"
                      : std::string()) +
           ": " + holding_text(*p.holding_operation) + " holds the line.";
}

namespace {

std::string number(double v, int decimals) {
    return reports::format_fixed(v, decimals);
}

void append_lever_rows(std::string& out, const CapacityAnalysis& a,
                       const std::vector<LeverOutcome>& list) {
    reports::append_csv_record(out, {"#", "Op", "Operation", "Lever", "Line throughput (pcs)",
                                     "Gain (pcs)", "Gain (%)", "Operators added",
                                     "Throughput per operator (pcs)"});
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto& m = list[k];
        const auto& c = a.operations[m.op_index];
        reports::append_csv_record(
            out, {std::to_string(k + 1), op_number(c.op_num), c.op_name,
                  std::string(lever_text(m.lever)), number(m.throughput, 3), number(m.gain, 3),
                  a.line_throughput > 0.0 ? number(m.gain / a.line_throughput * 100.0, 2) : "",
                  number(m.operators_added, 2),
                  m.throughput_per_operator ? number(*m.throughput_per_operator, 3) : ""});
    }
}

} // namespace

std::string capacity_csv(const CapacitySession& s) {
    std::string out;
    if (!s.analysis) {
        return out;
    }
    const auto& a = *s.analysis;
    using reports::append_csv_record;
    append_csv_record(out, {std::string(WINDOW_TITLE), s.selection});
    append_csv_record(out, {"Days", number(a.days, 4)});
    append_csv_record(out, {"Demand (pcs/day)", a.demand ? number(*a.demand, 3) : ""});
    append_csv_record(out, {"Line throughput (pcs)", number(a.line_throughput, 3)});
    append_csv_record(out, {"Gap (pcs)", a.gap ? number(*a.gap, 3) : ""});
    append_csv_record(out,
                      {"Takt time (s/pc)", a.takt_time_sec ? number(*a.takt_time_sec, 3) : ""});
    out += "\r\n";

    append_csv_record(out, {"Operations in constraint order"});
    append_csv_record(out, {"Rank", "Op", "Operation", "Output at full load (pcs)", "Load (%)",
                            "Headroom (%)", "Load ≥ uptime"});
    for (std::size_t j : a.constraint_order) {
        const auto& c = a.operations[j];
        append_csv_record(out, {std::to_string(c.constraint_rank), op_number(c.op_num), c.op_name,
                                number(c.full_load_output, 3), number(c.utilization * 100.0, 2),
                                c.headroom ? number(*c.headroom * 100.0, 2) : "",
                                std::to_string(c.bn_flag)});
    }
    out += "\r\n";

    append_csv_record(out, {"Best improvements"});
    append_lever_rows(out, a, a.improvements);
    if (!a.lowering_levers.empty()) {
        out += "\r\n";
        append_csv_record(out, {"Levers that lower the throughput", std::string(LOWERING_NOTE)});
        append_lever_rows(out, a, a.lowering_levers);
    }
    out += "\r\n";

    append_csv_record(out, {"Equipment plan", equipment_plan_summary(a)});
    append_csv_record(out, {"Op", "Operation", "Equipment added"});
    if (a.equipment_plan) {
        for (const auto& x : a.equipment_plan->additions) {
            append_csv_record(out, {op_number(x.op_num), x.op_name, std::to_string(x.added)});
        }
        append_csv_record(out,
                          {"Throughput reached (pcs)", number(a.equipment_plan->throughput, 3)});
        append_csv_record(out, {"Demand met", a.equipment_plan->met ? "Yes" : "No"});
    }
    return out;
}

void write_capacity_csv(const std::string& path, const CapacitySession& s) {
    write_file_atomic(path, capacity_csv(s));
}

std::optional<reports::Message> export_precheck(const CapacitySession& s) {
    if (s.analysis) {
        return std::nullopt;
    }
    return reports::Message{reports::Message::Kind::info, std::string(WINDOW_TITLE),
                            "There is nothing to export: " + s.status};
}

reports::Message export_success(std::string_view what, std::string_view path) {
    return {reports::Message::Kind::info, std::string(WINDOW_TITLE),
            std::string(what) + " saved:\n" + std::string(path)};
}

reports::Message export_failure(std::string_view what, std::string_view error) {
    return {reports::Message::Kind::error, std::string(WINDOW_TITLE),
            "Could not save the " + std::string(what) + ".\n\nDetails: " + std::string(error)};
}

} // namespace zal::capacity
