/*
 * Tests how a line's KPIs follow an ordered list of changes between two models, and how a session
 * loads, regenerates and guards that list. The KPI tests detect changes from a baseline to an
 * improved model, recompute the cumulative KPIs row by row, and hold them against _compute_kpis on
 * a model in the state the row should describe. Randomised lines and drags stretch that comparison
 * to long lists and odd orders. The session tests write a small workbook to a temporary directory,
 * load it, and check selections, messages, fingerprints of saved edits and what a phase plan
 * requires.
 */
#include "reports/phase/phase_plan.h"
#include "reports/phase/phase_session.h"

#include "engine/line_computation.h"
#include "support/model_json.h"
#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::phase;
using zal::test::model_of;

// Neither operation gives hours, scrap or uptime, so the expectations rest on the defaults. At 8
// hours (28,800 s) Weld's 50 s is the bottleneck: 28,800 / 50 = 576 pcs a day. Changing these
// numbers changes the expected figures of the tests below that start from them.
const char* const BASE_OPS = R"([
    {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 45},
    {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "cycle_time_sec": 50}])";

// Lines up a row's optional KPIs in the member order of Kpis, so a whole row can be compared in
// one go. The row must have been recomputed first: dereferencing an empty optional is undefined
// behaviour. A reordering of Kpis must be repeated here, since the braces fill it by position.
Kpis kpis_of(const DeltaChange& c) {
    return {*c.pcs_per_day, *c.pcs_per_hour, *c.operators_req, *c.productivity, *c.hours_per_day};
}

TEST(PhaseKpis, DerivedFromTheLineResult) {
    const auto k = _compute_kpis(model_of(BASE_OPS));
    // With 1.0 as the horizon, the line's horizon throughput is the daily figure that pcs_per_day
    // must carry over unchanged.
    const auto line = zal::compute_serial_line(model_of(BASE_OPS), 1.0);
    EXPECT_EQ(k.pcs_per_day, line.line_throughput_horizon);
    EXPECT_EQ(k.hours_per_day, 8.0);
    // One machine at each of the two operations, with no operators_per_equipment given, counts as
    // one operator each.
    EXPECT_EQ(k.operators_required, 2.0);
    EXPECT_DOUBLE_EQ(k.pcs_per_hour, line.line_throughput_horizon / 8.0);
    // Pieces per operator hour: 576 / (2 x 8) = 36, beside 576 / 8 = 72 pieces per hour.
    EXPECT_DOUBLE_EQ(k.productivity, line.line_throughput_horizon / (2.0 * 8.0));

    // Zero divisors give zero and not infinity or NaN. Without hours, both pieces per hour and
    // productivity are 0; without operators, pieces per hour still works out as 100 / 8 = 12.5 and
    // productivity alone drops to 0.
    zal::LineResult no_hours;
    no_hours.line_throughput_horizon = 100.0;
    no_hours.operators_required = 3.0;
    EXPECT_EQ(kpis_from_line(no_hours), (Kpis{100.0, 0.0, 3.0, 0.0, 0.0}));
    zal::LineResult no_operators;
    no_operators.line_throughput_horizon = 100.0;
    no_operators.hours_per_day = 8.0;
    EXPECT_EQ(kpis_from_line(no_operators), (Kpis{100.0, 12.5, 0.0, 0.0, 8.0}));

    // What the computation cannot read gives zeros instead of stopping the report.
    EXPECT_EQ(_compute_kpis(parse(R"({"operations": [{"op_num": 1}, 5]})")), Kpis{});
    EXPECT_EQ(_compute_kpis(parse(R"([1])")), Kpis{});
    // Operations under "ops" are not read by the computation, although the model list accepts a
    // root object that has them.
    EXPECT_EQ(_compute_kpis(parse(R"({"ops": [{"op_num": 1, "cycle_time_sec": 5}]})")).pcs_per_day,
              0.0);
}

// Each row must describe the line after that row's change and all those above it, so moving a row
// changes the figures between its old and new place. The three states compared here differ in
// throughput, which is what makes a wrong order visible.
TEST(PhaseKpis, CumulativeInListOrderWithARemovedOperation) {
    const auto base = model_of(BASE_OPS);
    auto changes = _detect_changes(base, model_of(R"([
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 40}])"));
    // The cycle time edit of operation 10 comes first and the removal of operation 20 second; the
    // indexes below rely on it.
    ASSERT_EQ(changes.size(), 2u);
    recompute_cumulative_kpis(&base, changes);

    // Row 0 still has Weld at 50 s, so the faster Cut gains nothing: 576 pcs. Row 1 drops Weld and
    // leaves Cut at 40 s: 28,800 / 40 = 720.
    const auto faster = model_of(R"([
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 40},
        {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "cycle_time_sec": 50}])");
    const auto alone = model_of(R"([
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 40}])");
    EXPECT_EQ(kpis_of(changes[0]), _compute_kpis(faster));
    EXPECT_EQ(kpis_of(changes[1]), _compute_kpis(alone));
    // throughput_hr receives the same daily figure as pcs_per_day, so both must be refreshed
    // together.
    EXPECT_EQ(changes[1].throughput_hr, changes[1].pcs_per_day);

    // The removed operation moved to the top: both rows change, the last row stays the same.
    ASSERT_TRUE(move_change(changes, 1, 0, &base));
    EXPECT_EQ(changes[0].field, "__removed__");
    EXPECT_EQ(changes[0].seq, 1);
    EXPECT_EQ(changes[1].seq, 2);
    // With the removal first, Cut runs alone at its old 45 s: 28,800 / 45 = 640 pcs. The second
    // row then brings it to 40 s and the same 720 as before the move.
    const auto without_weld = model_of(R"([
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 45}])");
    EXPECT_EQ(kpis_of(changes[0]), _compute_kpis(without_weld));
    EXPECT_EQ(kpis_of(changes[1]), _compute_kpis(alone));
    EXPECT_FALSE(move_change(changes, 1, 7, &base)); // clamped to the last row: no move

    // The snapshot itself is never modified.
    EXPECT_EQ(base, model_of(BASE_OPS));
}

