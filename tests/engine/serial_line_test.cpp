/*
 * Pins the serial-line computation to worked numbers, then uses the full result as the yardstick
 * for the other routes: totals alone, figures by place, and text streamed without building a tree.
 * Comparisons between routes are exact, because they must give the same numbers and not merely
 * close ones. Some tests pass one held result through lines of changing length, since the
 * functions that fill it must replace whatever an earlier run left there. Small helpers build
 * models that set only the fields under test and leave the rest to their defaults.
 */
#include "engine/json_writer.h"
#include "engine/line_json.h"

#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::parse;
using boost::json::value;
using zal::compute_serial_line;

// The worked example with blanks around one name: results carry names trimmed.
value worked_example() {
    value model = zal::test::worked_example_model();
    // Changes the second operation, the one expected as bottleneck, so the comparison with plain
    // "Weld" also proves the trimming.
    model.at("operations").at(1).as_object()["op_name"] = " Weld ";
    return model;
}

// The tolerance is relative for large figures and absolute below 1: an expected 1800 allows
// 1.8e-6, and an expected 0 still allows 1e-9, where a purely relative one would allow nothing.
void expect_close(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// Each operation receives the throughput of the one before. In the first row 1800 loses 180 to
// inefficiency, and of the remaining 1620 another 32.4 is scrap, which leaves 1587.6. The second
// row receives that but can install only 1440: less 72 of inefficiency and 68.4 of rework it
// passes on 1299.6. Its utilization counts the rework as load: (1587.6 + 68.4) / 1440 = 1.15.
TEST(SerialLine, WorkedExampleOverOneAndFiveDays) {
    const struct {
        // One-day figures under short names; the checks below pair each with its result member,
        // such as a with availcapacity, i with inefficiency_loss and q with scrap.
        double k, r, w, u, a, i, q, t, s;
        int bn;
    } rows[] = {
        {1800, 1800, 0, 1.0, 0, 180, 32.4, 1587.6, 120, 1},
        {1440, 1587.6, 68.4, 1.15, 0, 72, 0, 1299.6, 0, 1},
        {8550, 1299.6, 0, 0.152, 7250.4, 0, 12.996, 1286.604, 450, 0},
    };
    // Quantities grow with the horizon, while hours, operators, utilization, flags and the hourly
    // rate stay put: 1286.604 / 8 is 160.8255 for one day and for five.
    for (double days : {1.0, 5.0}) {
        const auto res = compute_serial_line(worked_example(), days);
        expect_close(res.hours_per_day, 8.0, "hours");
        expect_close(res.days, days, "days");
        expect_close(res.operators_required, 6.0, "operators");
        expect_close(res.line_throughput_horizon, 1286.604 * days, "throughput");
        expect_close(res.line_throughput_phour, 160.8255, "per hour");
        // The asserts stop the test before an empty bottleneck is dereferenced or a missing row is
        // indexed.
        ASSERT_TRUE(res.bottleneck);
        EXPECT_EQ(*res.bottleneck, (zal::Bottleneck{20, "Weld"}));
        ASSERT_EQ(res.op_rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& got = res.op_rows[i];
            const auto& want = rows[i];
            expect_close(got.installed_capacity, want.k * days, "K");
            expect_close(got.received, want.r * days, "R");
            expect_close(got.rework, want.w * days, "W");
            expect_close(got.utilization, want.u, "U");
            expect_close(got.availcapacity, want.a * days, "A");
            expect_close(got.inefficiency_loss, want.i * days, "I");
            expect_close(got.scrap, want.q * days, "Q");
            expect_close(got.throughput, want.t * days, "T");
            expect_close(got.setup_loss, want.s * days, "S");
            EXPECT_EQ(got.bn_flag, want.bn);
        }
    }
    const auto example = worked_example();
    const auto& ops = example.at("operations").as_array();
    // The daily capacity is gross, before setups: 9000 is the 8550 of the third row plus its setup
    // loss of 450. Two days of that loss make 900.
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(ops[2]), 9000.0);
    EXPECT_DOUBLE_EQ(zal::setup_loss_week(ops[2], 2.0), 900.0);
    // A horizon of 0 counts as one day, and this function is net of setups, so the first operation
    // gives the 1800 of its row.
    EXPECT_DOUBLE_EQ(zal::installed_capacity_week(ops[0], 0.0), 1800.0);
}

