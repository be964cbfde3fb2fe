/*
 * Checks how a list of changes becomes the phase report: the text of single cells, the grouping of
 * changes by phase, and the finished table with its baseline, result, overall and variation rows.
 * Several tests build their changes with one helper, pass them to phase_groups or phase_plan and
 * compare the outcome as exact text. One test starts from two JSON plans instead: changes are
 * detected, given phases, reordered, renumbered and recomputed before the table is built, because
 * the figures a change carries depend on its place in the list.
 */
#include "reports/phase/change_format.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_groups.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::phase;
using Kind = PhaseTableRow::Kind;

// Builds a change whose figures agree with each other, for 8 hours and 10 operators: 1,400 pieces
// a day give 175 an hour and a productivity of 17.5. Passing nullopt leaves the figures as
// DeltaChange sets them, which stands for a change without KPIs.
DeltaChange change(long long seq, std::string phase, std::optional<double> per_day = 1000.0) {
    DeltaChange c;
    c.seq = seq;
    c.op_num = seq * 10;
    c.op_name = "Op" + std::to_string(seq);
    c.summary = "Change " + std::to_string(seq) + ".";
    c.phase = std::move(phase);
    if (per_day) {
        c.pcs_per_day = *per_day;
        c.throughput_hr = *per_day;
        c.pcs_per_hour = *per_day / 8.0;
        c.operators_req = 10.0;
        c.productivity = *per_day / 80.0;
    }
    return c;
}

TEST(PhaseWindowTexts, OriginalImprovedAndKpiCells) {
    const struct {
        const char* unit;
        value v;
        const char* text;
    } cases[] = {
        {"%", 0.85, "85.00%"},
        {"seconds", 45, "45.00 s"},
        {"hrs", 8, "8.00 h"},
        {"min", 15, "15.00 min"},
        {"", 3, "3.00"},
        {"pcs", 2.5, "2.50 pcs"},
        {"", "Welding", "Welding"},
        {"", "85.00%", "85.00%"},
        {"%", nullptr, ""},
        {"", "45", "45.00"},
        {"seconds", true, "1.00 s"},
    };
    // The unit picks the suffix and, for %, the scale: 0.85 is shown as 85.00%. The text "45" is
    // read as a number and true as 1, while "85.00%" passes unchanged. A null gives an empty cell
    // without a suffix.
    for (const auto& c : cases) {
        DeltaChange d;
        d.unit = c.unit;
        EXPECT_EQ(format_change_value(d, c.v), c.text)
            << c.unit << ' ' << boost::json::serialize(c.v);
    }
    EXPECT_EQ(throughput_cell_text(12345.6), "12,346 pcs");
    EXPECT_EQ(operators_cell_text(12.5), "12.50 ops");
    EXPECT_EQ(productivity_cell_text(3.25), "3.25 pcs/op");
    EXPECT_EQ(productivity_cell_text(1234.5), "1,234.50 pcs/op");
    EXPECT_EQ(throughput_cell_text(std::nullopt), "");
    EXPECT_EQ(operators_cell_text(std::nullopt), "");

    DeltaChange named;
    named.op_num = 20;
    EXPECT_EQ(operation_text(named), "Op 20");
    named.op_name = "Weld";
    EXPECT_EQ(operation_text(named), "Op 20 - Weld");
}

TEST(PhaseGroups, OrderLabelsAndResults) {
    // Blanks and a sign around the number are accepted. An empty or non-numeric phase gets 999,
    // which puts it behind ordinary phase numbers.
    EXPECT_EQ(phase_sort_number(" +2 "), 2);
    EXPECT_EQ(phase_sort_number("-1"), -1);
    EXPECT_EQ(phase_sort_number(""), 999);
    EXPECT_EQ(phase_sort_number("x1"), 999);
    EXPECT_EQ(phase_group_label("2"), "Phase #2");
    EXPECT_EQ(phase_group_label("-1"), "-1");
    EXPECT_EQ(phase_group_label("Unassigned"), "Unassigned");

    // seq 4 has a phase that sorts as 2 but names its own group; "later" ranks before
    // "Unassigned"; a group's result is its last change that has KPIs.
    std::vector<DeltaChange> changes = {change(1, "2"),     change(2, ""),
                                        change(3, "1"),     change(4, " 2 "),
                                        change(5, "later"), change(6, "1", std::nullopt),
                                        change(7, "")};
    const auto groups = phase_groups(changes);
    std::vector<std::string> labels;
    labels.reserve(groups.size());
    for (const auto& g : groups) {
        labels.push_back(g.label);
    }
    // Neither "later" nor the empty phase has a number, and seq 2 stands before seq 5 in the list,
    // so order of first appearance would put Unassigned ahead of "later".
    EXPECT_EQ(labels, (std::vector<std::string>{"Phase #1", "Phase #2", "later", "Unassigned"}));
    ASSERT_EQ(groups[0].changes.size(), 2u);
    EXPECT_EQ(groups[0].changes[0]->seq, 3);
    // Seq 6 is the last change of this group but has no KPIs, so the result steps back to seq 3.
    EXPECT_EQ(groups[0].result->seq, 3);
    EXPECT_EQ(groups[1].changes.size(), 2u); // "2" and " 2 " trimmed
    EXPECT_EQ(groups[1].result->seq, 4);
    EXPECT_EQ(groups[3].result->seq, 7);
    EXPECT_EQ(overall_result(changes)->seq, 7);

    std::vector<DeltaChange> no_kpis = {change(1, "", std::nullopt), change(2, "", std::nullopt)};
    // A group without any KPIs still gets a result, its last change, whereas the overall result is
    // null. A group's result is therefore no proof that figures exist.
    EXPECT_EQ(phase_groups(no_kpis)[0].result->seq, 2);
    EXPECT_EQ(overall_result(no_kpis), nullptr);
}