// An added operation has to enter the working line at the position its number gives, not at the
// end. The five changes cover an insertion before, between and after the existing operations, with
// edits of operations 10 and 20 in between to show that the cumulative state carries over.
TEST(PhaseKpis, AddedOperationsAreInsertedAtTheirNumbersPlace) {
    const auto base = model_of(BASE_OPS);
    auto changes = _detect_changes(base, model_of(R"([
        {"op_num": 5, "op_name": "Saw", "equipment_available": 1, "cycle_time_sec": 60},
        {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 45},
        {"op_num": 15, "op_name": "New", "equipment_available": 1, "cycle_time_sec": 55},
        {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "cycle_time_sec": 30},
        {"op_num": 25, "op_name": "Last", "equipment_available": 3, "cycle_time_sec": 1}])"));
    ASSERT_EQ(changes.size(), 5u);
    // The rows follow the operation numbers: 5 added, 10 edited, 15 added, 20 edited, 25 added.
    // The indexes in the rest of the test stand on this order.
    ASSERT_EQ(changes[0].field, "__added__");
    ASSERT_EQ(changes[2].field, "__added__");
    ASSERT_EQ(changes[4].field, "__added__");
    recompute_cumulative_kpis(&base, changes);

    // Operation 5 goes first, so it feeds the line at 480 pcs.
    EXPECT_EQ(kpis_of(changes[0]), _compute_kpis(model_of(R"([
        {"op_num": 5, "op_name": "Saw", "equipment_available": 1, "cycle_time_sec": 60},
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1, "cycle_time_sec": 45},
        {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "cycle_time_sec": 50}])")));
    // 28,800 / 60 = 480 pcs, below the 576 that Weld allowed before. Three operations with one
    // machine each need 3 operators.
    EXPECT_EQ(*changes[0].pcs_per_day, 480.0);
    EXPECT_EQ(*changes[0].operators_req, 3.0);
    // Operation 15 counts among the operators as soon as it is added.
    EXPECT_EQ(*changes[2].operators_req, 5.0);
    // By this row the operators are 1 for Saw, 2 for Cut, 1 for New and 1 for Weld, 5 in all. The
    // pieces stay at 480 because Saw's 60 s is still the slowest step.
    EXPECT_EQ(*changes[2].pcs_per_day, 480.0);
    // Operation 25 at the end; the line's operators are the improved model's 8.
    EXPECT_EQ(kpis_of(changes[4]), _compute_kpis(model_of(R"([
        {"op_num": 5, "op_name": "Saw", "equipment_available": 1, "cycle_time_sec": 60},
        {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 45},
        {"op_num": 15, "op_name": "New", "equipment_available": 1, "cycle_time_sec": 55},
        {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "cycle_time_sec": 30},
        {"op_num": 25, "op_name": "Last", "equipment_available": 3, "cycle_time_sec": 1}])")));
    EXPECT_EQ(*changes[4].operators_req, 8.0);

    // The model itself gets the record, and one without operations gets a list for it.
    value model = base;
    // Applied alone to the untouched baseline, operation 15 lands at index 1, between 10 and 20,
    // since the place comes from the number and not from the row's position in the list.
    _apply_change(model, changes[2]);
    EXPECT_EQ(model.at("operations").as_array()[1].at("op_name"), value("New"));
    value empty = parse("{}");
    // The record is copied from the change's after value, so the list created for it holds exactly
    // the fields the improved model gave.
    _apply_change(empty, changes[0]);
    EXPECT_EQ(empty, parse(R"({"operations": [{"op_num": 5, "op_name": "Saw",
        "equipment_available": 1, "cycle_time_sec": 60}]})"));
    // An improved model compared with an object without operations yields additions. The record
    // has no cycle time, so the check is that a KPI was stored, whatever its value.
    auto only_added = _detect_changes(parse("{}"), model_of(R"([{"op_num": 1}])"));
    recompute_cumulative_kpis(&empty, only_added);
    EXPECT_TRUE(only_added[0].pcs_per_day);
}