// Boost.JSON objects iterate in insertion order, so collecting the keys shows the order in which
// to_json added them. Looking them up by name would not notice a swap.
TEST(SerialLine, ResultAsJsonKeepsKeyOrder) {
    const auto o = zal::to_json(compute_serial_line(worked_example()));
    std::vector<std::string> keys;
    for (const auto& kv : o) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"hours_per_day", "days", "operators_required",
                                              "line_throughput_horizon", "line_throughput_phour",
                                              "bottleneck", "op_rows"}));
    // The bottleneck becomes a two-element array of number and name, not an object.
    EXPECT_EQ(o.at("bottleneck"), parse(R"([20, "Weld"])"));
    std::vector<std::string> row_keys;
    for (const auto& kv : o.at("op_rows").at(0).as_object()) {
        row_keys.emplace_back(kv.key());
    }
    EXPECT_EQ(row_keys, (std::vector<std::string>{"op_num", "op_name", "installed_capacity",
                                                  "setup_loss", "inefficiency_loss", "scrap",
                                                  "rework", "availcapacity", "throughput",
                                                  "received", "utilization", "uptime", "bn_flag"}));
}

TEST(SerialLine, StreamedTextAndHeldResultMatchTheTree) {
    const auto model = worked_example();
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    std::vector<zal::OperationInput> none;
    std::vector<zal::OperationInput> first(ops.begin(), ops.begin() + 1);
    // One held result through lines of different lengths, also none: nothing of an earlier
    // run may stay behind.
    zal::LineResult held;
    // The order of the lines matters: full, none, full, one operation makes the held result
    // shrink, grow and shrink again, so rows left over from a longer line would show up in the
    // streamed text.
    for (const std::vector<zal::OperationInput>* line : {&ops, &none, &ops, &first}) {
        for (const double days : {1.0, 5.0}) {
            zal::compute_serial_line(*line, days, held);
            const auto fresh = compute_serial_line(*line, days);
            // The expected text is written from the tree of a fresh result, so one comparison
            // covers both the reuse of the held result and the streaming writer.
            const std::string tree = zal::write_json(zal::to_json(fresh), "\n");
            std::string streamed;
            zal::append_json(streamed, held, "\n");
            EXPECT_EQ(streamed, tree) << line->size() << " operations, " << days << " days";
        }
    }
}

TEST(SerialLine, EmptyModelsAndHorizon) {
    // A missing, a null and an empty operations member must all read as a line without operations,
    // giving zeros and no bottleneck instead of an exception.
    for (const char* m : {R"({})", R"({"operations": null})", R"({"operations": []})"}) {
        // A negative horizon is raised to 0.0001 days, which keeps it positive. Exactly 0 is a
        // separate case below and means one day.
        const auto res = compute_serial_line(parse(m), -3.0);
        EXPECT_EQ(res.hours_per_day, 0.0);
        EXPECT_EQ(res.days, 0.0001);
        EXPECT_EQ(res.operators_required, 0.0);
        EXPECT_EQ(res.line_throughput_horizon, 0.0);
        EXPECT_FALSE(res.bottleneck);
        EXPECT_TRUE(res.op_rows.empty());
    }
    EXPECT_EQ(compute_serial_line(parse("{}"), 0.0).days, 1.0);
    // Wrong kinds are refused: an operation that is not an object, and a model that is not one.
    EXPECT_THROW(compute_serial_line(parse(R"({"operations": [1]})")), std::invalid_argument);
    EXPECT_THROW(compute_serial_line(parse(R"([])")), std::invalid_argument);
}

// Builds a model with one operation per entry, setting nothing but the hours. A null entry stands
// for an operation without the field, so its default of 8 applies.
value line_with_hours(std::initializer_list<value> hours) {
    array ops;
    for (const auto& h : hours) {
        object op;
        if (!h.is_null()) {
            op["availability_hours_per_day"] = h;
        }
        ops.push_back(std::move(op));
    }
    return object{{"operations", std::move(ops)}};
}

