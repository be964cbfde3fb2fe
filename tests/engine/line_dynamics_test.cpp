/*
 * Checks the simulation of a production line against results known by other means: closed
 * formulas, hand-worked days and laws such as work in process being throughput times lead time.
 * Small helpers turn short operation lists into the JSON the engine reads, and build the
 * parameters and run options. Random runs use fixed seeds and ask that the known value lies inside
 * the confidence interval; deterministic ones are compared almost exactly. The later tests cover
 * the buffer plan, the result JSON, progress and cancelling, refused input, the stored parameters
 * and the random draws.
 */
#include "engine/dynamics_random.h"
#include "engine/json_writer.h"
#include "engine/line_dynamics.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

using zal::dynamics::BufferCapacity;
using zal::dynamics::DynamicsError;
using zal::dynamics::DynamicsParameters;
using zal::dynamics::RunOptions;
using zal::dynamics::SimulationResult;

// The sanitizer builds run every event many times slower; they run shorter lines of the same
// checks, which hold as well there.
#ifdef NDEBUG
constexpr double LONG_RUN = 1.0;
#else
// This multiplies the simulated days. A quarter of the days makes a confidence interval about
// twice as wide, so limits on the half width must leave room for that.
constexpr double LONG_RUN = 0.25;
#endif

// One operation as the tests write it; left alone it makes a piece a minute around the clock,
// 1,440 a day. The tests fill it by position, so the order of the members matters: {20, 1, 20, 8,
// 1, 0, 0, 1, 1, 30} is operation 20 with one machine, 20 s a cycle, 8 hours, full uptime, no
// scrap or rework, one piece a cycle and one setup of 30 minutes. A member added anywhere but at
// the end would shift these values.
struct Op {
    long long num = 10;
    double equipment = 1.0;
    double cycle_time = 60.0;
    double hours = 24.0;
    double uptime = 1.0;
    double scrap = 0.0;
    double rework = 0.0;
    double pieces_per_cycle = 1.0;
    double setups = 0.0;
    double minutes_per_setup = 0.0;
};

// Gives the operations in the JSON form that simulate takes. The names follow from the numbers, so
// a test can expect "Op 20" without setting it.
boost::json::array line_of(const std::vector<Op>& ops) {
    boost::json::array out;
    for (const Op& op : ops) {
        out.push_back(boost::json::object{
            {"op_num", op.num},
            {"op_name", "Op " + std::to_string(op.num)},
            {"equipment_available", op.equipment},
            {"operators_per_equipment", 1.0},
            {"pieces_per_cycle", op.pieces_per_cycle},
            {"cycle_time_sec", op.cycle_time},
            {"availability_hours_per_day", op.hours},
            {"shifts_per_day", 1},
            {"setups_per_day", op.setups},
            {"minutes_per_setup", op.minutes_per_setup},
            {"uptime_pct", op.uptime},
            {"scrap_pct", op.scrap},
            {"rework_pct", op.rework},
        });
    }
    return out;
}

// A cv of 0 makes the process times constant and 1 makes them exponential. The default buffer is
// unlimited, so a test about blocking has to pass slots.
DynamicsParameters params(double cv, BufferCapacity buffer = {}, double mttr = 30.0) {
    DynamicsParameters p;
    p.cv = cv;
    p.buffer = buffer;
    p.mttr_min = mttr;
    return p;
}

// A limited buffer of n pieces. With 0 there is no space between two operations, and a finished
// piece stays on its machine until the next one can take it.
BufferCapacity slots(long long n) {
    return BufferCapacity{false, n};
}

SimulationResult run(const std::vector<Op>& ops, const DynamicsParameters& p, RunOptions o) {
    auto r = zal::dynamics::simulate(line_of(ops), p, o);
    // ASSERT_TRUE cannot be used in a function that returns a value. A run without a result is
    // therefore recorded as a failure here, and the test goes on with an empty result instead of
    // reading an empty optional.
    EXPECT_TRUE(r.has_value());
    return r.value_or(SimulationResult{});
}

// The seed is fixed by default, so a check against a confidence interval gives the same outcome
// each time it runs.
RunOptions options(double days, int replications = 10, std::uint64_t seed = 1) {
    RunOptions o;
    o.days = days;
    o.replications = replications;
    o.seed = seed;
    return o;
}

