/*
 * Sorts changes into phases and turns them into the rows and result figures of the phase table.
 * Changes are ordered by phase and sequence, gathered into named groups, and the groups ranked.
 * With a baseline snapshot, the plan replays the groups over one running line and reads the
 * figures where each group ends; without one, it uses the KPIs already stored in the changes.
 * Groups hold pointers into the caller's change list, which must therefore outlive them and stay
 * unmodified.
 */
#include "reports/phase/phase_groups.h"

#include "engine/coerce.h"
#include "reports/palette.h"
#include "reports/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zal::phase {

namespace {

// An empty text is not a number, and neither is a signed one, so "-1" fails here and is handled as
// a text name by the ranking and the label.
bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Trimming makes "2" and " 2 " one group. A phase typed as "Unassigned" joins the blank ones,
// since groups are told apart by name alone.
std::string group_name(const DeltaChange& c) {
    const std::string_view t = trim(c.phase);
    return t.empty() ? std::string("Unassigned") : std::string(t);
}

} // namespace

// Blank and textual phases both give 999, so they sort together, after phases 1 to 5. A number
// beyond the range of long long is clamped to the end its sign points to, which keeps it in order
// instead of treating it as text.
long long phase_sort_number(std::string_view phase) {
    std::string_view t = trim(phase);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (!all_digits(t)) {
        return 999;
    }
    long long n = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), n);
    if (res.ec != std::errc()) {
        return negative ? std::numeric_limits<long long>::min()
                        : std::numeric_limits<long long>::max();
    }
    return negative ? -n : n;
}

// Ranks whole groups, unlike phase_sort_number, which orders single changes. It keeps text names
// apart from the blank phase: "3" ranks 3, "Pilot" 998 and "Unassigned" 999.
double phase_group_rank(std::string_view name) {
    if (all_digits(name)) {
        double v = 0.0;
        std::from_chars(name.data(), name.data() + name.size(), v);
        return v;
    }
    return name == "Unassigned" ? 999.0 : 998.0;
}

std::string phase_group_label(std::string_view name) {
    return all_digits(name) ? "Phase #" + std::string(name) : std::string(name);
}

std::vector<const DeltaChange*> sort_for_phases(const std::vector<DeltaChange>& changes) {
    std::vector<const DeltaChange*> sorted;
    sorted.reserve(changes.size());
    for (const auto& c : changes) {
        sorted.push_back(&c);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const DeltaChange* a, const DeltaChange* b) {
        const long long pa = phase_sort_number(a->phase);
        const long long pb = phase_sort_number(b->phase);
        // Within one phase number seq decides; equal seq values keep their list order because the
        // sort is stable.
        return pa != pb ? pa < pb : a->seq < b->seq;
    });
    return sorted;
}

// A stored zero counts as a result, since only presence is tested.
bool has_result_kpis(const DeltaChange& c) {
    return c.pcs_per_day || c.pcs_per_hour || c.operators_req || c.productivity;
}

std::vector<PhaseGroup> phase_groups(const std::vector<DeltaChange>& changes) {
    std::vector<PhaseGroup> groups;
    for (const DeltaChange* c : sort_for_phases(changes)) {
        const std::string name = group_name(*c);
        // Looking only at the last group would not be enough. Text and blank phases share sort
        // number 999 and are mixed by seq, so "Pilot", blank, "Pilot" must return to the first
        // group for the third change.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&name](const PhaseGroup& g) { return g.name == name; });
        if (it == groups.end()) {
            groups.push_back({name, phase_group_label(name), {}, nullptr, {}});
            // push_back may move the vector's storage, so the iterator is taken again before use.
            it = groups.end() - 1;
        }
        it->changes.push_back(c);
    }
    for (auto& g : groups) {
        // A group is created together with its first change, so back() is valid. The last change
        // is the fallback; the loop prefers the last one that has KPIs, so a trailing change
        // without figures does not blank the group's result.
        g.result = g.changes.back();
        for (auto r = g.changes.rbegin(); r != g.changes.rend(); ++r) {
            if (has_result_kpis(**r)) {
                g.result = *r;
                break;
            }
        }
        g.figures = figures_of(*g.result);
    }
    // Needed because groups were created in order of first appearance. Text names all rank 998, so
    // the name settles their order.
    std::stable_sort(groups.begin(), groups.end(), [](const PhaseGroup& a, const PhaseGroup& b) {
        const double ra = phase_group_rank(a.name);
        const double rb = phase_group_rank(b.name);
        return ra != rb ? ra < rb : a.name < b.name;
    });
    return groups;
}

