/*
 * Checks how the KPI cards turn entry texts and a computed line into the strings they show, and
 * how a run is compared with the first one. The text tests are free of state: a LineResult and the
 * indirect labour go in, formatted strings come out. KpiTrends does hold state, so the order of
 * the update and reset calls in its test matters.
 */
#include "model_tab/logic/kpi_cards.h"

#include "support/worked_example.h"

#include <gtest/gtest.h>

namespace {

using namespace zal;

TEST(KpiCards, EntryFieldsAreReadLikeCells) {
    // Both readers accept a decimal comma, a percent sign and blanks around the number. They part
    // on unusable input: zero, a negative number or plain text falls back to 1 for the days but to
    // 0 for the indirect labour.
    const struct {
        const char* text;
        double days;
        double indirect;
    } cases[] = {
        {"1.00", 1.0, 1.0}, {"0", 1.0, 0.0},   {"-2", 1.0, 0.0},  {"abc", 1.0, 0.0},
        {"", 1.0, 0.0},     {"2,5", 2.5, 2.5}, {"50%", 0.5, 0.5}, {" 3 ", 3.0, 3.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_days(QString::fromUtf8(c.text)), c.days) << c.text;
        EXPECT_EQ(read_indirect_labor(QString::fromUtf8(c.text)), c.indirect) << c.text;
    }
}

TEST(KpiCards, WorkedExampleTexts) {
    const auto result = compute_serial_line(test::worked_example_model(), 1.0);
    // The line makes about 1286.6 pieces in 8 hours, or 160.83 an hour, and 6 operators plus 2
    // indirect give 20.1032. Productivity comes from the unrounded rate: 161 / 8 would be 20.1250.
    const KpiTexts t = kpi_texts(result, 2.0);
    EXPECT_EQ(t.scheduled_hours, QStringLiteral("8.00"));
    EXPECT_EQ(t.throughput, QStringLiteral("1,287 pcs"));
    EXPECT_EQ(t.per_hour, QStringLiteral("161 pcs/hour"));
    EXPECT_EQ(t.operators, QStringLiteral("6.00"));
    EXPECT_EQ(t.productivity, QStringLiteral("20.1032"));
    EXPECT_EQ(t.bottleneck, QStringLiteral("Operation # 20"));
    // Five days: five times the pieces, the same rate.
    const KpiTexts five = kpi_texts(compute_serial_line(test::worked_example_model(), 5.0), 2.0);
    EXPECT_EQ(five.throughput, QStringLiteral("6,433 pcs"));
    EXPECT_EQ(five.per_hour, QStringLiteral("161 pcs/hour"));
}

TEST(KpiCards, EmptyLineAndNoLabour) {
    const LineResult empty = compute_serial_line(std::span<const OperationInput>{}, 1.0);
    const KpiTexts t = kpi_texts(empty, 0.0);
    EXPECT_EQ(t.scheduled_hours, QStringLiteral("0.00"));
    EXPECT_EQ(t.throughput, QStringLiteral("0 pcs"));
    EXPECT_EQ(t.per_hour, QStringLiteral("0 pcs/hour"));
    EXPECT_EQ(t.operators, QStringLiteral("0.00"));
    EXPECT_EQ(t.productivity, QStringLiteral("0.0000"));
    EXPECT_EQ(t.bottleneck, QStringLiteral("-"));

    // With no operators in the result, the indirect labour is the whole divisor: 100 / 4 = 25. A
    // divisor of zero or less gives 0 instead of an infinite or negative figure.
    LineResult staffless;
    staffless.line_throughput_phour = 100.0;
    EXPECT_EQ(productivity(staffless, 0.0), 0.0);
    EXPECT_EQ(productivity(staffless, -3.0), 0.0);
    EXPECT_EQ(productivity(staffless, 4.0), 25.0);
}

TEST(KpiTrends, FirstRunSetsTheBaselineLaterRunsCompare) {
    KpiTrends trends;
    using T = std::array<Trend, 4>;
    const T none = {Trend::none, Trend::none, Trend::none, Trend::none};
    EXPECT_EQ(trends.update({1287.0, 161.0, 6.0, 20.0}), none);
    // More days: more pieces, the same rate.
    EXPECT_EQ(trends.update({2574.0, 161.0, 6.0, 20.0}),
              (T{Trend::up, Trend::none, Trend::none, Trend::none}));
    // Comparisons never move the baseline.
    EXPECT_EQ(trends.update({1287.0, 150.0, 7.0, 18.0}),
              (T{Trend::none, Trend::down, Trend::up, Trend::down}));
    trends.reset();
    EXPECT_FALSE(trends.baseline());
    EXPECT_EQ(trends.update({10.0, 1.0, 1.0, 1.0}), none);
    EXPECT_EQ(trends.baseline()->throughput, 10.0);
}

TEST(KpiTrends, ToleranceIsAHundredthOfAPercent) {
    // For a base of 1000 the tolerance is 0.1, so 1000.05 passes and 1000.2 does not. A base of 0
    // would leave no tolerance at all, so a small fixed one applies there, and a negative base
    // counts by its size.
    const struct {
        double value, base;
        Trend trend;
    } cases[] = {
        {1000.05, 1000.0, Trend::none}, {1000.2, 1000.0, Trend::up},
        {999.95, 1000.0, Trend::none},  {999.8, 1000.0, Trend::down},
        {0.0000005, 0.0, Trend::none},  {0.000002, 0.0, Trend::up},
        {-0.000002, 0.0, Trend::down},  {-1000.05, -1000.0, Trend::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_to_baseline(c.value, c.base), c.trend) << c.value << " vs " << c.base;
    }
    EXPECT_EQ(trend_mark(Trend::up), QString::fromUtf8("\u25B2"));
    EXPECT_EQ(trend_mark(Trend::down), QString::fromUtf8("\u25BC"));
    EXPECT_EQ(trend_mark(Trend::none), QString());
    // The colour follows the direction only: more operators are green too.
    EXPECT_EQ(trend_colour(Trend::up), QStringLiteral("#2ecc71"));
    EXPECT_EQ(trend_colour(Trend::down), QStringLiteral("#e74c3c"));
}

} // namespace