// Two exponential stations with a buffer of B between them: the blocking line whose throughput
// is known in closed form, mu2 (r - r^(K+1)) / (1 - r^(K+1)) with r = mu1 / mu2 and K = B + 2,
// or mu K / (K + 1) for equal rates.
TEST(LineDynamics, TwoExponentialStationsGiveTheBlockingFormula) {
    // For 60 s and 60 s without a buffer, K is 2 and the rate is 1,440 a day, so the line makes
    // 1,440 x 2 / 3 = 960. For 45 s and 60 s, r is 4/3 and the formula gives 1,440 x 28 / 37 =
    // 1,089.73.
    const struct {
        double t1, t2;
        long long buffer;
        double expected_per_day;
    } cases[] = {
        {60, 60, 0, 960.0},
        {60, 60, 3, 1200.0},
        {50, 60, 1, 1171.7436661698957},
        {60, 40, 2, 1330.8056872037914},
        {45, 60, 0, 1089.7297297297296},
        {60, 50, 5, 1352.722431731486},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.t1) + " / " + std::to_string(c.t2) + " B " +
                     std::to_string(c.buffer));
        const auto r = run({{10, 1, c.t1}, {20, 1, c.t2}}, params(1.0, slots(c.buffer)),
                           options(20 * LONG_RUN));
        // The half width is optional and is read below, so the test has to stop here if it is
        // missing.
        ASSERT_TRUE(r.throughput_per_day.half_width);
        EXPECT_LE(r.throughput_per_day.ci_low(), c.expected_per_day);
        EXPECT_GE(r.throughput_per_day.ci_high(), c.expected_per_day);
        // The interval is narrow enough to tell the cases apart.
        EXPECT_LT(*r.throughput_per_day.half_width, 0.02 * c.expected_per_day);
    }
}

TEST(LineDynamics, OneOperationWithBreakdownsRunsAtItsUptimeTimesItsRate) {
    // 60 s a piece, 80 % uptime: 1,440 x 0.8 = 1,152 pieces a day whatever the repairs take.
    for (const double mttr : {5.0, 30.0, 120.0}) {
        SCOPED_TRACE(mttr);
        const auto r =
            run({{10, 1, 60, 24, 0.8}}, params(0.0, {}, mttr), options(40 * LONG_RUN, 12));
        EXPECT_LE(r.throughput_per_day.ci_low(), 1152.0);
        EXPECT_GE(r.throughput_per_day.ci_high(), 1152.0);
        ASSERT_EQ(r.operations.size(), 1U);
        const auto& op = r.operations[0];
        // The tolerance is wide because long repairs are rare: with a mean of 120 minutes and 20 %
        // down, one breakdown and the run up to the next take 600 minutes on average, which is 2.4
        // breakdowns a day.
        EXPECT_NEAR(op.down, 0.2, 0.03);
        // Down time is random, but the shares must still add up to the whole working time.
        EXPECT_NEAR(op.working + op.down, 1.0, 1e-9);
        // The first operation is never starved and the last never blocked.
        EXPECT_EQ(op.starved, 0.0);
        EXPECT_EQ(op.blocked, 0.0);
    }
}

TEST(LineDynamics, ADeterministicLineWithoutBreakdownsMakesTheStaticThroughput) {
    const struct {
        const char* name;
        std::vector<Op> ops;
        double static_per_day;
    } cases[] = {
        // Cut: 2 servers at 120 s; Weld: 1.5 equipment, so 2 servers at 80 s each; Pack: two
        // pieces a cycle. Weld is the slowest, 1,620 a day over 24 hours.
        {"round the clock", {{10, 2, 45}, {20, 1.5, 80}, {30, 1, 100, 24, 1, 0, 0, 2}}, 1620.0},
        // 8-hour days, one setup of 30 minutes at the second operation: 7.5 hours of 20 s.
        {"8-hour days with a setup",
         {{10, 1, 15, 8}, {20, 1, 20, 8, 1, 0, 0, 1, 1, 30}, {30, 3, 50, 8}},
         1350.0},
    };
    // Rates by hand, in pieces a day: the first line has 3,840, 1.5 x 86,400 / 80 = 1,620, and
    // 1,728; the second has 1,920, 27,000 / 20 = 1,350, and 1,728. The smallest is the static
    // throughput.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run(c.ops, params(0.0), options(10, 2));
        EXPECT_DOUBLE_EQ(r.static_throughput_per_day, c.static_per_day);
        // The simulation counts whole pieces within a window, so it may differ from the static
        // rate by a few pieces even without any randomness.
        EXPECT_NEAR(r.throughput_per_day.mean, c.static_per_day, 3.0);
        ASSERT_TRUE(r.loss_pct);
        EXPECT_NEAR(*r.loss_pct, 0.0, 0.2);
    }
}