// After the last change the working line is the improved model, whatever the order the changes
// are made in, for any pair of models whose operations are in number order.
TEST(PhaseKpis, AfterTheLastChangeTheLineIsTheImprovedModel) {
    // The seed is fixed so that a failing trial can be run again with the same library; the
    // failure message prints both models as well.
    std::mt19937 rng(20240522);
    const auto pick = [&rng](int n) {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    // Each field's choices; "" leaves the key out.
    const std::vector<std::pair<const char*, std::vector<std::string>>> fields = {
        {"equipment_available", {"1", "2", "3", "\"2\"", ""}},
        {"operators_per_equipment", {"1", "2", "0.5", ""}},
        {"cycle_time_sec", {"20", "30", "45", "60", "\"fast\"", "0"}},
        {"availability_hours_per_day", {"8", "10", "16", ""}},
        {"setups_per_day", {"0", "1", "3", ""}},
        {"minutes_per_setup", {"0", "10", "30"}},
        {"uptime_pct", {"0.85", "0.9", "95", "1", ""}},
        {"scrap_pct", {"0", "0.01", "0.05", ""}},
        {"rework_pct", {"0", "0.02", ""}},
    };
    // Called once for each side of an operation. The number and name stay equal and the two values
    // passed in are shared, while the fields from the table are drawn anew on each call.
    const auto record = [&](int num, const std::string& ppc, const std::string& shifts) {
        std::string r = "{\"op_num\": " + std::to_string(num) + ", \"op_name\": \"Op" +
                        std::to_string(num) + "\", \"pieces_per_cycle\": " + ppc +
                        ", \"shifts_per_day\": " + shifts;
        for (const auto& [key, choices] : fields) {
            const std::string& v = choices[static_cast<std::size_t>(pick(int(choices.size())))];
            // An empty choice is skipped along with its key, which is different from giving the
            // key a zero.
            if (!v.empty()) {
                r += std::string(", \"") + key + "\": " + v;
            }
        }
        return r + "}";
    };
    for (int trial = 0; trial < 300; ++trial) {
        std::string base_ops;
        std::string impr_ops;
        for (int num = 10; num <= 120; num += 10) {
            // Fields that are not compared are the same on both sides.
            const std::string ppc = pick(2) ? "1" : "2";
            const std::string shifts = pick(2) ? "1" : "2";
            // One operation in five on average is removed, one added, two present on both sides
            // and one missing from both, which leaves gaps in the numbering. The numbers do not
            // repeat within a model, so no change can hit a different operation after the shuffle.
            const int where = pick(5); // 0 baseline only, 1 improved only, 2-3 both, 4 neither
            if (where == 0 || where == 2 || where == 3) {
                base_ops += (base_ops.empty() ? "" : ", ") + record(num, ppc, shifts);
            }
            if (where == 1 || where == 2 || where == 3) {
                impr_ops += (impr_ops.empty() ? "" : ", ") + record(num, ppc, shifts);
            }
        }
        const auto base = model_of(("[" + base_ops + "]").c_str());
        const auto impr = model_of(("[" + impr_ops + "]").c_str());
        auto changes = _detect_changes(base, impr);
        // Two equal models leave no last row to read; back() on an empty vector would be
        // undefined.
        if (changes.empty()) {
            continue;
        }
        std::shuffle(changes.begin(), changes.end(), rng);
        recompute_cumulative_kpis(&base, changes);
        // Compared exactly, without a tolerance. The last row alone is checked, because the rows
        // before it depend on the shuffled order.
        EXPECT_EQ(kpis_of(changes.back()), _compute_kpis(impr))
            << "trial " << trial << "\n"
            << boost::json::serialize(base) << "\n"
            << boost::json::serialize(impr);
    }
}

// Long lines, where most steps are worked out through the composed flow of whole stretches:
// every step's KPIs agree with applying the changes to a copy and computing it in full.
TEST(PhaseKpis, LongLinesAgreeWithTheFullComputationAtEveryStep) {
    std::mt19937 rng(424242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Draws one operation. The hours are 8 most of the time and otherwise between 7.995 and 8.005,
    // so neighbouring operations differ very slightly in their capacity. A cycle time of zero
    // turns up in about one of fifty operations, but not in lossy lines, where the caller halves
    // the time and sets the pace itself.
    const auto op = [&](int num, bool lossy) {
        boost::json::object o;
        o["op_num"] = num;
        o["op_name"] = "Op" + std::to_string(num);
        o["equipment_available"] = 1 + static_cast<int>(rng() % 3);
        o["operators_per_equipment"] = unit(rng) < 0.5 ? 1.0 : 0.5;
        o["cycle_time_sec"] = !lossy && unit(rng) < 0.02 ? 0.0 : 20.0 + 40.0 * unit(rng);
        o["availability_hours_per_day"] = unit(rng) < 0.7 ? 8.0 : 7.995 + 0.01 * unit(rng);
        o["setups_per_day"] = static_cast<int>(rng() % 3);
        o["minutes_per_setup"] = 10.0 * unit(rng);
        o["uptime_pct"] = 0.8 + 0.2 * unit(rng);
        o["scrap_pct"] = lossy ? 0.005 * unit(rng) : 0.0;
        o["rework_pct"] = unit(rng) < 0.1 ? 2.0 * unit(rng) : 0.03 * unit(rng);
        return o;
    };
    for (int trial = 0; trial < 6; ++trial) {
        // From 150 to 499 operations, long enough for the detected changes to pass the 100
        // asserted below.
        const int n = 150 + static_cast<int>(rng() % 350);
        // Half the lines lose pieces at every operation and are fed by a slow first one, so
        // that no later operation is filled and a change reaches the line's end.
        const bool lossy = trial % 2 == 0;
        boost::json::array base_ops;
        boost::json::array impr_ops;
        for (int i = 0; i < n; ++i) {
            // Now and then two operations share a number: a change finds the first of them,
            // so its place among removals decides which one it edits.
            const int num = 10 * (i + 1) - (i % 17 == 5 ? 10 : 0);
            auto b = op(num, lossy);
            if (lossy) {
                // The first operation runs one machine at 90 s. The later ones have three machines
                // at 10 to 30 s, so they outrun it by far. as_double holds here because op stores
                // the cycle time as a double in both branches.
                b["equipment_available"] = i == 0 ? 1 : 3;
                b["cycle_time_sec"] = i == 0 ? 90.0 : b["cycle_time_sec"].as_double() / 2.0;
            }
            // Copied after the lossy adjustment, so both sides of the operation start from the
            // same pace.
            auto m = b;
            // One draw decides the fate: below 0.05 removed, below 0.1 added, below 0.8 edited,
            // and the remaining fifth stays the same on both sides and gives no change.
            const double r = unit(rng);
            if (r < 0.05) {
                base_ops.push_back(b); // removed
                continue;
            }
            if (r < 0.1) {
                impr_ops.push_back(m); // added
                continue;
            }
            if (r < 0.8) {
                // A fresh draw replaces hours, setups, uptime, scrap, rework and operators per
                // machine. Name, machine count and cycle time are put back from the baseline, or a
                // lossy line would lose its slow first operation.
                m = op(num, lossy);
                m["op_name"] = b["op_name"];
                m["equipment_available"] = b["equipment_available"];
                m["cycle_time_sec"] = b["cycle_time_sec"];
            }
            base_ops.push_back(b);
            impr_ops.push_back(m);
        }
        const value base = boost::json::object{{"operations", base_ops}};
        const value impr = boost::json::object{{"operations", impr_ops}};
        auto changes = _detect_changes(base, impr);
        ASSERT_GT(changes.size(), 100u);
        // The first two trials, one lossy and one not, keep the detected order; the other four are
        // shuffled.
        if (trial >= 2) {
            std::shuffle(changes.begin(), changes.end(), rng);
        }
        recompute_cumulative_kpis(&base, changes);
        // The reference grows along with the loop: each change is applied to the copy before it is
        // computed, so step i includes the changes 0 to i. Nothing may skip a change here, or all
        // later steps would be compared with the wrong model.
        value working = base;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            _apply_change(working, changes[i]);
            const Kpis plain = _compute_kpis(working);
            const Kpis fast = kpis_of(changes[i]);
            // Relative tolerance with a floor of 1.0, because the two ways of computing may add
            // and multiply in a different order. At 480 pcs a difference of 4.8e-7 passes; for
            // values below 1 the limit is 1e-9. The hours are compared exactly.
            const auto close = [](double a, double b) {
                return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1.0});
            };
            ASSERT_TRUE(close(fast.pcs_per_day, plain.pcs_per_day) &&
                        close(fast.pcs_per_hour, plain.pcs_per_hour) &&
                        close(fast.productivity, plain.productivity) &&
                        close(fast.operators_required, plain.operators_required) &&
                        fast.hours_per_day == plain.hours_per_day)
                << "trial " << trial << ", step " << i << " (" << changes[i].summary
                << "): " << fast.pcs_per_day << " pcs against " << plain.pcs_per_day;
        }
        // Rows dragged a step or far, past edits of the same operation, removals and additions:
        // every row again agrees with the full computation of its place.
        for (int drag = 0; drag < 12; ++drag) {
            const std::size_t from = rng() % changes.size();
            // Odd drags go one row down, where the last row stays in place; even ones go to a
            // random row, up or down. A drag that ends where it began is harmless, so the return
            // value is not looked at.
            const std::size_t to = drag % 2 ? std::min(changes.size() - 1, from + 1)
                                            : static_cast<std::size_t>(rng() % changes.size());
            move_change(changes, from, to, &base);
        }
        // The reference starts over from the baseline, as the drags have changed the order in
        // which the changes build up.
        working = base;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            _apply_change(working, changes[i]);
            const Kpis plain = _compute_kpis(working);
            ASSERT_LE(std::fabs(*changes[i].pcs_per_day - plain.pcs_per_day),
                      1e-9 * std::max(plain.pcs_per_day, 1.0))
                << "trial " << trial << ", row " << i << " after the drags";
        }
    }
}