TEST(PhaseGroups, VariationSignsAndColours) {
    const struct {
        VariationKpi kpi;
        std::optional<double> overall;
        std::optional<double> baseline;
        const char* text;
        const char* colour;
    } cases[] = {
        {VariationKpi::operators_required, 8.0, 10.0, "-20.0%", "#15803D"},
        {VariationKpi::pcs_per_day, 900.0, 1000.0, "-10.0%", "#B91C1C"},
        {VariationKpi::pcs_per_hour, 125.0, 100.0, "+25.0%", "#15803D"},
        {VariationKpi::operators_required, 12.0, 10.0, "+20.0%", "#B91C1C"},
        {VariationKpi::productivity, 3.0, 3.0, "+0.00%", "#4B5563"},
        {VariationKpi::productivity, 1.0, 3.0, "-66.67%", "#B91C1C"},
        {VariationKpi::pcs_per_day, 5.0, 0.0, "", ""},
        {VariationKpi::pcs_per_day, std::nullopt, 10.0, "", ""},
    };
    // The percentage is (overall - baseline) / baseline, so 8 against 10 operators gives -20.0%.
    // The colour follows whether the move is good, not its sign: fewer operators is green, fewer
    // pieces is red, and no change is grey with a plus sign.
    for (const auto& c : cases) {
        const auto v = variation(c.kpi, c.overall, c.baseline);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.colour, c.colour) << c.text;
        // A zero baseline has no percentage, so like a missing figure it leaves the text, colour
        // and percent empty. The percent is set exactly when there is text.
        EXPECT_EQ(v.percent.has_value(), *c.text != '\0');
    }
    // The PDF texts carry no units and use their own precision: one decimal for pieces and
    // operators, four for productivity.
    EXPECT_EQ(pdf_pieces_text(12345.64), "12,345.6");
    EXPECT_EQ(pdf_operators_text(12.5), "12.5");
    EXPECT_EQ(pdf_productivity_text(3.25), "3.2500");
    EXPECT_EQ(pdf_pieces_text(std::nullopt), "");
}

// Reduces rows to their kinds, so one comparison checks both their number and their order.
std::vector<Kind> kinds(const std::vector<PhaseTableRow>& rows) {
    std::vector<Kind> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        out.push_back(r.kind);
    }
    return out;
}