// Hours are rounded to two decimals and then counted. 7.999 and 8 both become 8.00 and outvote 9,
// while 10 and 8 tie and the smaller wins. A missing or unreadable entry counts as 8: it ties with
// a single 10 and wins, but loses to two of them. 0 and -2 alone give 8, and 0.001 rounds to zero
// but comes out as 0.0001.
TEST(SerialLine, ScheduledHoursAreTheSmallestMostFrequentRoundedValue) {
    const struct {
        value model;
        double hours;
    } cases[] = {
        {line_with_hours({10, 8}), 8.0},
        {line_with_hours({7.999, 8, 9}), 8.0},
        {line_with_hours({0, -2}), 8.0},
        {line_with_hours({nullptr, 10}), 8.0},
        {line_with_hours({"abc", 10, 10}), 10.0},
        {line_with_hours({8.125, 8.125, 8.12}), 8.12},
        {line_with_hours({8.135, 8.135, 9}), 8.13}, // 8.135 sits just below the half
        {line_with_hours({0.001}), 0.0001},
        {line_with_hours({"7,5", 7.5, 9}), 7.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(compute_serial_line(c.model).hours_per_day, c.hours)
            << boost::json::serialize(c.model);
    }
}

// Ties go to the even digit, but only when the stored double is a true tie. 8.125 is exact and
// gives 8.12, and 8.375 gives 8.38. 2.675 and 1.005 have no exact double and are stored slightly
// below the half, so they round down to 2.67 and 1.0.
TEST(SerialLine, RoundHalfEvenOnTheBinaryValue) {
    EXPECT_EQ(zal::round_half_even(8.125, 2), 8.12);
    EXPECT_EQ(zal::round_half_even(8.375, 2), 8.38);
    EXPECT_EQ(zal::round_half_even(2.675, 2), 2.67);
    EXPECT_EQ(zal::round_half_even(1.005, 2), 1.0);
    EXPECT_EQ(zal::round_half_even(0.5, 0), 0.0);
    EXPECT_EQ(zal::round_half_even(1.5, 0), 2.0);
}

// Wraps the given operations, in their order, as a model. Fields left out take their defaults, so
// a test names only what it varies.
value line(std::initializer_list<object> ops) {
    array a;
    for (const auto& o : ops) {
        a.push_back(o);
    }
    return object{{"operations", std::move(a)}};
}

// The base figure comes from the defaults: 8 hours are 28800 seconds, and one machine making one
// piece every 10 seconds gives 2880. A count of 1.5 scales that to 4320, and 0.5 to 1440.
TEST(SerialLine, FieldReadingAndCapacityEdges) {
    // 1,5 reads 1.5; 1,000 reads 1.0; 50% in a count reads 0.5.
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(object{{"equipment_available", "1,5"}}), 4320.0);
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(object{{"equipment_available", "1,000"}}),
                     2880.0);
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(object{{"equipment_available", "50%"}}), 1440.0);
    // A negative cycle time alone would give a negative capacity, which is floored at 0. In the
    // next check two negative fields cancel out and the capacity is positive again, so the floor
    // applies to the result and not to each field.
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(object{{"cycle_time_sec", -10}}), 0.0);
    EXPECT_DOUBLE_EQ(
        zal::installed_capacity_pday(object{{"cycle_time_sec", -10}, {"pieces_per_cycle", -1}}),
        2880.0);
    EXPECT_DOUBLE_EQ(zal::installed_capacity_pday(object{{"pieces_per_cycle", 0}}), 0.0);

    // Four ways to store one half, as a fraction, a percentage and two texts, must give the same
    // uptime in the result row.
    for (const value& pct : {value(0.5), value(50), value("50%"), value("50")}) {
        const auto r = compute_serial_line(line({object{{"uptime_pct", pct}}}));
        EXPECT_DOUBLE_EQ(r.op_rows[0].uptime, 0.5) << boost::json::serialize(pct);
    }
    // Only values above 1 are taken as percentages: 1 stays 1.0, 1.5 becomes 0.015, and 150
    // becomes 1.5 and is clamped to 1. Unreadable texts fall back to the default of 1.
    const struct {
        value v;
        double uptime;
    } uptimes[] = {{value(1), 1.0},
                   {value(1.5), 0.015},
                   {value(150), 1.0},
                   {value(""), 1.0},
                   {value("x"), 1.0}};
    for (const auto& c : uptimes) {
        EXPECT_DOUBLE_EQ(compute_serial_line(line({object{{"uptime_pct", c.v}}})).op_rows[0].uptime,
                         c.uptime);
    }
}