// A drag past a change of the same operation can change what the rows below it describe: two
// operations numbered 20, and the edit of "the first 20" moved above the removal of it.
TEST(PhaseKpis, ADragPastTheSameOperationRecomputesTheRowsBelow) {
    const auto base = model_of(R"([
        {"op_num": 20, "op_name": "A", "cycle_time_sec": 30},
        {"op_num": 20, "op_name": "B", "cycle_time_sec": 40},
        {"op_num": 30, "op_name": "C", "cycle_time_sec": 50}])");
    // Changes written by hand, so that the test decides their order and which of them share a
    // number. An operation is addressed by number alone; the change has no way to say which of two
    // twins it means.
    const auto change = [](long long num, std::string_view field, value after) {
        DeltaChange c;
        c.op_num = num;
        c.field = field;
        c.after = std::move(after);
        return c;
    };
    std::vector<DeltaChange> changes = {change(20, FIELD_REMOVED, nullptr),
                                        change(20, "cycle_time_sec", value(10.0)),
                                        change(30, "cycle_time_sec", value(20.0))};
    recompute_cumulative_kpis(&base, changes);
    // Before: B runs at 10 s and C at 20 s, 1,440 pcs. After: A is edited, then removed.
    EXPECT_EQ(*changes[2].pcs_per_day, 1440.0);
    // Rows 0 and 1 swap, yet row 2 must change too. The edit now finds A, and the removal takes
    // the edited A away. B keeps its 40 s and limits the line: 28,800 / 40 = 720, where it was
    // 28,800 / 20 = 1,440. Recomputing just the rows between the two places would leave the old
    // figure in row 2.
    ASSERT_TRUE(move_change(changes, 1, 0, &base));
    EXPECT_EQ(*changes[2].pcs_per_day, 720.0);
    EXPECT_EQ(kpis_of(changes[2]), _compute_kpis(model_of(R"([
        {"op_num": 20, "op_name": "B", "cycle_time_sec": 40},
        {"op_num": 30, "op_name": "C", "cycle_time_sec": 20}])")));
}