TEST(LineDynamics, LeadTimeCountsTheNightsAPieceWaitsThrough) {
    // Two hours a piece in a five-hour day: over two days the pieces take 2, 2, 21 (across the
    // night), 2 and 2 hours, 348 minutes on average, and the line holds a piece 29 of 48 hours.
    const auto r = run({{10, 1, 7200, 5}}, params(0.0), [] {
        // The line starts empty and the two-day pattern is counted from the first piece, so there
        // must be no warm-up. 20 days hold exactly ten such patterns.
        RunOptions o = options(20, 1);
        o.warmup_days = 0;
        return o;
    }());
    EXPECT_DOUBLE_EQ(r.throughput_per_day.mean, 2.5);
    // One replication has no spread to estimate, so there is no interval, and the half width must
    // be empty rather than 0.
    EXPECT_FALSE(r.throughput_per_day.half_width);
    // The third piece starts at hour 4, works one hour, waits 19 hours and needs one more: 21
    // hours. The five pieces take 29 hours together, and 29 x 60 / 5 = 348 minutes.
    EXPECT_NEAR(r.lead_time_min, 348.0, 1e-6);
    EXPECT_NEAR(r.wip, 29.0 / 48.0, 1e-9);
    // The hourly rate is per working hour: 2.5 pieces in a day of 5 hours, not of 24.
    EXPECT_DOUBLE_EQ(r.throughput_per_hour, 0.5);
}

TEST(LineDynamics, ScrapLeavesTheLineAndReworkTakesOneMoreProcessTime) {
    // Each piece is scrapped with 10 %, else reworked with 20 %: 1.18 process times for 0.9 good
    // pieces, 1,440 x 0.9 / 1.18 = 1,098.3 a day.
    const auto r = run({{10, 1, 60, 24, 1, 0.1, 0.2}}, params(1.0), options(20 * LONG_RUN));
    EXPECT_LE(r.throughput_per_day.ci_low(), 1098.3050847457628);
    EXPECT_GE(r.throughput_per_day.ci_high(), 1098.3050847457628);
    // The output of an operation counts good pieces only. With scrapped ones it would be about
    // 1,220 a day, above what the line delivers.
    EXPECT_NEAR(r.operations[0].output_per_day, r.throughput_per_day.mean, 1e-9);
}

TEST(LineDynamics, ThroughputNeverFallsWhenOneBufferGrows) {
    const std::vector<Op> ops = {{10, 1, 50, 16, 0.9}, {20, 1, 55, 16, 0.85}, {30, 1, 50, 16, 0.9}};
    // Each run below uses this same seed, so the runs differ in the one buffer and not in their
    // random input. That is why the comparison needs no tolerance.
    RunOptions o = options(10 * LONG_RUN, 4, 7);
    o.warmup_days = 0;
    for (const char* which : {"10", "20"}) {
        SCOPED_TRACE(which);
        // Below any throughput, so the first size passes and only sets the mark for the next.
        double before = -1.0;
        for (const long long b : {0LL, 1LL, 2LL, 4LL, 8LL, 16LL}) {
            DynamicsParameters p = params(0.5, slots(1));
            // Overrides are keyed by the operation number as text. Only 10 and 20 are tried,
            // because nothing waits after the last operation; the other buffer keeps its one slot.
            p.operations[which].buffer_after = slots(b);
            const double now = run(ops, p, o).throughput_per_day.mean;
            EXPECT_GE(now, before) << "buffer " << b;
            before = now;
        }
    }
}