TEST(PhaseTable, RowsOfAGeneratedList) {
    std::vector<DeltaChange> changes = {change(1, "1", 1100.0), change(2, "2", 1200.0),
                                        change(3, "2", 1300.0), change(4, "2", 1400.0)};
    // Without a name the cell must read "OP 20" with no trailing dash. The notes of the first
    // change hold markup characters, which must reach the cell unescaped.
    changes[1].op_name.clear();
    changes[0].notes = "R&D <first>";
    PhasePlan plan;
    plan.baseline = figures_of(Kpis{1000.0, 125.0, 10.0, 12.5, 8.0});
    plan.groups = phase_groups(changes);
    plan.overall = figures_of(changes.back());
    const auto rows = phase_table_rows(plan);
    EXPECT_EQ(kinds(rows),
              (std::vector<Kind>{Kind::baseline, Kind::change, Kind::result, Kind::change,
                                 Kind::change, Kind::change, Kind::result, Kind::results,
                                 Kind::overall, Kind::variation}));
    EXPECT_EQ(rows[0].cells, (std::array<std::string, 6>{"Baseline", "Current operation conditions",
                                                         "1,000.0", "125.0", "10.0", "12.5000"}));
    EXPECT_EQ(rows[1].cells[0], "Phase #1");
    EXPECT_EQ(rows[1].cells[1], "OP 10 - Op1\nChange 1.");
    // Change rows use the third cell for the notes; baseline, result and overall rows hold the
    // pieces per day there.
    EXPECT_EQ(rows[1].cells[2], "R&D <first>");
    EXPECT_EQ(rows[1].group_span, 1);
    EXPECT_EQ(rows[2].cells[1], "Results after completing Phase #1");
    EXPECT_EQ(rows[2].cells[2], "1,100.0");
    EXPECT_EQ(rows[3].cells[1], "OP 20\nChange 2.");
    // The first change row of a group carries the label and the number of change rows it spans,
    // here three without the result row. The next one has a span of 0 and an empty label.
    EXPECT_EQ(rows[3].group_span, 3);
    EXPECT_EQ(rows[4].group_span, 0);
    EXPECT_EQ(rows[4].cells[0], "");
    EXPECT_EQ(rows[6].cells[2], "1,400.0");
    EXPECT_EQ(rows[7].cells[0], "RESULTS");
    EXPECT_EQ(rows[8].cells,
              (std::array<std::string, 6>{"OVERALL", "Results after completing all phases",
                                          "1,400.0", "175.0", "10.0", "17.5000"}));
    // 1,400 against 1,000, 175 against 125 and 17.5 against 12.5 are all a rise of 40%. The
    // operators stay at 10, hence +0.0% in grey.
    EXPECT_EQ(rows[9].cells, (std::array<std::string, 6>{"VARIATION", "Variation vs baseline",
                                                         "+40.0%", "+40.0%", "+0.0%", "+40.00%"}));
    EXPECT_EQ(rows[9].colours[2], "#15803D");
    EXPECT_EQ(rows[9].colours[4], "#4B5563");
}

TEST(PhaseTable, UnassignedOnlyAddedAndReadFromCsv) {
    // No KPIs anywhere, so no RESULTS block and empty result cells; without a snapshot the
    // baseline's figures are unknown and stay empty rather than 0.0.
    auto added = change(1, "", std::nullopt);
    auto rows = phase_table_rows({added}, nullptr);
    EXPECT_EQ(kinds(rows), (std::vector<Kind>{Kind::baseline, Kind::change, Kind::result}));
    EXPECT_EQ(rows[0].cells, (std::array<std::string, 6>{"Baseline", "Current operation conditions",
                                                         "", "", "", ""}));
    EXPECT_EQ(rows[1].cells[0], "Unassigned");
    EXPECT_EQ(rows[2].cells[1], "Results after completing unassigned changes");
    EXPECT_EQ(rows[2].cells[2], "");

    // A list read back from its file: the pieces per day come back from the throughput column;
    // pieces per hour are not in the file, and nothing compares with the unknown baseline.
    const auto read = parse_changes_csv(
        "Seq,Operation,Variable,Original,Improved,Summary,Throughput/Hr,Operators req,"
        "Productivity,Phase,Notes\r\n"
        "1,Op 7 - Paint,Cycle Time,45.00 s,40.00 s,Reduce cycle time.,\"1,607 pcs\",8.00 ops,"
        "25.11 pcs/op,,\r\n");
    rows = phase_table_rows(read, nullptr);
    // This change has figures, so the baseline, change and result rows are followed by the three
    // rows of the RESULTS block that the first list lacked.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].cells, (std::array<std::string, 6>{"Baseline", "Current operation conditions",
                                                         "", "", "", ""}));
    EXPECT_EQ(rows[2].cells,
              (std::array<std::string, 6>{"", "Results after completing unassigned changes",
                                          "1,607.0", "", "8.0", "25.1100"}));
    EXPECT_EQ(rows[4].cells,
              (std::array<std::string, 6>{"OVERALL", "Results after completing all phases",
                                          "1,607.0", "", "8.0", "25.1100"}));
    EXPECT_EQ(rows[5].cells,
              (std::array<std::string, 6>{"VARIATION", "Variation vs baseline", "", "", "", ""}));

    const auto snapshot = parse(R"({"operations": [{"op_num": 1, "cycle_time_sec": 36}]})");
    // One operation of 36 s over 8 h makes 28,800 / 36 = 800 pieces. The fields left out of the
    // snapshot must count as one machine at full uptime.
    EXPECT_EQ(baseline_kpis(&snapshot)->pcs_per_day, 800.0);
    EXPECT_FALSE(baseline_kpis(nullptr));
    EXPECT_EQ(model_info_line("", ""), "");
    EXPECT_EQ(model_info_line("A", ""),
              "Baseline Model: A \u00a0\u00a0\u00a0\u00a0 Improved Model: ");
}