// With a null baseline there is nothing to compute from, so the call must leave existing figures
// alone and not fill in empty ones.
TEST(PhaseKpis, WithoutASnapshotTheKpisStay) {
    std::vector<DeltaChange> changes(2);
    changes[0].throughput_hr = 12.0;
    changes[0].field = "cycle_time_sec";
    recompute_cumulative_kpis(nullptr, changes);
    EXPECT_EQ(changes[0].throughput_hr, 12.0);
    EXPECT_FALSE(changes[1].throughput_hr);
}

TEST(PhaseKpis, ApplyingAChangeToAModel) {
    // The first operation uses other key spellings. An edit must write to the key that is already
    // there, as the expected result shows: a second cycle time key next to "CT" would leave two
    // values for one field.
    auto model = parse(R"({"operations": [
        {"num": 10, "Operation": "Cut", "CT": 45},
        {"op_num": 20, "op_name": "Weld"},
        {"op_num": 20, "op_name": "Weld again"}]})");
    DeltaChange rename;
    rename.op_num = 10;
    rename.field = "op_name";
    rename.after = "Cutting";
    _apply_change(model, rename);
    DeltaChange ct;
    ct.op_num = 10;
    ct.field = "cycle_time_sec";
    ct.after = 40.0;
    _apply_change(model, ct);
    // Goes to the first of the two operations numbered 20. The removal below takes that same one,
    // so the uptime disappears with it and "Weld again" is left without the key.
    DeltaChange uptime;
    uptime.op_num = 20;
    uptime.field = "uptime_pct";
    uptime.after = 0.9;
    _apply_change(model, uptime);
    // An addition without a record in after puts nothing into the model: operation 30 is absent
    // from the expected result.
    DeltaChange added;
    added.op_num = 30;
    added.field = "__added__";
    _apply_change(model, added);
    DeltaChange removed;
    removed.op_num = 20;
    removed.field = "__removed__";
    _apply_change(model, removed);
    EXPECT_EQ(model, parse(R"({"operations": [
        {"num": 10, "Operation": "Cutting", "CT": 40.0},
        {"op_num": 20, "op_name": "Weld again"}]})"));
}

// The recomputation keeps its own working inputs; it must agree with applying every change to
// a copy of the model and computing the whole model again after each one.
TEST(PhaseKpis, RecomputationAgreesWithApplyingAndComputingEachStep) {
    // Hard to read on purpose: numbers as text, a percentage with its sign, two spellings of the
    // cycle time in one record, two operations numbered 20 and one without a number. The working
    // inputs kept by the recomputation must interpret all of these just as a full computation
    // does.
    const auto base = parse(R"({"operations": [
        {"op_num": 10, "op_name": "Cut", "equipment_available": "2", "cycle_time_sec": "45",
         "uptime_pct": "90%", "availability_hours_per_day": 10},
        {"op_num": "20", "op_name": "Weld", "CT": 30, "Cycle_Time_Sec": 28, "scrap_pct": 0.02},
        {"op_num": 20, "op_name": "Twin", "cycle_time_sec": 22},
        {"op_num": 30, "op_name": "Paint", "cycle_time_sec": 25, "setups_per_day": 2,
         "minutes_per_setup": 10},
        {"op_name": "no number", "cycle_time_sec": 60},
        {"op_num": 40, "op_name": "Pack", "ct": 12, "rework_pct": 0.01},
        {"op_num": 60, "op_name": "Old", "cycle_time_sec": 70}]})");
    const auto impr = parse(R"({"operations": [
        {"op_num": 10, "op_name": "Cutting", "equipment_available": 3, "cycle_time_sec": "fast",
         "uptime_pct": 0.95, "availability_hours_per_day": 8},
        {"op_num": 20, "op_name": "Twin", "cycle_time_sec": 18, "scrap_pct": 0.0},
        {"op_num": 30, "op_name": "Paint", "cycle_time_sec": 20, "setups_per_day": 1,
         "minutes_per_setup": 5},
        {"op_num": 40, "op_name": "Pack", "ct": 9, "rework_pct": 0.03},
        {"op_num": 50, "op_name": "Test", "cycle_time_sec": 1}]})");
    auto changes = _detect_changes(base, impr);
    ASSERT_GE(changes.size(), 10u);
    // Reversed, so that the removal comes first and the edits meet a shorter line.
    std::reverse(changes.begin(), changes.end());
    recompute_cumulative_kpis(&base, changes);

    value working = base;
    for (const auto& c : changes) {
        _apply_change(working, c);
        const Kpis expected = _compute_kpis(working);
        // Exact equality, unlike in the long-line test: on this short line both ways must give the
        // same doubles. The summary names the row that differs.
        EXPECT_EQ(kpis_of(c), expected) << c.summary;
    }
}