TEST(LineDynamics, UnlimitedBuffersApproachTheSlowestUptimeTimesRate) {
    // The slowest is 20: 1,440 x 0.85 = 1,224 a day; the first and last make 1,555 and 1,728.
    const std::vector<Op> ops = {{10, 1, 50, 24, 0.9}, {20, 1, 60, 24, 0.85}, {30, 1, 45, 24, 0.9}};
    // Only the length differs between calls, so the half widths compared below show the effect of
    // more days alone.
    const auto over = [&](double days) {
        return run(ops, params(0.5), options(days, 6)).throughput_per_day;
    };
    // Operation 10 can make about 331 more a day than 20 can take, so the queue in front of 20
    // keeps growing and 20 is seldom starved. With limited buffers the line would stay below
    // 1,224.
    const auto longer = over(60 * LONG_RUN);
    EXPECT_LE(longer.ci_low(), 1224.0);
    EXPECT_GE(longer.ci_high(), 1224.0);
    EXPECT_LT(*longer.half_width, 0.01 * 1224.0);
    EXPECT_LT(*longer.half_width, *over(3).half_width);
}

TEST(LineDynamics, WorkInProcessIsThroughputTimesLeadTime) {
    const std::vector<Op> ops = {{10, 2, 100, 16, 0.9},
                                 {20, 1, 55, 16, 0.92, 0, 0.1},
                                 {30, 3, 170, 20, 0.95},
                                 {40, 1, 50, 16, 0.9}};
    DynamicsParameters p = params(0.7, slots(4), 20.0);
    // One buffer without space in a line that has four slots elsewhere, so the law is also checked
    // where pieces wait on the machine.
    p.operations["20"].buffer_after = slots(0);
    const auto r = run(ops, p, options(20 * LONG_RUN));
    // Lead time counts every minute of the calendar day, nights included, so the rate is divided
    // by 1,440 and not by the 16 or 20 working hours.
    const double per_minute = r.throughput_per_day.mean / 1440.0;
    // The tolerance below is a share of this value, so the check would mean little for a nearly
    // empty line.
    EXPECT_GT(r.wip, 1.0);
    EXPECT_NEAR(r.wip, per_minute * r.lead_time_min, 0.02 * r.wip);
}

// The full result as text, so that one comparison covers every number in it down to the last
// digit.
std::string json_text(const SimulationResult& r, const RunOptions& o) {
    return zal::write_json(zal::dynamics::result_to_json(r, o));
}