TEST(SerialLine, ZeroCapacityStopsTheFlow) {
    // With no capacity at the head, nothing reaches the second operation, so neither is flagged
    // and there is no bottleneck even though the line makes nothing.
    const auto head = compute_serial_line(line({object{{"cycle_time_sec", 0}}, object{}}));
    EXPECT_EQ(head.line_throughput_horizon, 0.0);
    EXPECT_FALSE(head.bottleneck);

    // Here the first operation still receives as much as it can install and stays the bottleneck.
    // The second has no capacity and is passed over, although it is what brings the throughput to
    // 0.
    const auto middle = compute_serial_line(
        line({object{{"op_num", 1}}, object{{"op_num", 2}, {"cycle_time_sec", 0}},
              object{{"op_num", 3}, {"cycle_time_sec", 1}}}));
    EXPECT_EQ(middle.line_throughput_horizon, 0.0);
    ASSERT_TRUE(middle.bottleneck);
    EXPECT_EQ(middle.bottleneck->op_num, 1);

    // Zero uptime differs from zero capacity: the installed capacity remains and is lost as
    // inefficiency, so the second operation can be flagged and named as bottleneck while its
    // throughput is 0.
    const auto down = compute_serial_line(
        line({object{{"op_num", 1}}, object{{"op_num", 2}, {"uptime_pct", 0}}}));
    EXPECT_EQ(down.op_rows[1].bn_flag, 1);
    EXPECT_EQ(down.op_rows[1].throughput, 0.0);
    EXPECT_EQ(down.bottleneck->op_num, 2);
}

TEST(SerialLine, SetupsBeyondCapacityAndOperatorCounting) {
    // Ten setups of 60 minutes take 10 hours out of a day of 8, so the net capacity stops at 0.
    // The setup loss is not capped at the gross 2880: 36000 seconds at 10 seconds a piece are
    // 3600.
    const auto r = compute_serial_line(
        line({object{{"setups_per_day", 10}, {"minutes_per_setup", 60}, {"shifts_per_day", 1.5}},
              object{{"cycle_time_sec", 0}, {"equipment_available", 2}},
              object{{"equipment_available", -1}}}));
    EXPECT_EQ(r.op_rows[0].installed_capacity, 0.0);
    EXPECT_DOUBLE_EQ(r.op_rows[0].setup_loss, 3600.0);
    // Operators follow equipment and shifts, not output: 1.5 shifts need 1.5, two machines need 2
    // even with no capacity, and a negative machine count adds 0 instead of reducing the sum.
    EXPECT_DOUBLE_EQ(r.operators_required, 1.5 + 2.0 + 0.0);
}

TEST(SerialLine, SeriesAddUpToGrossCapacityAndScaleWithTheHorizon) {
    const auto one = compute_serial_line(worked_example(), 1.0);
    const auto two = compute_serial_line(worked_example(), 2.0);
    const auto example = worked_example();
    const auto& ops = example.at("operations").as_array();
    for (std::size_t i = 0; i < one.op_rows.size(); ++i) {
        const auto& r = one.op_rows[i];
        // Six parts must account for the whole gross capacity. For the first operation 1587.6 +
        // 32.4 + 0 + 180 + 0 + 120 = 1920, which is its net 1800 plus 120 of setups.
        const double sum = r.throughput + r.scrap + r.rework + r.inefficiency_loss +
                           r.availcapacity + r.setup_loss;
        EXPECT_NEAR(sum, zal::installed_capacity_pday(ops[i]), 1e-9);
        EXPECT_NEAR(two.op_rows[i].throughput, 2 * r.throughput, 1e-9);
    }
    EXPECT_NEAR(two.line_throughput_phour, one.line_throughput_phour, 1e-12);
}

} // namespace

namespace {

// The totals route must reach the same line figures bit for bit while leaving op_rows empty, so a
// caller cannot take operation rows from it. An empty line gives zero throughput.
TEST(SerialLine, TotalsAloneMatchTheFullComputation) {
    const value model = worked_example();
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    for (const double days : {1.0, 5.0}) {
        const auto full = compute_serial_line(ops, days);
        const auto totals = zal::compute_serial_line_totals(ops, days);
        EXPECT_EQ(totals.hours_per_day, full.hours_per_day);
        EXPECT_EQ(totals.days, full.days);
        EXPECT_EQ(totals.operators_required, full.operators_required);
        EXPECT_EQ(totals.line_throughput_horizon, full.line_throughput_horizon);
        EXPECT_EQ(totals.line_throughput_phour, full.line_throughput_phour);
        EXPECT_TRUE(totals.op_rows.empty());
    }
    EXPECT_EQ(zal::compute_serial_line_totals({}, 1.0).line_throughput_horizon, 0.0);
}

} // namespace