// Session commands -----------------------------------------------------------------------

const char* const WORKBOOK_JSON = R"({"models": {
    "A": {"operations": [{"op_num": 10, "op_name": "Cut", "cycle_time_sec": 45}]},
    "B": {"operations": [{"op_num": 10, "op_name": "Cut", "cycle_time_sec": 40}]},
    "C": {"operations": [{"op_num": 10, "op_name": "Cut", "cycle_time_sec": 45}]},
    "Empty": {}}})";

using zal::reports::Message;

// Covers how models are found and named. An empty name falls back to model_name, a title may be a
// number, and a nameless model is numbered by its position, so the fourth entry becomes "Model 4".
// Entries that are not objects are passed over, and an object's keys keep their order in the file.
// An empty "models" array ends the search, while an empty "models" object lets it go on to the
// workbooks, whose names become prefixes.
TEST(PhaseSession, ModelListShapes) {
    const struct {
        const char* db;
        std::vector<std::string> names;
    } cases[] = {
        {R"({"models": [{"name": "X"}, {"model_name": "Y", "name": ""}, {"title": 5}, {}, 3]})",
         {"X", "Y", "5", "Model 4"}},
        {R"({"models": [], "workbooks": [{"models": [{"name": "X"}]}]})", {}},
        {R"({"models": {"B": {}, "A": {}, "skip": 1}})", {"B", "A"}},
        {R"({"models": {}, "workbooks": [{"name": "W", "models": [{"name": "X"}, {}]},
             {"models": {"K": {}}}, 7]})",
         {"W - X", "W - Model 2", "Workbook - K"}},
        {R"({"workbooks": [], "name": "Solo", "ops": [{"op_num": 1}]})", {"Solo"}},
        {R"({"operations": [{"op_num": 1}]})", {"Model"}},
        {R"({"operations": []})", {}},
        {R"([1, 2])", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& m : _extract_models_from_db(parse(c.db))) {
            names.push_back(m.name);
        }
        EXPECT_EQ(names, c.names) << c.db;
    }
}

// Gives each test its own workbook on disk and a session that has loaded it. load_db returns a
// message on failure and nothing on success, hence the ASSERT_FALSE.
class PhaseSessionFile : public ::testing::Test {
protected:
    // Must stay declared before path_, which is initialised from it; members are initialised in
    // the order of their declaration.
    zal::test::TempDir dir_;
    std::string path_ = dir_.file("book.zal");
    PhaseSession s_;
    void SetUp() override {
        zal::test::write_text(path_, WORKBOOK_JSON);
        ASSERT_FALSE(load_db(s_, path_));
    }
};

TEST_F(PhaseSessionFile, LoadingSelectsTheFirstTwoModels) {
    EXPECT_EQ(s_.baseline_selection, "A");
    EXPECT_EQ(s_.improved_selection, "B");
    EXPECT_EQ(model_choices(s_), (std::vector<std::string>{"A", "B", "C", "Empty"}));
    // A single model is selected on both sides, and with none the choices are one empty entry and
    // not an empty list.
    zal::test::write_text(path_, R"({"models": {"A": {}}})");
    ASSERT_FALSE(load_db(s_, path_));
    EXPECT_EQ(s_.improved_selection, "A");
    zal::test::write_text(path_, R"({"models": {}})");
    ASSERT_FALSE(load_db(s_, path_));
    EXPECT_EQ(model_choices(s_), std::vector<std::string>{""});
    EXPECT_EQ(s_.baseline_selection, "");

    PhaseSession other;
    zal::test::write_text(path_, "{ broken");
    const auto m = load_db(other, path_);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Report Error");
    // rfind from position 0 tests for a prefix, as the details after it depend on the parser. The
    // session that failed to load must not take over the path.
    EXPECT_EQ(m->text.rfind("Could not open the JSON.\n\nDetails: ", 0), 0u) << m->text;
    EXPECT_TRUE(other.db_path.empty());
}