TEST(LineDynamics, ASeedGivesTheSameJsonOnAnyNumberOfThreads) {
    const std::vector<Op> ops = {
        {10, 2, 100, 8, 0.9}, {20, 1, 55, 8, 0.9, 0.02, 0.05}, {30, 2, 110, 10, 0.95}};
    const DynamicsParameters p = params(0.5, slots(3));
    RunOptions o = options(3, 8, 42);
    // With a plan asked for, the extra runs that choose the slots are part of the compared text
    // too.
    o.buffer_plan_slots = 3;
    std::vector<std::string> texts;
    // Eight replications do not divide evenly among three threads, so the result must not depend
    // on which thread runs which or on the order they finish in. The thread count is not a member
    // of the JSON, so the texts can be equal.
    for (const int threads : {1, 3, 0}) {
        o.threads = threads;
        texts.push_back(json_text(run(ops, p, o), o));
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    o.seed = 43;
    EXPECT_NE(json_text(run(ops, p, o), o), texts[0]);
}

TEST(LineDynamics, TheBufferPlanAddsSlotsWhereTheyPayAndStopsWhenNoneDoes) {
    // A slow middle operation that breaks down often: the buffers before and after it pay.
    const std::vector<Op> ops = {{10, 1, 50, 16, 0.9}, {20, 1, 52, 16, 0.8}, {30, 1, 50, 16, 0.9}};
    RunOptions o = options(10, 6);
    // This is a limit, not a target: the plan may end earlier, when no further slot raises the
    // throughput.
    o.buffer_plan_slots = 4;
    const auto r = run(ops, params(0.3, slots(0), 30.0), o);
    ASSERT_TRUE(r.buffer_plan);
    ASSERT_FALSE(r.buffer_plan->empty());
    EXPECT_LE(r.buffer_plan->size(), 4U);
    // The first step is measured against the run without added slots, and each later step against
    // the one before it.
    double before = r.throughput_per_day.mean;
    long long added[2] = {0, 0};
    for (const auto& step : *r.buffer_plan) {
        EXPECT_GT(step.throughput_per_day, before);
        before = step.throughput_per_day;
        // Three operations have two buffers between them, so the index is 0 or 1. The check also
        // protects the array access below.
        ASSERT_LT(step.after_index, 2U);
        // Both buffers start with no slots and a step adds one, so a step's capacity is the number
        // of steps taken so far at that buffer: steps at 0, 1, 0 have capacities 1, 1, 2.
        EXPECT_EQ(step.capacity, ++added[step.after_index]);
    }

    // Every buffer unlimited: there is no slot to add.
    const auto unlimited = run(ops, params(0.3), o);
    // An empty plan means that one was asked for and nothing could be added. Without a budget the
    // optional itself is empty.
    ASSERT_TRUE(unlimited.buffer_plan);
    EXPECT_TRUE(unlimited.buffer_plan->empty());
    // Without a budget there is no plan at all.
    o.buffer_plan_slots.reset();
    EXPECT_FALSE(run(ops, params(0.3, slots(0)), o).buffer_plan);
}

TEST(LineDynamics, AnOperationThatMakesNothingStopsTheLineAndIsItsBottleneck) {
    // Four ways for the middle operation to make nothing. Two setups of 240 minutes fill the 480
    // minutes of its day. Only the missing uptime counts as down; the others leave that share at
    // 0.
    const struct {
        const char* name;
        Op middle;
        double down;
    } cases[] = {
        {"no uptime", {20, 1, 60, 24, 0.0}, 1.0},
        {"no cycle time", {20, 1, 0, 24}, 0.0},
        {"no equipment", {20, 0, 60, 24}, 0.0},
        {"setups fill the day", {20, 1, 60, 8, 1, 0, 0, 1, 2, 240}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r =
            run({{10, 1, 30, 24}, c.middle, {30, 1, 30, 24}}, params(0.0, slots(2)), options(2, 2));
        EXPECT_EQ(r.throughput_per_day.mean, 0.0);
        EXPECT_EQ(r.operations[1].output_per_day, 0.0);
        EXPECT_EQ(r.operations[1].down, c.down);
        // The first operation fills its buffer and then waits on the dead one.
        EXPECT_GT(r.operations[0].blocked, 0.99);
        EXPECT_EQ(r.operations[2].starved, 1.0);
        // The first operation goes on until both slots are taken, and nothing ever removes a
        // piece.
        EXPECT_DOUBLE_EQ(r.buffers[0].mean_content, 2.0);
        ASSERT_TRUE(r.bottleneck);
        // Without uptime the middle operation is down all the time and has the largest share. In
        // the other cases its down share is 0, and the first operation, index 0, is expected.
        EXPECT_EQ(*r.bottleneck, c.down > 0.0 ? 1U : 0U);
    }
}

TEST(LineDynamics, TheBottleneckIsTheLargestShareWorkingOrDown) {
    // 20 works nearly all the time; 30 is often down but idle between.
    const auto r = run({{10, 1, 40, 24}, {20, 1, 55, 24}, {30, 1, 30, 24, 0.7}},
                       params(0.2, slots(5)), options(5, 4));
    ASSERT_TRUE(r.bottleneck);
    // 20 limits the line to about 1,571 a day. At that rate 30 works 1,571 x 30 / 86,400 = 55 % of
    // the time and is down 30 %, together 85 %, which is less than the share of 20.
    EXPECT_EQ(*r.bottleneck, 1U);
    const auto json = zal::dynamics::result_to_json(r, options(5, 4));
    // The result holds an index, but the JSON gives number and name. The extra parentheses keep
    // the macro from splitting the list at its comma.
    EXPECT_EQ(json.at("bottleneck"), (boost::json::array{20, "Op 20"}));
    EXPECT_EQ(json.at("bottleneck_criterion"), "largest share of working time working or down");
}

TEST(LineDynamics, ResultJsonHasTheCommandLineMembersInOrder) {
    RunOptions o = options(1, 2);
    // The plan is asked for so that its member is among the keys compared below.
    o.buffer_plan_slots = 1;
    const auto r = run({{10, 1, 60, 8}, {20, 1, 50, 8}}, params(0.0, slots(2)), o);
    const auto json = zal::dynamics::result_to_json(r, o);
    std::vector<std::string> keys;
    // Going through the object gives the members in their stored order, which is also the order
    // they are written in.
    for (const auto& kv : json) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"static_throughput_per_day", "throughput_per_day",
                                              "throughput_per_hour", "loss_pct", "wip",
                                              "lead_time_min", "bottleneck", "bottleneck_criterion",
                                              "operations", "buffers", "buffer_plan", "days",
                                              "warmup_days", "replications", "seed", "events"}));
    const auto& op = json.at("operations").at(0).get_object();
    std::vector<std::string> op_keys;
    for (const auto& kv : op) {
        op_keys.emplace_back(kv.key());
    }
    EXPECT_EQ(op_keys, (std::vector<std::string>{"op_num", "op_name", "working", "blocked",
                                                 "starved", "down", "output_per_day"}));
    // The averages are not known beforehand, so the expected text is built from the result itself.
    // This works because format_double writes numbers that read back exactly.
    EXPECT_EQ(json.at("buffers").at(0),
              boost::json::parse(R"({"after_op_num":10,"capacity":2,"mean_content":)" +
                                 zal::format_double(r.buffers[0].mean_content) + R"(,"full":)" +
                                 zal::format_double(r.buffers[0].full) + R"(,"empty":)" +
                                 zal::format_double(r.buffers[0].empty) + "}"));
    // A deterministic line: 480 a day at 60 s, no spread, so the interval is the mean itself.
    EXPECT_EQ(json.at("throughput_per_day"),
              boost::json::parse(R"({"mean":480.0,"ci_low":480.0,"ci_high":480.0})"));
    // The first operation sets the pace at 480 a day and the second could make 576, so another
    // slot between them gains nothing.
    EXPECT_EQ(json.at("buffer_plan"), boost::json::array{});
    // Two replications of one day finish 2 x 480 = 960 pieces, and the run takes more events than
    // that. as_uint64 also requires the count to be stored as an unsigned number.
    EXPECT_GT(json.at("events").as_uint64(), 960U);
}