// Cut 45 s, Weld 50 s and Pack 40 s, one machine each at full uptime over 8 h: the line makes
// what its slowest operation makes.
const char* const PLAN_BASE = R"({"operations": [
    {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 45},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 50},
    {"op_num": 30, "op_name": "Pack", "cycle_time_sec": 40}]})";
// Weld is still the slowest at 36 s, so with all changes applied the line makes 28,800 / 36 = 800
// pieces a day.
const char* const PLAN_IMPROVED = R"({"operations": [
    {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 30},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 36},
    {"op_num": 30, "op_name": "Pack", "cycle_time_sec": 32}]})";

TEST(PhasePlanResults, GroupsAreAppliedInThePlansOrder) {
    const auto base = parse(PLAN_BASE);
    auto changes = _detect_changes(base, parse(PLAN_IMPROVED));
    // Phases are assigned by index below, so the test relies on one change per operation, in the
    // order of the operations.
    ASSERT_EQ(changes.size(), 3u);
    changes[0].phase = "1"; // Cut 45 -> 30 s
    changes[1].phase = "2"; // Weld 50 -> 36 s
    // Pack 40 -> 32 s stays unassigned and is dragged to the top.
    std::rotate(changes.begin(), changes.begin() + 2, changes.end());
    // The list now runs Pack, Cut, Weld. Rotating moves whole changes with their old numbers and
    // figures, so both have to be refreshed for the new order.
    renumber(changes);
    recompute_cumulative_kpis(&base, changes);

    auto rows = phase_table_rows(changes, &base);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].cells[2], "576.0");
    // Results follow the order of the groups, not of the list. After Phase 1, Weld at 50 s still
    // holds the line at 28,800 / 50 = 576; after Phase 2, Pack at 40 s limits it to 720. In list
    // order Pack would already be improved by then and Phase 2 would show 800.
    EXPECT_EQ(rows[2].cells, (std::array<std::string, 6>{"", "Results after completing Phase #1",
                                                         "576.0", "72.0", "3.0", "24.0000"}));
    EXPECT_EQ(rows[4].cells, (std::array<std::string, 6>{"", "Results after completing Phase #2",
                                                         "720.0", "90.0", "3.0", "30.0000"}));
    EXPECT_EQ(rows[6].cells[1], "Results after completing unassigned changes");
    EXPECT_EQ(rows[6].cells[2], "800.0");
    EXPECT_EQ(rows[8].cells,
              (std::array<std::string, 6>{"OVERALL", "Results after completing all phases", "800.0",
                                          "100.0", "3.0", "33.3333"}));
    EXPECT_EQ(rows[9].cells, (std::array<std::string, 6>{"VARIATION", "Variation vs baseline",
                                                         "+38.9%", "+38.9%", "+0.0%", "+38.89%"}));

    // Ordered by phase, the plan shows what each group's last change carries.
    std::rotate(changes.begin(), changes.begin() + 1, changes.end());
    // The list now runs Cut, Weld, Pack, the same order as the groups, so the figures computed for
    // the groups and those carried by the changes must agree.
    renumber(changes);
    recompute_cumulative_kpis(&base, changes);
    const auto plan = phase_plan(changes, &base);
    ASSERT_EQ(plan.groups.size(), 3u);
    for (const auto& g : plan.groups) {
        EXPECT_EQ(g.figures, figures_of(*g.changes.back())) << g.label;
    }
    EXPECT_EQ(plan.overall, figures_of(changes.back()));
}

TEST(PhasePlanResults, AListReadFromAFileKeepsItsStoredFigures) {
    // Phase 1 holds the first and the last row; the unassigned one stands between them.
    std::vector<DeltaChange> changes = {change(1, "1", 900.0), change(2, "", 1000.0),
                                        change(3, "1", 950.0), change(4, "", std::nullopt)};
    const auto plan = phase_plan(changes, nullptr);
    ASSERT_EQ(plan.groups.size(), 2u);
    // Without a snapshot the stored figures are used, taken from the last row of each group that
    // has some: row 3 for Phase 1, and row 2 for the unassigned group, whose row 4 has none.
    EXPECT_EQ(plan.groups[0].figures.pcs_per_day, 950.0);
    EXPECT_EQ(plan.groups[1].figures.pcs_per_day, 1000.0);
    // The last row of the window's list that has figures.
    ASSERT_TRUE(plan.overall);
    // The result is 950 and not 1,000 because row 3 comes after row 2 in the list, even though the
    // unassigned group closes the plan.
    EXPECT_EQ(plan.overall->pcs_per_day, 950.0);
    EXPECT_EQ(plan.baseline, ResultFigures{});
}

} // namespace
