#include "reports/phase/change_format.h"
#include "reports/phase/phase_groups.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::phase;
using Kind = PhaseTableRow::Kind;

DeltaChange change(long long seq, std::string phase, std::optional<double> perDay = 1000.0) {
    DeltaChange c;
    c.seq = seq;
    c.op_num = seq * 10;
    c.op_name = "Op" + std::to_string(seq);
    c.summary = "Change " + std::to_string(seq) + ".";
    c.phase = std::move(phase);
    if (perDay) {
        c.pcs_per_day = *perDay;
        c.throughput_hr = *perDay;
        c.pcs_per_hour = *perDay / 8.0;
        c.operators_req = 10.0;
        c.productivity = *perDay / 80.0;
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
    for (const auto& g : groups) {
        labels.push_back(g.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Phase #1", "Phase #2", "later", "Unassigned"}));
    ASSERT_EQ(groups[0].changes.size(), 2u);
    EXPECT_EQ(groups[0].changes[0]->seq, 3);
    EXPECT_EQ(groups[0].result->seq, 3);
    EXPECT_EQ(groups[1].changes.size(), 2u); // "2" and " 2 " trimmed
    EXPECT_EQ(groups[1].result->seq, 4);
    EXPECT_EQ(groups[3].result->seq, 7);
    EXPECT_EQ(overall_result(changes)->seq, 7);

    std::vector<DeltaChange> noKpis = {change(1, "", std::nullopt), change(2, "", std::nullopt)};
    EXPECT_EQ(phase_groups(noKpis)[0].result->seq, 2);
    EXPECT_EQ(overall_result(noKpis), nullptr);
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
    for (const auto& c : cases) {
        const auto v = variation(c.kpi, c.overall, c.baseline);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.colour, c.colour) << c.text;
        EXPECT_EQ(v.percent.has_value(), *c.text != '\0');
    }
    EXPECT_EQ(pdf_pieces_text(12345.64), "12,345.6");
    EXPECT_EQ(pdf_operators_text(12.5), "12.5");
    EXPECT_EQ(pdf_productivity_text(3.25), "3.2500");
    EXPECT_EQ(pdf_pieces_text(std::nullopt), "");
}

std::vector<Kind> kinds(const std::vector<PhaseTableRow>& rows) {
    std::vector<Kind> out;
    for (const auto& r : rows) {
        out.push_back(r.kind);
    }
    return out;
}

TEST(PhaseTable, RowsOfAGeneratedList) {
    std::vector<DeltaChange> changes = {change(1, "1", 1100.0), change(2, "2", 1200.0),
                                        change(3, "2", 1300.0), change(4, "2", 1400.0)};
    changes[1].op_name.clear();
    changes[0].notes = "R&D <first>";
    const Kpis base{1000.0, 125.0, 10.0, 12.5, 8.0};
    const auto rows = phase_table_rows(changes, base);
    EXPECT_EQ(kinds(rows),
              (std::vector<Kind>{Kind::baseline, Kind::change, Kind::result, Kind::change,
                                 Kind::change, Kind::change, Kind::result, Kind::results,
                                 Kind::overall, Kind::variation}));
    EXPECT_EQ(rows[0].cells, (std::array<std::string, 6>{"Baseline", "Current operation conditions",
                                                         "1,000.0", "125.0", "10.0", "12.5000"}));
    EXPECT_EQ(rows[1].cells[0], "Phase #1");
    EXPECT_EQ(rows[1].cells[1], "OP 10 - Op1\nChange 1.");
    EXPECT_EQ(rows[1].cells[2], "R&D <first>");
    EXPECT_EQ(rows[1].group_span, 1);
    EXPECT_EQ(rows[2].cells[1], "Results after completing Phase #1");
    EXPECT_EQ(rows[2].cells[2], "1,100.0");
    EXPECT_EQ(rows[3].cells[1], "OP 20\nChange 2.");
    EXPECT_EQ(rows[3].group_span, 3);
    EXPECT_EQ(rows[4].group_span, 0);
    EXPECT_EQ(rows[4].cells[0], "");
    EXPECT_EQ(rows[6].cells[2], "1,400.0");
    EXPECT_EQ(rows[7].cells[0], "RESULTS");
    EXPECT_EQ(rows[8].cells,
              (std::array<std::string, 6>{"OVERALL", "Results after completing all phases",
                                          "1,400.0", "175.0", "10.0", "17.5000"}));
    EXPECT_EQ(rows[9].cells, (std::array<std::string, 6>{"VARIATION", "Variation vs baseline",
                                                         "+40.0%", "+40.0%", "+0.0%", "+40.00%"}));
    EXPECT_EQ(rows[9].colours[2], "#15803D");
    EXPECT_EQ(rows[9].colours[4], "#4B5563");
}

TEST(PhaseTable, UnassignedOnlyAddedAndReadFromCsv) {
    // Only added operations: no KPIs anywhere, so no RESULTS block and empty result cells.
    auto added = change(1, "", std::nullopt);
    auto rows = phase_table_rows({added}, baseline_kpis(nullptr));
    EXPECT_EQ(kinds(rows), (std::vector<Kind>{Kind::baseline, Kind::change, Kind::result}));
    EXPECT_EQ(rows[0].cells[2], "0.0");
    EXPECT_EQ(rows[0].cells[5], "0.0000");
    EXPECT_EQ(rows[1].cells[0], "Unassigned");
    EXPECT_EQ(rows[2].cells[1], "Results after completing unassigned changes");
    EXPECT_EQ(rows[2].cells[2], "");

    // A list read from a file carries throughput_hr, operators and productivity only.
    DeltaChange read;
    read.seq = 1;
    read.op_num = 7;
    read.throughput_hr = 900.0;
    read.operators_req = 8.0;
    read.productivity = 2.5;
    rows = phase_table_rows({read}, baseline_kpis(nullptr));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2].cells,
              (std::array<std::string, 6>{"", "Results after completing unassigned changes", "", "",
                                          "8.0", "2.5000"}));
    EXPECT_EQ(rows[5].cells,
              (std::array<std::string, 6>{"VARIATION", "Variation vs baseline", "", "", "", ""}));

    const auto snapshot = parse(R"({"operations": [{"op_num": 1, "cycle_time_sec": 36}]})");
    EXPECT_EQ(baseline_kpis(&snapshot).pcs_per_day, 800.0);
    EXPECT_EQ(model_info_line("", ""), "");
    EXPECT_EQ(model_info_line("A", ""),
              "Baseline Model: A \u00a0\u00a0\u00a0\u00a0 Improved Model: ");
}

} // namespace