TEST_F(PhaseSessionFile, GenerateWarnsOrBuildsTheList) {
    const Message select_both{Message::Kind::warning, "Compare Models",
                              "Select Baseline and Improved models."};
    const Message not_found{Message::Kind::warning, "Compare Models",
                            "The selected models were not found."};
    const Message no_changes{Message::Kind::info, "Compare Models",
                             "No changes were detected between the models."};
    // The cases run in order on one session, so each starts with the list the previous one left.
    // Spaces around a selection are ignored, and a model without operations counts as not found.
    // The warnings keep the one change from the first case, while comparing equal models empties
    // the list.
    const struct {
        const char* baseline;
        const char* improved;
        std::vector<Message> messages;
        std::size_t changes;
    } cases[] = {
        {" A ", " B ", {}, 1},         {"", "B", {select_both}, 1}, // the previous list stays
        {"A", "Nope", {not_found}, 1}, {"A", "Empty", {not_found}, 1}, {"A", "C", {no_changes}, 0},
    };
    for (const auto& c : cases) {
        s_.baseline_selection = c.baseline;
        s_.improved_selection = c.improved;
        EXPECT_EQ(generate_changes(s_), c.messages) << c.baseline << '/' << c.improved;
        EXPECT_EQ(s_.changes.size(), c.changes) << c.baseline << '/' << c.improved;
    }
    // The baseline snapshot remains set after the last comparison, even though that one found no
    // changes.
    EXPECT_TRUE(s_.baseline_snapshot);
}

TEST_F(PhaseSessionFile, GeneratingReplacesPhasesAndNotes) {
    ASSERT_TRUE(generate_changes(s_).empty());
    ASSERT_EQ(s_.changes.size(), 1u);
    EXPECT_EQ(s_.changes[0].seq, 1);
    EXPECT_TRUE(s_.changes[0].pcs_per_day);
    // Phases and notes belong to the list being replaced; generating again starts with empty ones,
    // even for an identical change.
    s_.changes[0].phase = "2";
    s_.changes[0].notes = "later";
    ASSERT_TRUE(generate_changes(s_).empty());
    EXPECT_EQ(s_.changes[0].phase, "");
    EXPECT_EQ(s_.changes[0].notes, "");
}

TEST_F(PhaseSessionFile, EditsOfTheListAreToldApart) {
    zal::test::write_text(path_, R"({"models": {
        "A": {"operations": [{"op_num": 10, "cycle_time_sec": 45}, {"op_num": 20}]},
        "B": {"operations": [{"op_num": 10, "cycle_time_sec": 40}, {"op_num": 20, "ct": 5}]}}})");
    ASSERT_FALSE(load_db(s_, path_));
    ASSERT_TRUE(generate_changes(s_).empty());
    ASSERT_EQ(s_.changes.size(), 2u);
    // Generation itself sets the saved state, so a fresh list has no unsaved edits. The question
    // is whether the content differs from that state, not whether something was touched: clearing
    // the note again brings the answer back to no.
    EXPECT_FALSE(has_unsaved_edits(s_));
    s_.changes[1].notes = "jig";
    EXPECT_TRUE(has_unsaved_edits(s_));
    s_.changes[1].notes.clear();
    EXPECT_FALSE(has_unsaved_edits(s_));
    s_.changes[0].phase = "3";
    EXPECT_TRUE(has_unsaved_edits(s_));
    // From here on the list with phase "3" is the reference for the comparisons below.
    mark_list_saved(s_);
    EXPECT_FALSE(has_unsaved_edits(s_));
    // Order is part of the saved state. With two rows, the same move made twice restores it.
    ASSERT_TRUE(move_change(s_.changes, 1, 0, s_.snapshot()));
    EXPECT_TRUE(has_unsaved_edits(s_));
    ASSERT_TRUE(move_change(s_.changes, 1, 0, s_.snapshot()));
    EXPECT_FALSE(has_unsaved_edits(s_)) << "moved back where it was";
    // The KPIs a recomputation refreshes are not the user's edits.
    prepare_phase_plan(s_);
    EXPECT_FALSE(has_unsaved_edits(s_));

    const auto q = unsaved_edits_question("Reload");
    EXPECT_EQ(q.title, "Reload");
    EXPECT_EQ(q.text, "The order, phases or notes of the change list were changed and are not "
                      "saved.\n\nSave the list as a CSV file before it is replaced?");
}