TEST(LineDynamics, CancellingStopsTheRunAndProgressOnlyRises) {
    const auto ops = line_of({{10, 1, 30, 24, 0.9}, {20, 1, 30, 24, 0.9}});
    // Atomic because the run may read the flag on another thread while the callback sets it. The
    // run only gets a pointer, so the flag has to outlive it.
    std::atomic<bool> cancel{false};
    std::vector<double> seen;
    zal::dynamics::Progress progress;
    progress.report = [&](double f) {
        seen.push_back(f);
        // The run is cancelled from inside its own progress report, so the moment does not depend
        // on the speed of the machine.
        if (f > 0.3) {
            cancel = true;
        }
    };
    progress.cancel = &cancel;
    RunOptions o = options(20, 4);
    o.threads = 1;
    // A cancelled run returns an empty optional, not a partial result.
    EXPECT_FALSE(zal::dynamics::simulate(ops, params(0.5, slots(2)), o, progress));
    ASSERT_FALSE(seen.empty());
    // The flag is set just after 0.3, so the run may still finish a piece of work and report it,
    // but must not go on to the end.
    EXPECT_LT(seen.back(), 0.6);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]);
    }

    // The same progress object is used again; a flag left set would cancel the second run as well.
    cancel = false;
    seen.clear();
    progress.report = [&](double f) {
        seen.push_back(f);
    };
    EXPECT_TRUE(zal::dynamics::simulate(ops, params(0.5, slots(2)), options(2, 3), progress));
    ASSERT_FALSE(seen.empty());
    // A completed run ends with a report of exactly 1, so whoever shows the progress can rely on
    // that value.
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(LineDynamics, OptionsThatCannotRunAreRefused) {
    const auto ops = line_of({{10}});
    // Each case changes one option and leaves the rest at their defaults, so the refusal can only
    // come from that option.
    const struct {
        const char* name;
        RunOptions o;
    } cases[] = {
        {"no days",
         [] {
             RunOptions o;
             o.days = 0;
             return o;
         }()},
        {"negative warm-up",
         [] {
             RunOptions o;
             o.warmup_days = -1;
             return o;
         }()},
        {"not a number",
         [] {
             RunOptions o;
             o.days = std::nan("");
             return o;
         }()},
        {"a century",
         [] {
             RunOptions o;
             o.days = 40000;
             return o;
         }()},
        {"no replications",
         [] {
             RunOptions o;
             o.replications = 0;
             return o;
         }()},
        {"negative threads",
         [] {
             RunOptions o;
             o.threads = -2;
             return o;
         }()},
        {"negative plan",
         [] {
             RunOptions o;
             o.buffer_plan_slots = -1;
             return o;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(zal::dynamics::simulate(ops, DynamicsParameters{}, c.o), DynamicsError);
    }
    // Each server is simulated on its own: a mistyped equipment count is refused, not run.
    EXPECT_THROW(zal::dynamics::simulate(line_of({{10, 1e7}}), DynamicsParameters{}, RunOptions{}),
                 DynamicsError);
    // An operation that is not an object is a fault of the line and not of the options, and is
    // expected as a std::invalid_argument.
    EXPECT_THROW(zal::dynamics::simulate(boost::json::array{1}, DynamicsParameters{}, RunOptions{}),
                 std::invalid_argument);
}

TEST(LineDynamicsParameters, StoredFormRoundTripsAndOverridesApplyByNum) {
    // A null buffer in an override means unlimited. That differs from leaving the buffer out,
    // which takes over the line-wide 3.
    const auto stored = boost::json::parse(R"({"mttr_min": 45, "cv": 0.5, "buffer": 3,
        "operations": {"20": {"mttr_min": 10.0, "buffer": null}, "30": {"cv": 1}}})");
    const DynamicsParameters p = zal::dynamics::parameters_from_json(stored);
    EXPECT_EQ(p.mttr_min, 45.0);
    EXPECT_EQ(p.cv, 0.5);
    EXPECT_EQ(p.buffer, slots(3));

    const auto at10 = zal::dynamics::resolve(p, 10);
    EXPECT_EQ(at10.mttr_min, 45.0);
    EXPECT_EQ(at10.buffer_after, slots(3));
    // Values are taken one by one: 20 has its own repair time and buffer but takes its cv from the
    // line.
    const auto at20 = zal::dynamics::resolve(p, 20);
    EXPECT_EQ(at20.mttr_min, 10.0);
    EXPECT_EQ(at20.cv, 0.5);
    EXPECT_TRUE(at20.buffer_after.unlimited);
    EXPECT_EQ(zal::dynamics::resolve(p, 30).cv, 1.0);

    const auto written = zal::dynamics::parameters_to_json(p);
    // Times and cv are held as doubles, so the 45 that was read is written as 45.0, while the
    // buffer stays a whole number. An override lists only the values it sets, or the line-wide
    // ones would become fixed for that operation.
    EXPECT_EQ(zal::write_json(written, "\n"), R"({
  "mttr_min": 45.0,
  "cv": 0.5,
  "buffer": 3,
  "operations": {
    "20": {
      "mttr_min": 10.0,
      "buffer": null
    },
    "30": {
      "cv": 1.0
    }
  }
})");
    EXPECT_EQ(zal::dynamics::parameters_from_json(written), p);

    // The run's replacements take the place of the line-wide value and of every override.
    zal::dynamics::ParameterReplacements r;
    r.mttr_min = 5.0;
    // The 10 minutes set for operation 20 give way to 5, but its unlimited buffer stays because no
    // buffer was replaced.
    const auto replaced = zal::dynamics::with_replacements(p, r);
    EXPECT_EQ(zal::dynamics::resolve(replaced, 20).mttr_min, 5.0);
    EXPECT_TRUE(zal::dynamics::resolve(replaced, 20).buffer_after.unlimited);
    EXPECT_EQ(zal::dynamics::resolve(replaced, 30).cv, 1.0);
    r.buffer = slots(0);
    r.cv = 0.0;
    // With all three values replaced, no override has anything left to say, and the emptied
    // entries must be gone too.
    EXPECT_TRUE(zal::dynamics::with_replacements(p, r).operations.empty());
}

