#pragma once

#include "reports/phase/delta_change.h"
#include "reports/phase/phase_plan.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Data of the phase-report PDF: the change list grouped by phase, the result of every group,
// the overall result, its variation against the baseline, and the table as rows of texts. The
// PDF builder only lays these out; texts are shown literally ("&", "<" as typed).

namespace zal::phase {

// Phase number used for sorting: the phase text as an integer (sign and blanks allowed), or
// 999 when it is empty or not an integer.
long long phase_sort_number(std::string_view phase);

// Rank of a group name: the value of an all-digit name, 999 for "Unassigned", 998 otherwise.
double phase_group_rank(std::string_view name);

// "Phase #{name}" for an all-digit name; the name itself otherwise.
std::string phase_group_label(std::string_view name);

// The list sorted by (phase number, seq), stably.
std::vector<const DeltaChange*> sort_for_phases(const std::vector<DeltaChange>& changes);

// True when a change carries at least one of pcs_per_day, pcs_per_hour, operators_req and
// productivity.
bool has_result_kpis(const DeltaChange& c);

// The four figures of a result row (pieces per day, pieces per hour, operators, productivity);
// each may be missing, and its cell is then empty.
struct ResultFigures {
    std::optional<double> pcs_per_day;
    std::optional<double> pcs_per_hour;
    std::optional<double> operators_req;
    std::optional<double> productivity;

    bool operator==(const ResultFigures&) const = default;
};
ResultFigures figures_of(const DeltaChange& c);
ResultFigures figures_of(const Kpis& k);

struct PhaseGroup {
    std::string name;                        // phase text trimmed, or "Unassigned"
    std::string label;                       // phase_group_label(name)
    std::vector<const DeltaChange*> changes; // in sorted order, never empty
    // The last change with result KPIs, else the last change (whose KPI cells are then empty).
    const DeltaChange* result = nullptr;
    // What the group's result row shows (phase_plan): the line after this group and every
    // group before it, or the stored figures of `result` for a list read from a file.
    ResultFigures figures;
};

// Groups of the sorted list, ordered by rank and then by name (numbered phases in order, other
// names, "Unassigned" last). Pointers refer into `changes`; `figures` are those of `result`.
std::vector<PhaseGroup> phase_groups(const std::vector<DeltaChange>& changes);

// The last change of the list, in its own (the window's) order, that has result KPIs; null
// when none has.
const DeltaChange* overall_result(const std::vector<DeltaChange>& changes);

// The baseline row's KPIs: the snapshot's with a one-day horizon; none without a snapshot (a
// list read from a file does not carry them).
std::optional<Kpis> baseline_kpis(const boost::json::value* baseline_snapshot);

// The results of a phase plan. With a snapshot the changes are applied group by group in the
// plan's order (the groups' order, each group's changes in sorted order) to a working copy of
// the baseline: a group's result is the line after it and every group before it, and the
// overall result is the line after all of them. Without one (a list read from a file) there
// is nothing to recompute with: a group keeps the stored figures of its result change and the
// overall result is overall_result's.
struct PhasePlan {
    ResultFigures baseline; // empty without a snapshot
    std::vector<PhaseGroup> groups;
    std::optional<ResultFigures> overall; // none: the RESULTS block is left out
};
PhasePlan phase_plan(const std::vector<DeltaChange>& changes,
                     const boost::json::value* baseline_snapshot);

enum class VariationKpi { pcs_per_day, pcs_per_hour, operators_required, productivity };

struct Variation {
    std::optional<double> percent; // (overall - baseline) / baseline x 100
    std::string text;              // "+12.5%", "-3.00%"; empty when percent is absent
    // palette::BETTER_GREEN better, WORSE_RED worse, MUTED_INK unchanged
    std::string colour;
};

// Variation of one KPI; absent when a value is missing or |baseline| < 1e-12. More pieces and
// productivity are better, fewer operators are.
Variation variation(VariationKpi kpi, std::optional<double> overall,
                    std::optional<double> baseline);

// Number texts of the PDF table; empty for null.
std::string pdf_pieces_text(std::optional<double> v);       // "12,345.6"
std::string pdf_operators_text(std::optional<double> v);    // "12.5"
std::string pdf_productivity_text(std::optional<double> v); // "3.2500"

// Page and table constants of the phase-report PDF (points; US Letter landscape).
inline constexpr double PHASE_PDF_PAGE_WIDTH = 792.0;
inline constexpr double PHASE_PDF_PAGE_HEIGHT = 612.0;
inline constexpr double PHASE_PDF_MARGIN = 24.0;
inline constexpr std::array<double, 6> PHASE_PDF_COLUMN_WIDTHS = {72.0, 322.0, 86.0,
                                                                  86.0, 92.0,  86.0};
inline constexpr std::array<std::string_view, 6> PHASE_PDF_HEADERS = {
    "PHASE",        "REQUIRED ACTIONS",    "THROUGHPUT\nPER DAY",
    "PCS PER HOUR", "OPERATORS\nREQUIRED", "PRODUCTIVITY"};
inline constexpr std::string_view PHASE_PDF_TITLE = "REBALANCE & THROUGHPUT SUMMARY BY PHASE";
inline constexpr std::string_view PHASE_PDF_SUBTITLE = "Rebalance actions and expected results";
inline constexpr std::string_view PHASE_PDF_LOGO_FILE = "Logo Sin Texto Color.png";

// "Baseline Model: {b} \u00a0\u00a0\u00a0\u00a0 Improved Model: {i}", or empty when both
// selections are empty (the line is then left out).
std::string model_info_line(std::string_view baseline, std::string_view improved);

// One row of the table body, below the header row (which repeats on every page).
struct PhaseTableRow {
    enum class Kind {
        baseline, // "Baseline", "Current operation conditions", four KPIs; on the PDF's
                  // RESULT_BACKGROUND
        change,   // group label (first row only), action text, notes across columns 3-6
        result,   // "", "Results after completing ...", four KPIs; on the PDF's RESULT_BACKGROUND
        results,  // "RESULTS" across all six columns; 0.8 pt lines above and below
        overall,  // "OVERALL", "Results after completing all phases", four KPIs; OVERALL_BACKGROUND
        variation, // "VARIATION", "Variation vs baseline", four variations; VARIATION_BACKGROUND
    };
    Kind kind = Kind::change;
    // One text per column. A change row holds "OP {num} - {name}\n{summary}" in cells[1] and
    // its notes in cells[2], a cell merged across columns 3-6; a RESULTS row only cells[0],
    // merged across all six.
    std::array<std::string, 6> cells;
    // Change rows: the group's first row has group_span = the number of change rows of the
    // group (column 1 merged over them when above 1); the group's other rows have 0.
    int group_span = 0;
    // Variation rows: the colour of each of cells[2..5].
    std::array<std::string, 6> colours;
};

// The table body of a plan: baseline row, for every group its change rows and its result row,
// then (only when there is an overall result) the RESULTS, OVERALL and VARIATION rows.
std::vector<PhaseTableRow> phase_table_rows(const PhasePlan& plan);
std::vector<PhaseTableRow> phase_table_rows(const std::vector<DeltaChange>& changes,
                                            const boost::json::value* baseline_snapshot);

} // namespace zal::phase
