/*
 * Checks the figures behind the throughput chart without drawing anything. In the main test one
 * LineResult from compute_serial_line feeds the bar totals, the axis top and the segments, so the
 * expected numbers hang together and move together when the worked example changes.
 */
#include "model_tab/logic/chart_data.h"

#include "support/worked_example.h"

#include <gtest/gtest.h>

namespace {

using namespace zal;

TEST(ChartData, NiceUpperLimit) {
    // The rounding step grows with the value: 1000.1 goes up to 1100, but 5001 to 5500. A value
    // that is already round stays, as 50 does, and zero or less gives 1, so the axis keeps some
    // height.
    const struct {
        double m, top;
    } cases[] = {
        {-5.0, 1.0},      {0.0, 1.0},       {20.0, 50.0},     {50.0, 50.0},     {1000.0, 1000.0},
        {1000.1, 1100.0}, {5000.0, 5000.0}, {5001.0, 5500.0}, {9450.0, 9500.0}, {0.3, 50.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_nice_ylim_top(c.m), c.top) << c.m;
    }
}

TEST(ChartData, WorkedExampleBarsAndSegments) {
    const auto result = compute_serial_line(test::worked_example_model(), 1.0);
    const auto totals = bar_totals(result);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_NEAR(totals[0], 1920.0, 1e-9);
    EXPECT_NEAR(totals[1], 1440.0, 1e-9);
    EXPECT_NEAR(totals[2], 9000.0, 1e-9);
    // The tallest bar is 9000, so a top of 9500 leaves room above it.
    EXPECT_EQ(chart_y_top(result), 9500.0);

    const auto segs = chart_segments(result);
    // Zero values get no segment; series are drawn one after the other, bottom first.
    for (std::size_t i = 0; i < segs.size(); ++i) {
        EXPECT_GT(segs[i].value, 0.0);
        if (i > 0) {
            EXPECT_GE(segs[i].series, segs[i - 1].series);
        }
    }
    // Op 10: throughput, scrap, inefficiency, setups. Op 20: throughput, rework,
    // inefficiency. Op 30: throughput, scrap, availcapacity, setups.
    EXPECT_EQ(segs.size(), 11u);
    // Op 20 is the one operation with rework, so the first match is the right one. Its top is
    // 1299.6 + 68.4 = 1368, which is 72 below the bar total of 1440.
    const auto rework =
        std::find_if(segs.begin(), segs.end(), [](const ChartSegment& s) { return s.series == 2; });
    ASSERT_NE(rework, segs.end());
    EXPECT_EQ(rework->op_num, 20);
    EXPECT_NEAR(rework->bottom, 1299.6, 1e-9);
    EXPECT_NEAR(rework->value, 68.4, 1e-9);
    EXPECT_EQ(segs.front().series, 0);
    EXPECT_NEAR(segs.front().value, 1587.6, 1e-9);

    EXPECT_EQ(hover_note_text(rework->op_num, QStringLiteral("rework"), rework->value),
              QStringLiteral("Op 20\nrework: 68 pcs"));
    EXPECT_EQ(hover_note_text(10, QStringLiteral("throughput"), 1587.6),
              QStringLiteral("Op 10\nthroughput: 1,588 pcs"));
}

TEST(ChartData, NoOperationsNoBars) {
    const LineResult empty;
    EXPECT_TRUE(chart_segments(empty).empty());
    EXPECT_EQ(chart_y_top(empty), 1.0);
}

} // namespace