TEST(LineDynamicsParameters, ValuesThatCannotBeUsedAreRefusedByName) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"mttr_min": 0})",
         "mttr_min must be a number of minutes above 0 and at most 10,000,000, not 0"},
        {R"({"mttr_min": "30"})",
         "mttr_min must be a number of minutes above 0 and at most 10,000,000, not \"30\""},
        {R"({"cv": -0.1})", "cv must be a number from 0 to 10, not -0.1"},
        {R"({"buffer": 2.5})",
         "buffer must be null (unlimited) or a whole number of pieces of at least 0, not 2.5"},
        {R"({"buffer": -1})",
         "buffer must be null (unlimited) or a whole number of pieces of at least 0, not -1"},
        {R"({"operations": {"10": {"cv": 11}}})",
         "operation 10: cv must be a number from 0 to 10, not 11"},
        {R"({"operations": {"10": 3}})", "operation 10: the values must be an object, not 3"},
        {R"({"operations": []})", "operations must be an object keyed by Num, not []"},
        {R"([1])", "the parameters must be an object, not [1]"},
    };
    // The messages quote the refused value as JSON, so the text "30" keeps its quotes and can be
    // told from the number 30. EXPECT_THROW does not compare messages, hence the try block, which
    // reports a failure if nothing is thrown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            zal::dynamics::parameters_from_json(boost::json::parse(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const DynamicsError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Read from a workbook, the message names the model.
    const auto book = boost::json::parse(R"({"models": {}, "line_dynamics": {"L1": {"cv": "x"}}})");
    try {
        zal::dynamics::stored_parameters(book.as_object(), "L1");
        ADD_FAILURE() << "accepted";
    } catch (const DynamicsError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The Line Dynamics parameters of 'L1': cv must be a number from 0 to 10, not "
                  "\"x\"");
    }
    // A model without stored parameters gets the defaults and no error, and the bad entry of L1
    // does not affect it.
    EXPECT_EQ(zal::dynamics::stored_parameters(book.as_object(), "other"), DynamicsParameters{});
}