namespace {

// Figures of each operation as the full result gives them, with its number and name found
// at the same place in the input.
void expect_figures_match(const zal::LineFigures& fig, const zal::LineResult& full,
                          const std::vector<zal::OperationInput>& ops) {
    EXPECT_EQ(fig.hours_per_day, full.hours_per_day);
    EXPECT_EQ(fig.days, full.days);
    EXPECT_EQ(fig.operators_required, full.operators_required);
    EXPECT_EQ(fig.line_throughput_horizon, full.line_throughput_horizon);
    EXPECT_EQ(fig.line_throughput_phour, full.line_throughput_phour);
    // The sizes must match before the loop indexes both lists. A failed assert leaves only this
    // helper, and the calling test goes on with its next line.
    ASSERT_EQ(fig.ops.size(), full.op_rows.size());
    for (std::size_t i = 0; i < fig.ops.size(); ++i) {
        const auto& f = fig.ops[i];
        const auto& r = full.op_rows[i];
        EXPECT_EQ(ops[i].op_num, r.op_num);
        // Both arrays list the members in the same order, so the figure number in a failure
        // message points to the position in either list. The flag is converted to double to fit
        // in.
        const double got[] = {
            f.installed_capacity, f.setup_loss, f.inefficiency_loss, f.scrap,       f.rework,
            f.availcapacity,      f.throughput, f.received,          f.utilization, f.uptime,
            double(f.bn_flag)};
        const double want[] = {
            r.installed_capacity, r.setup_loss, r.inefficiency_loss, r.scrap,       r.rework,
            r.availcapacity,      r.throughput, r.received,          r.utilization, r.uptime,
            double(r.bn_flag)};
        for (std::size_t k = 0; k < std::size(got); ++k) {
            EXPECT_EQ(got[k], want[k]) << "operation " << i << ", figure " << k;
        }
    }
    ASSERT_EQ(fig.bottleneck.has_value(), full.bottleneck.has_value());
    if (fig.bottleneck) {
        // The figures hold the bottleneck as a position in the input, not as number and name. It
        // is meaningful only together with the same operations in the same order as were computed.
        const auto& op = ops[*fig.bottleneck];
        const zal::Bottleneck expected{op.op_num, op.op_name};
        EXPECT_EQ(expected, *full.bottleneck);
    }
}

// The figures carry no numbers or names, so they are checked against the full result through the
// input list. The idle line follows a line with a bottleneck, and would show one that was not
// cleared.
TEST(SerialLine, FiguresByPlaceMatchTheFullComputation) {
    const value model = worked_example();
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    // One line whose only operation has no capacity: nothing is flagged, no bottleneck.
    zal::OperationInput idle;
    idle.op_num = 5;
    idle.op_name = "Idle";
    idle.cycle_time_sec = 0.0;
    std::vector<zal::OperationInput> none;
    std::vector<zal::OperationInput> idle_line{idle};
    std::vector<zal::OperationInput> first(ops.begin(), ops.begin() + 1);
    // One held result through lines of different lengths: nothing of an earlier run stays.
    zal::LineFigures held;
    for (const std::vector<zal::OperationInput>* line :
         {&ops, &idle_line, &ops, &none, &first, &ops}) {
        // The horizon of 0 makes sure both routes turn it into one day in the same way.
        for (const double days : {1.0, 5.0, 0.0}) {
            zal::compute_serial_line_figures(*line, days, held);
            SCOPED_TRACE(std::to_string(line->size()) + " operations, " + std::to_string(days));
            expect_figures_match(held, compute_serial_line(*line, days), *line);
        }
    }
    // Checks the presence of the bottleneck by itself, in both directions, on the same held
    // object: first absent, then set again by the next run.
    zal::compute_serial_line_figures(idle_line, 1.0, held);
    EXPECT_FALSE(held.bottleneck.has_value());
    zal::compute_serial_line_figures(ops, 1.0, held);
    EXPECT_TRUE(held.bottleneck.has_value());
}

} // namespace