ResultFigures figures_of(const DeltaChange& c) {
    return {c.pcs_per_day, c.pcs_per_hour, c.operators_req, c.productivity};
}

ResultFigures figures_of(const Kpis& k) {
    return {k.pcs_per_day, k.pcs_per_hour, k.operators_required, k.productivity};
}

// Searches in list order, not phase order, because stored KPIs are cumulative over the changes
// above each one in the list.
const DeltaChange* overall_result(const std::vector<DeltaChange>& changes) {
    for (auto r = changes.rbegin(); r != changes.rend(); ++r) {
        if (has_result_kpis(*r)) {
            return &*r;
        }
    }
    return nullptr;
}

std::optional<Kpis> baseline_kpis(const boost::json::value* snapshot) {
    if (!snapshot) {
        return std::nullopt;
    }
    const boost::json::value copy = *snapshot;
    return _compute_kpis(copy, 1.0);
}

// Without a snapshot the baseline figures stay empty, and overall is set only if some change has
// KPIs.
PhasePlan phase_plan(const std::vector<DeltaChange>& changes, const boost::json::value* snapshot) {
    PhasePlan plan;
    plan.groups = phase_groups(changes);
    if (!snapshot) {
        if (const DeltaChange* last = overall_result(changes)) {
            plan.overall = figures_of(*last);
        }
        return plan;
    }
    // The snapshot is known to be present here, so baseline_kpis returns a value and can be
    // dereferenced.
    plan.baseline = figures_of(*baseline_kpis(snapshot));
    // One computation per group: the line is computed only where a group ends.
    CumulativeLine line(*snapshot);
    // The line is not reset between groups, so each group's figures include all groups before it.
    // They overwrite those phase_groups took from stored KPIs, which may have been computed in
    // another order.
    for (auto& g : plan.groups) {
        for (const DeltaChange* c : g.changes) {
            line.apply(*c);
        }
        g.figures = figures_of(line.kpis());
    }
    if (!plan.groups.empty()) {
        plan.overall = plan.groups.back().figures;
    }
    return plan;
}

// Percent change against the baseline: 110 over 100 gives "+10.0%", or "+10.00%" for productivity.
// A missing figure or a baseline near zero returns the default Variation, avoiding a division by
// zero.
Variation variation(VariationKpi kpi, std::optional<double> overall,
                    std::optional<double> baseline) {
    Variation v;
    if (!overall || !baseline || std::fabs(*baseline) < 1e-12) {
        return v;
    }
    const double pct = (*overall - *baseline) / *baseline * 100.0;
    v.percent = pct;
    const int decimals = kpi == VariationKpi::productivity ? 2 : 1;
    const std::string body = reports::format_fixed(pct, decimals);
    // format_fixed writes only a minus sign, so the plus is added here.
    v.text = (body[0] == '-' ? body : "+" + body) + "%";
    if (std::fabs(pct) < 1e-12) {
        v.colour = palette::MUTED_INK;
    } else {
        // Fewer operators is an improvement; for the other three KPIs more is.
        const bool better = kpi == VariationKpi::operators_required ? pct < 0 : pct > 0;
        v.colour = better ? palette::BETTER_GREEN : palette::WORSE_RED;
    }
    return v;
}

std::string pdf_pieces_text(std::optional<double> v) {
    return v ? reports::format_grouped(*v, 1) : std::string();
}

std::string pdf_operators_text(std::optional<double> v) {
    return v ? reports::format_grouped(*v, 1) : std::string();
}

std::string pdf_productivity_text(std::optional<double> v) {
    return v ? reports::format_grouped(*v, 4) : std::string();
}

std::string model_info_line(std::string_view baseline, std::string_view improved) {
    if (baseline.empty() && improved.empty()) {
        return {};
    }
    return "Baseline Model: " + std::string(baseline) +
           " \u00a0\u00a0\u00a0\u00a0 Improved Model: " + std::string(improved);
}