TEST(LineDynamicsRandom, NormalAndGammaDrawsHaveTheirMeansAndSpreads) {
    auto stream = zal::dynamics::RandomStream::derive(1, 2, 3, 4, 5);
    // Takes 200,000 draws and returns their mean, standard deviation and share above 2. The spread
    // comes from the mean of the squares minus the square of the mean, so no draws are stored.
    const auto moments = [&](auto draw) {
        constexpr int n = 200'000;
        double sum = 0.0;
        double sq = 0.0;
        double beyond = 0.0; // beyond 2 (the normal's tail: 2.275 %)
        for (int i = 0; i < n; ++i) {
            const double x = draw();
            sum += x;
            sq += x * x;
            beyond += x > 2.0 ? 1.0 : 0.0;
        }
        const double mean = sum / n;
        return std::array<double, 3>{mean, std::sqrt(sq / n - mean * mean), beyond / n};
    };
    const auto normal = moments([&] { return stream.normal(); });
    // The mean of 200,000 normal draws has a standard error of about 0.0022, so 0.01 allows more
    // than four of them. For the tail share it is about 0.00033, and 0.001 allows three.
    EXPECT_NEAR(normal[0], 0.0, 0.01);
    EXPECT_NEAR(normal[1], 1.0, 0.01);
    EXPECT_NEAR(normal[2], 0.02275, 0.001);
    // Shape k, scale 1: mean k, standard deviation sqrt(k).
    for (const double shape : {0.25, 1.0, 4.0, 100.0}) {
        SCOPED_TRACE(shape);
        // The spread relative to the mean is 1 / sqrt(k), so these shapes range from 2 at 0.25
        // down to 0.1 at 100.
        const zal::dynamics::GammaSampler gamma(shape);
        const auto m = moments([&] { return gamma.draw(stream); });
        // Dividing by the expected value makes one relative tolerance fit all shapes, although
        // their means differ by a factor of 400.
        EXPECT_NEAR(m[0] / shape, 1.0, 0.02);
        EXPECT_NEAR(m[1] / std::sqrt(shape), 1.0, 0.03);
    }
}

} // namespace