// The saved state of a list is one fingerprint a change: every field the user's edits or the
// list's content can differ in tells two changes apart, the KPIs do not, and equal JSON values
// are equal however they were read.
TEST(ChangeListSavedState, EachComparedFieldTellsTwoChangesApart) {
    DeltaChange base;
    base.op_num = 10;
    base.field = "cycle_time_sec";
    base.variable = "Cycle Time";
    base.summary = "Reduce cycle time from 45.00 to 40.00 seconds.";
    base.before = 45.0;
    base.after = 40.0;
    base.phase = "1";
    base.notes = "jig";
    const auto print = edit_fingerprint(base);

    struct Case {
        const char* what;
        void (*edit)(DeltaChange&);
        bool differs;
    };
    // Each edit starts from a new copy of base and changes one thing, except the case that moves
    // the notes into the phase. There "1" and "jig" become "1jig" and "", which read the same when
    // simply joined, so the fingerprint has to mark where each text ends.
    const Case cases[] = {
        {"operation", [](DeltaChange& c) { c.op_num = 20; }, true},
        {"field", [](DeltaChange& c) { c.field = "uptime_pct"; }, true},
        {"variable", [](DeltaChange& c) { c.variable = "Uptime"; }, true},
        {"summary", [](DeltaChange& c) { c.summary += " "; }, true},
        {"before", [](DeltaChange& c) { c.before = 45.5; }, true},
        {"before as text", [](DeltaChange& c) { c.before = "45"; }, true},
        {"after", [](DeltaChange& c) { c.after = nullptr; }, true},
        {"phase", [](DeltaChange& c) { c.phase = "2"; }, true},
        {"notes", [](DeltaChange& c) { c.notes.clear(); }, true},
        // The texts are told apart where one ends and the next begins.
        {"notes moved into phase",
         [](DeltaChange& c) {
             c.phase = "1jig";
             c.notes.clear();
         },
         true},
        {"KPIs", [](DeltaChange& c) { c.pcs_per_day = 1287.0; }, false},
        {"seq", [](DeltaChange& c) { c.seq = 7; }, false},
        {"summary kept", [](DeltaChange& c) { c.summary = std::string(c.summary); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DeltaChange c = base;
        k.edit(c);
        EXPECT_EQ(edit_fingerprint(c) != print, k.differs);
    }

    // A signed and an unsigned 45 compare equal as JSON values, so their fingerprints have to
    // agree too. The same goes for 0.0 and -0.0, which are equal but differ in their bits; hashing
    // the raw bits would report an edit where there is none.
    DeltaChange whole = base;
    whole.before = std::int64_t{45};
    DeltaChange unsigned_whole = base;
    unsigned_whole.before = std::uint64_t{45};
    EXPECT_EQ(whole.before, unsigned_whole.before);
    EXPECT_EQ(edit_fingerprint(whole), edit_fingerprint(unsigned_whole));
    DeltaChange zero = base;
    zero.after = 0.0;
    DeltaChange negative_zero = base;
    negative_zero.after = -0.0;
    EXPECT_EQ(edit_fingerprint(zero), edit_fingerprint(negative_zero));

    // A list with one change more, or one less, is changed whatever its fingerprints.
    PhaseSession s;
    // Identical changes on purpose: what differs after push_back and resize is the length alone.
    s.changes = {base, base};
    mark_list_saved(s);
    EXPECT_FALSE(has_unsaved_edits(s));
    s.changes.push_back(base);
    EXPECT_TRUE(has_unsaved_edits(s));
    s.changes.resize(1);
    EXPECT_TRUE(has_unsaved_edits(s));
}

TEST_F(PhaseSessionFile, ReloadKeepsSelectionsAndTheOldListOnAVanishedModel) {
    s_.baseline_selection = "A";
    s_.improved_selection = "B";
    ASSERT_TRUE(reload_changes(s_).empty());
    ASSERT_EQ(s_.changes.size(), 1u);

    zal::test::write_text(path_, R"({"models": {
        "A": {"operations": [{"op_num": 10, "cycle_time_sec": 45}]},
        "Z": {"operations": [{"op_num": 10, "cycle_time_sec": 1}]}}})");
    // The file is read again and B is gone. The choices follow the new file, but the selection and
    // the old list survive, so the user loses nothing to a model that was renamed or removed.
    const auto messages = reload_changes(s_);
    EXPECT_EQ(messages, (std::vector<Message>{{Message::Kind::warning, "Compare Models",
                                               "The selected models were not found."}}));
    EXPECT_EQ(s_.improved_selection, "B"); // put back although it no longer exists
    EXPECT_EQ(s_.changes.size(), 1u);
    EXPECT_EQ(model_choices(s_), (std::vector<std::string>{"A", "Z"}));

    // A file that became unreadable: its error, then generation from the models already read.
    s_.improved_selection = "Z";
    // The read fails, yet A and Z are still in the session from the previous load. Generation goes
    // ahead with them, so the list is replaced and the single message is the one about the file.
    zal::test::write_text(path_, "not json");
    const auto again = reload_changes(s_);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].title, "Report Error");
    EXPECT_EQ(s_.changes[0].after, value(1.0));
}

TEST_F(PhaseSessionFile, PhasePlanNeedsChanges) {
    EXPECT_EQ(prepare_phase_plan(s_), (Message{Message::Kind::info, "Phase Report",
                                               "There are no changes to generate the report."}));
    ASSERT_TRUE(generate_changes(s_).empty());
    // An emptied KPI must be filled again, which shows that preparing the plan recomputes the rows
    // before the report uses them.
    s_.changes[0].pcs_per_day.reset();
    EXPECT_FALSE(prepare_phase_plan(s_));
    EXPECT_TRUE(s_.changes[0].pcs_per_day);
    EXPECT_EQ(phase_plan_failure("disk full").text,
              "Could not generate the PDF.\n\nDetails: disk full");
}

// The command-line tool writes the PDF of a list it has just generated: the check alone, and
// the KPIs stay as generation left them.
TEST_F(PhaseSessionFile, PhasePlanCheckLeavesTheKpis) {
    EXPECT_EQ(phase_plan_precheck(s_), (Message{Message::Kind::info, "Phase Report",
                                                "There are no changes to generate the report."}));
    ASSERT_TRUE(generate_changes(s_).empty());
    // A value no computation here would give. If the check recomputed the rows, 1.5 would be
    // overwritten; prepare_phase_plan does refresh them, and that is the difference between the
    // two.
    s_.changes[0].pcs_per_day = 1.5;
    EXPECT_FALSE(phase_plan_precheck(s_));
    EXPECT_EQ(s_.changes[0].pcs_per_day, 1.5);
}

} // namespace