namespace {

// Fixes the column order of every KPI row: two text cells, then pieces per day, pieces per hour,
// operators and productivity. The variation row fills its cells by index and must keep the same
// order.
std::array<std::string, 6> kpi_cells(std::string first, std::string second,
                                     const ResultFigures& f) {
    return {std::move(first),
            std::move(second),
            pdf_pieces_text(f.pcs_per_day),
            pdf_pieces_text(f.pcs_per_hour),
            pdf_operators_text(f.operators_req),
            pdf_productivity_text(f.productivity)};
}

std::string action_text(const DeltaChange& c) {
    std::string s = "OP " + std::to_string(c.op_num);
    if (!c.op_name.empty()) {
        s += " - ";
        s += c.op_name;
    }
    s += '\n';
    s += c.summary;
    return s;
}

} // namespace

std::vector<PhaseTableRow> phase_table_rows(const std::vector<DeltaChange>& changes,
                                            const boost::json::value* snapshot) {
    return phase_table_rows(phase_plan(changes, snapshot));
}

// Emits the baseline row, then for each group its changes and one result row, then the closing
// rows. The baseline row is present even with no changes or figures; its KPI cells are then blank.
std::vector<PhaseTableRow> phase_table_rows(const PhasePlan& plan) {
    using Kind = PhaseTableRow::Kind;
    std::vector<PhaseTableRow> rows;
    const ResultFigures& baseline = plan.baseline;
    PhaseTableRow base;
    base.kind = Kind::baseline;
    base.cells = kpi_cells("Baseline", "Current operation conditions", baseline);
    rows.push_back(std::move(base));

    for (const auto& g : plan.groups) {
        for (std::size_t i = 0; i < g.changes.size(); ++i) {
            PhaseTableRow r;
            r.kind = Kind::change;
            r.cells[0] = i == 0 ? g.label : std::string();
            r.cells[1] = action_text(*g.changes[i]);
            // Change rows have no KPI cells; the first of those columns holds the notes instead.
            r.cells[2] = g.changes[i]->notes;
            // The first row carries the group's row count and the others 0, so three changes give
            // 3, 0, 0 and the label cell can span them.
            r.group_span = i == 0 ? static_cast<int>(g.changes.size()) : 0;
            rows.push_back(std::move(r));
        }
        PhaseTableRow res;
        res.kind = Kind::result;
        const std::string text = g.name == "Unassigned"
                                     ? std::string("Results after completing unassigned changes")
                                     : "Results after completing " + g.label;
        res.cells = kpi_cells("", text, g.figures);
        rows.push_back(std::move(res));
    }

    // With no overall figures there is nothing to compare, so the three closing rows are left out.
    if (!plan.overall) {
        return rows;
    }
    const ResultFigures& overall = *plan.overall;
    PhaseTableRow results;
    results.kind = Kind::results;
    results.cells[0] = "RESULTS";
    rows.push_back(std::move(results));

    PhaseTableRow all;
    all.kind = Kind::overall;
    all.cells = kpi_cells("OVERALL", "Results after completing all phases", overall);
    rows.push_back(std::move(all));

    PhaseTableRow var;
    var.kind = Kind::variation;
    var.cells[0] = "VARIATION";
    var.cells[1] = "Variation vs baseline";
    // Same order as the KPI columns of kpi_cells, because the loop below places entry k in column
    // k + 2.
    const Variation vs[4] = {
        variation(VariationKpi::pcs_per_day, overall.pcs_per_day, baseline.pcs_per_day),
        variation(VariationKpi::pcs_per_hour, overall.pcs_per_hour, baseline.pcs_per_hour),
        variation(VariationKpi::operators_required, overall.operators_req, baseline.operators_req),
        variation(VariationKpi::productivity, overall.productivity, baseline.productivity),
    };
    for (std::size_t k = 0; k < 4; ++k) {
        var.cells[k + 2] = vs[k].text;
        var.colours[k + 2] = vs[k].colour;
    }
    rows.push_back(std::move(var));
    return rows;
}

} // namespace zal::phase