namespace {

// Writes the same result in three ways: from the full rows, from the figures with the input list
// supplying numbers and names, and from the figures through a callback that takes the text away in
// pieces. All three must agree to the byte.
TEST(SerialLine, FiguresTextMatchesTheResultTextWholeOrInPieces) {
    const value model = worked_example();
    std::vector<zal::OperationInput> ops;
    // Long enough that the text passes a megabyte several times.
    for (int copy = 0; copy < 4000; ++copy) {
        for (const auto& op : model.at("operations").as_array()) {
            ops.push_back(zal::read_operation(op));
            // Gives the copies different numbers, so text taken from the wrong copy would show: 20
            // becomes 320 in copy 3.
            ops.back().op_num += copy * 100LL;
        }
    }
    std::vector<zal::OperationInput> idle_line(1);
    idle_line[0].cycle_time_sec = 0.0;
    std::vector<zal::OperationInput> none;
    zal::LineFigures fig;
    for (const auto* line : {&ops, &idle_line, &none}) {
        for (const std::size_t indent : {std::size_t(0), std::size_t(2)}) {
            const auto full = compute_serial_line(*line, 5.0);
            // The text already in the string must survive, since the writers append. In the run
            // with pieces the prefix has to come out once, at the start.
            std::string want = "prefix ";
            zal::append_json(want, full, "\n", indent);
            zal::compute_serial_line_figures(*line, 5.0, fig);
            std::string whole = "prefix ";
            zal::append_json(whole, fig, *line, "\n", indent);
            EXPECT_EQ(whole, want) << line->size() << " operations";
            std::string pieces;
            std::string buffer = "prefix ";
            std::size_t drains = 0;
            // The callback takes over the buffer's text and clears it, so the next piece starts
            // empty and nothing is repeated. What is left after the last call is added below;
            // without that step the end could be lost.
            zal::append_json(buffer, fig, *line, "\n", indent, [&](std::string& t) {
                ++drains;
                pieces += t;
                t.clear();
            });
            pieces += buffer;
            EXPECT_EQ(pieces, want) << line->size() << " operations";
            // Only the long line may drain more than once. This proves that the large text really
            // left in pieces and that short texts are not cut up.
            EXPECT_EQ(drains > 1, line == &ops);
        }
    }
}

} // namespace

// Order is judged on the numbers as read, truncated toward zero: "2,5" is 2 and falls behind 10,
// and a missing number is 0, which is in order before 10 but not after it. Blank records are
// skipped rather than counted as 0, so 20, {} and 10 are out of order because of 20 and 10. With
// fewer than two operations nothing can be out of order.
TEST(SerialLine, NumOrderOfTheStoredOperations) {
    const struct {
        const char* model;
        bool in_order;
    } cases[] = {
        {R"({"operations": [{"op_num": 10}, {"op_num": 20}, {"op_num": 30}]})", true},
        {R"({"operations": [{"op_num": 10}, {"op_num": 30}, {"op_num": 20}]})", false},
        // Equal numbers keep their place when the MODEL tab sorts, so they are in order.
        {R"({"operations": [{"op_num": 10}, {"op_num": 10}, {"op_num": 20}]})", true},
        // Numbers are read as the computation reads them: "20" is 20, "2,5" is 2, none is 0.
        {R"({"operations": [{"op_num": "10"}, {"op_num": "20"}, {"op_num": 30.9}]})", true},
        {R"({"operations": [{"op_num": 10}, {"op_num": "2,5"}]})", false},
        {R"({"operations": [{"op_num": 10}, {"op_name": "no number"}]})", false},
        {R"({"operations": [{"op_name": "no number"}, {"op_num": 10}]})", true},
        // The rows the MODEL tab leaves out take no place: a blank record, a non-object.
        {R"({"operations": [{"op_num": 10}, {"op_num": 0, "op_name": " "}, {"op_num": 20}]})",
         true},
        {R"({"operations": [{"op_num": 10}, 7, {"op_num": 20}]})", true},
        {R"({"operations": [{"op_num": 20}, {}, {"op_num": 10}]})", false},
        {R"({"operations": []})", true},
        {R"({"operations": [{"op_num": 40}]})", true},
        {R"({"line_name": "no operations"})", true},
        {R"({"operations": null})", true},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(zal::operations_in_num_order(parse(tc.model)), tc.in_order) << tc.model;
    }
}
