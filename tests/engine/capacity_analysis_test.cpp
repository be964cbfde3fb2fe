#include "engine/capacity_analysis.h"

#include "support/model_json.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using boost::json::value;
using zal::analyse_capacity;
using zal::CapacityAnalysis;
using zal::Lever;

void expect_close(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

std::string name_of(const CapacityAnalysis& a, const zal::LeverOutcome& o) {
    return a.operations[o.op_index].op_name + " / " + std::string(zal::lever_text(o.lever));
}

// Cut feeds Weld more than Weld can make, so Weld holds the line; Pack has room to spare. Weld
// must pass on what Pack makes plus what Pack scraps, and at full load it makes exactly that.
TEST(CapacityAnalysis, WorkedExampleConstraintOrder) {
    const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, std::nullopt);
    expect_close(a.line_throughput, 1286.604, "line throughput");
    ASSERT_EQ(a.operations.size(), 3u);
    const struct {
        const char* name;
        double full_load, required, headroom, utilization;
        int bn, rank;
    } expected[] = {
        {"Cut", 1587.6, 1299.6, 1587.6 / 1299.6 - 1, 1.0, 1, 2},
        {"Weld", 1299.6, 1299.6, 0.0, 1.15, 1, 1},
        {"Pack", 6771.6, 1286.604, 6771.6 / 1286.604 - 1, 0.152, 0, 3},
    };
    for (std::size_t j = 0; j < 3; ++j) {
        const auto& c = a.operations[j];
        EXPECT_EQ(c.op_name, expected[j].name);
        expect_close(c.full_load_output, expected[j].full_load, c.op_name + " full load");
        ASSERT_TRUE(c.required_output.has_value());
        expect_close(*c.required_output, expected[j].required, c.op_name + " required");
        ASSERT_TRUE(c.headroom.has_value());
        expect_close(*c.headroom, expected[j].headroom, c.op_name + " headroom");
        expect_close(c.utilization, expected[j].utilization, c.op_name + " utilization");
        EXPECT_EQ(c.bn_flag, expected[j].bn);
        EXPECT_EQ(c.constraint_rank, expected[j].rank) << c.op_name;
    }
    EXPECT_EQ(a.constraint_order, (std::vector<std::size_t>{1, 0, 2}));
    EXPECT_FALSE(a.demand);
    EXPECT_FALSE(a.takt_time_sec);
    EXPECT_FALSE(a.demand_met);
    EXPECT_FALSE(a.gap);
    EXPECT_FALSE(a.equipment_plan);
}

// Only changes at Weld and after it reach the end of the line: Cut's output is capped by Weld.
TEST(CapacityAnalysis, WorkedExampleBestImprovements) {
    const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, std::nullopt);
    const struct {
        const char* what;
        double throughput;
    } expected[] = {
        {"Weld / +1 equipment", 1571.724},    {"Weld / cycle time -10 %", 1430.14311},
        {"Weld / uptime +5 points", 1354.32}, {"Weld / rework halved", 1320.462},
        {"Pack / scrap halved", 1293.102},
    };
    ASSERT_EQ(a.improvements.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(name_of(a, a.improvements[k]), expected[k].what);
        expect_close(a.improvements[k].throughput, expected[k].throughput, expected[k].what);
        expect_close(a.improvements[k].gain, expected[k].throughput - 1286.604, expected[k].what);
    }
    EXPECT_TRUE(a.lowering_levers.empty());
    ASSERT_EQ(a.levers.size(), 18u);
    for (std::size_t k = 0; k < 6; ++k) { // every lever at Cut leaves the line as it is
        EXPECT_EQ(a.levers[k].gain, 0.0) << name_of(a, a.levers[k]);
    }
}

// 120 alike operations scrapping 1 % each: the first runs at full load and every later one passes
// on what it receives less its scrap. None of that scrap is room at the first operation.
TEST(CapacityAnalysis, ScrapFurtherDownIsNotHeadroom) {
    std::string ops = "[";
    for (int j = 1; j <= 120; ++j) {
        ops.append(j > 1 ? "," : "")
            .append(R"({"op_num": )")
            .append(std::to_string(j))
            .append(R"(, "cycle_time_sec": 20, "scrap_pct": 0.01})");
    }
    const auto a = analyse_capacity(zal::test::model_of((ops + "]").c_str()), 1.0, std::nullopt);
    ASSERT_EQ(a.operations.size(), 120u);
    expect_close(a.line_throughput, 1440 * std::pow(0.99, 120), "line throughput");
    EXPECT_EQ(a.constraint_order.front(), 0u);
    EXPECT_NEAR(*a.operations[0].headroom, 0.0, 1e-9);
    expect_close(*a.operations[0].required_output, 1440 * 0.99, "first required");
    // The last passes on the line's throughput and could make 1,425.6 at full load.
    expect_close(*a.operations[119].headroom, std::pow(0.99, -119) - 1, "last headroom");
    EXPECT_EQ(a.constraint_order.back(), 119u);
    for (std::size_t k = 1; k < a.constraint_order.size(); ++k) { // ever more room down the line
        EXPECT_EQ(a.constraint_order[k], k);
    }
}

TEST(CapacityAnalysis, WorkedExampleEquipmentPlans) {
    const struct {
        double demand;
        std::vector<std::pair<std::string, int>> additions;
        double throughput;
    } cases[] = {
        {1500, {{"Weld", 1}}, 1571.724},
        {1600, {{"Cut", 1}, {"Weld", 1}}, 2357.586}, // Cut holds once Weld has two machines
        {1000, {}, 1286.604},                        // met today
    };
    for (const auto& c : cases) {
        const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, c.demand);
        const std::string what = "demand " + std::to_string(c.demand);
        ASSERT_TRUE(a.equipment_plan) << what;
        const auto& p = *a.equipment_plan;
        std::vector<std::pair<std::string, int>> got;
        for (const auto& x : p.additions) {
            got.emplace_back(x.op_name, x.added);
        }
        EXPECT_EQ(got, c.additions) << what;
        expect_close(p.throughput, c.throughput, what);
        EXPECT_TRUE(p.met) << what;
        EXPECT_FALSE(p.holding_operation) << what;
        expect_close(*a.takt_time_sec, 8 * 3600 / c.demand, what + " takt");
        EXPECT_EQ(*a.demand_met, c.demand <= 1286.604) << what;
        expect_close(*a.gap, std::max(0.0, c.demand - 1286.604), what + " gap");
    }
}

// Over five days the demand covers five days too, and the plan is the same.
TEST(CapacityAnalysis, DemandCoversTheHorizon) {
    const auto a = analyse_capacity(zal::test::worked_example_model(), 5.0, 1500.0);
    expect_close(a.line_throughput, 6433.02, "line throughput");
    expect_close(*a.gap, 7500 - 6433.02, "gap");
    expect_close(*a.takt_time_sec, 19.2, "takt");
    ASSERT_EQ(a.equipment_plan->additions.size(), 1u);
    EXPECT_EQ(a.equipment_plan->additions[0].op_name, "Weld");
    expect_close(a.equipment_plan->throughput, 1571.724 * 5, "plan throughput");
}

TEST(CapacityAnalysis, ZeroNegativeOrMissingDemandGivesNoDemandFigures) {
    for (const std::optional<double> demand :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-50.0),
          std::optional<double>(std::nan(""))}) {
        const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, demand);
        EXPECT_FALSE(a.demand);
        EXPECT_FALSE(a.takt_time_sec);
        EXPECT_FALSE(a.demand_met);
        EXPECT_FALSE(a.gap);
        EXPECT_FALSE(a.equipment_plan);
        EXPECT_EQ(a.improvements.size(), 5u); // the rest of the analysis stands
    }
}

TEST(CapacityAnalysis, DaysAreReadAsTheModelTabReadsThem) {
    for (double days : {0.0, -3.0, std::nan("")}) {
        const auto a = analyse_capacity(zal::test::worked_example_model(), days, std::nullopt);
        EXPECT_EQ(a.days, 1.0) << days;
        expect_close(a.line_throughput, 1286.604, "throughput");
    }
}

// Pack scraps everything: no equipment anywhere lets a piece leave the line, and Pack, not the
// first operation, is named as what holds it.
TEST(CapacityAnalysis, ScrapLimitedLineCannotMeetDemandWithEquipment) {
    value model = zal::test::worked_example_model();
    model.at("operations").at(2).as_object()["scrap_pct"] = "100%";
    const auto a = analyse_capacity(model, 1.0, 1500.0);
    EXPECT_EQ(a.line_throughput, 0.0);
    for (const auto& c : a.operations) {
        EXPECT_FALSE(c.headroom) << c.op_name; // nothing to compare with
    }
    EXPECT_EQ(a.operations[0].constraint_rank, 1); // ties keep line order
    EXPECT_EQ(a.operations[2].full_load_output, 0.0);
    ASSERT_EQ(a.improvements.size(), 1u); // only less scrap lets pieces through
    EXPECT_EQ(name_of(a, a.improvements[0]), "Pack / scrap halved");
    expect_close(a.improvements[0].throughput, 649.8, "half the scrap");
    const auto& p = *a.equipment_plan;
    EXPECT_TRUE(p.additions.empty());
    EXPECT_FALSE(p.met);
    EXPECT_TRUE(p.equipment_cannot_meet);
    EXPECT_EQ(p.holding_operation, (zal::Bottleneck{30, "Pack"}));
    EXPECT_EQ(*a.gap, 1500.0);
}

TEST(CapacityAnalysis, LineWithoutOperations) {
    for (const char* text : {R"({"operations": []})", R"({})", R"({"operations": null})"}) {
        const auto a = analyse_capacity(boost::json::parse(text), 1.0, 100.0);
        EXPECT_EQ(a.line_throughput, 0.0) << text;
        EXPECT_TRUE(a.operations.empty());
        EXPECT_TRUE(a.levers.empty());
        EXPECT_FALSE(a.takt_time_sec); // no scheduled hours without operations
        EXPECT_EQ(*a.gap, 100.0);
        EXPECT_FALSE(*a.demand_met);
        ASSERT_TRUE(a.equipment_plan);
        EXPECT_TRUE(a.equipment_plan->additions.empty());
        EXPECT_FALSE(a.equipment_plan->met);
        EXPECT_FALSE(a.equipment_plan->holding_operation);
    }
}

TEST(CapacityAnalysis, RejectsWhatTheComputationRejects) {
    EXPECT_THROW(analyse_capacity(value(3), 1.0, std::nullopt), std::invalid_argument);
    EXPECT_THROW(analyse_capacity(boost::json::parse(R"({"operations": 5})"), 1.0, std::nullopt),
                 std::invalid_argument);
    EXPECT_THROW(analyse_capacity(boost::json::parse(R"({"operations": [1]})"), 1.0, std::nullopt),
                 std::invalid_argument);
}

// Press fills Trim past the point where Trim's utilisation reaches its uptime: more pieces into
// Trim cost more rework and inefficiency than they bring, so three of Press's levers lower the
// line. They are kept apart from the improvements, with their negative gain.
TEST(CapacityAnalysis, LeversThatLowerTheLineAreKeptWithTheirLoss) {
    const auto model = zal::test::model_of(R"([
      {"op_num": 1, "op_name": "Press", "cycle_time_sec": 20, "uptime_pct": 0.9},
      {"op_num": 2, "op_name": "Trim", "cycle_time_sec": 20, "uptime_pct": 0.9,
       "rework_pct": 0.1}])");
    const auto a = analyse_capacity(model, 1.0, std::nullopt);
    expect_close(a.line_throughput, 1179.36, "today");
    const struct {
        const char* what;
        double gain;
    } expected[] = {
        {"Press / +1 equipment", -12.96},
        {"Press / cycle time -10 %", -12.96},
        {"Press / uptime +5 points", -6.48},
    };
    ASSERT_EQ(a.lowering_levers.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(name_of(a, a.lowering_levers[k]), expected[k].what);
        expect_close(a.lowering_levers[k].gain, expected[k].gain, expected[k].what);
    }
    for (const auto& m : a.improvements) {
        EXPECT_GT(m.gain, 0.0) << name_of(a, m);
    }
}

// Each lever row says what it does to the staffing: only equipment adds operators, as many as
// each machine is staffed with over its shifts.
TEST(CapacityAnalysis, LeverRowsGiveOperatorsAndThroughputPerOperator) {
    const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, std::nullopt);
    expect_close(a.operators_required, 6.0, "operators today");
    const struct {
        const char* what;
        double added, per_operator;
    } expected[] = {
        {"Weld / +1 equipment", 2.0, 1571.724 / 8},
        {"Weld / cycle time -10 %", 0.0, 1430.14311 / 6},
        {"Pack / scrap halved", 0.0, 1293.102 / 6},
    };
    for (const auto& e : expected) {
        const auto* row = [&]() -> const zal::LeverOutcome* {
            for (const auto& m : a.improvements) {
                if (name_of(a, m) == e.what) {
                    return &m;
                }
            }
            return nullptr;
        }();
        ASSERT_TRUE(row) << e.what;
        expect_close(row->operators_added, e.added, e.what);
        ASSERT_TRUE(row->throughput_per_operator) << e.what;
        expect_close(*row->throughput_per_operator, e.per_operator, e.what);
    }
    for (const auto& m : a.levers) { // Pack works two shifts with one operator
        if (m.lever == Lever::equipment && a.operations[m.op_index].op_name == "Pack") {
            expect_close(m.operators_added, 2.0, "Pack +1 equipment");
        }
    }
    const auto unstaffed = analyse_capacity(
        zal::test::model_of(R"([{"op_num": 1, "operators_per_equipment": 0}])"), 1.0, std::nullopt);
    ASSERT_FALSE(unstaffed.improvements.empty());
    for (const auto& m : unstaffed.improvements) {
        EXPECT_FALSE(m.throughput_per_operator) << name_of(unstaffed, m);
    }
}

// Changes whose effect shows as "0.0 pcs" or "-0.0 %" are neither improvements nor losses.
TEST(CapacityAnalysis, ChangesTooSmallToShowAreNotListed) {
    const struct {
        const char* ops;
        double gain; // of the one change of interest: too small to list
        Lever lever;
        std::size_t at;
    } cases[] = {
        // Halving a scrap of 0.001 % at the end gains 0.006 pcs.
        {R"([{"op_num": 1, "cycle_time_sec": 20, "uptime_pct": 0.9},
             {"op_num": 2, "cycle_time_sec": 10, "uptime_pct": 0.9, "scrap_pct": 0.00001}])",
         0.00648, Lever::scrap, 1},
        // A second press overfeeds Trim, whose 0.25 % rework costs 0.3 pcs, 0.03 % of the line.
        {R"([{"op_num": 1, "cycle_time_sec": 20, "uptime_pct": 0.9},
             {"op_num": 2, "cycle_time_sec": 20, "uptime_pct": 0.9, "rework_pct": 0.0025}])",
         -0.324, Lever::equipment, 0},
    };
    for (const auto& c : cases) {
        const auto a = analyse_capacity(zal::test::model_of(c.ops), 1.0, std::nullopt);
        const auto& lever = a.levers[c.at * 6 + static_cast<std::size_t>(c.lever)];
        ASSERT_EQ(lever.lever, c.lever);
        EXPECT_NEAR(lever.gain, c.gain, 1e-6) << name_of(a, lever);
        for (const auto* list : {&a.improvements, &a.lowering_levers}) {
            for (const auto& m : *list) {
                EXPECT_FALSE(m.op_index == lever.op_index && m.lever == lever.lever)
                    << name_of(a, m);
                EXPECT_GE(std::abs(m.gain), 0.05) << name_of(a, m);
                EXPECT_GE(std::abs(m.gain / a.line_throughput * 100), 0.05) << name_of(a, m);
            }
        }
    }
}

// Ten operations where more pieces into a reworking operation lower what it passes on: after
// a few machines no single one more raises the line, yet tripling every operation's equipment
// makes 5,512 pcs. Equipment meets the demand of 3,500 pcs.
const char* const TEN_OPERATIONS = R"([
  {"op_num": 10, "op_name": "Saw", "equipment_available": 4, "cycle_time_sec": 50,
   "uptime_pct": 0.9, "scrap_pct": 0.005},
  {"op_num": 20, "op_name": "Turn", "equipment_available": 4, "cycle_time_sec": 25,
   "uptime_pct": 0.85, "scrap_pct": 0.02, "rework_pct": 0.2},
  {"op_num": 30, "op_name": "Deburr", "equipment_available": 1, "cycle_time_sec": 10,
   "uptime_pct": 0.85, "scrap_pct": 0.01},
  {"op_num": 40, "op_name": "Mill", "equipment_available": 4, "cycle_time_sec": 18,
   "uptime_pct": 0.85, "scrap_pct": 0.005, "rework_pct": 0.15},
  {"op_num": 50, "op_name": "Drill", "equipment_available": 4, "cycle_time_sec": 50,
   "uptime_pct": 0.9, "scrap_pct": 0.01},
  {"op_num": 60, "op_name": "Grind", "equipment_available": 4, "cycle_time_sec": 40,
   "uptime_pct": 0.9, "scrap_pct": 0.02, "rework_pct": 0.05},
  {"op_num": 70, "op_name": "Wash", "equipment_available": 2, "cycle_time_sec": 25,
   "uptime_pct": 0.95, "scrap_pct": 0.01},
  {"op_num": 80, "op_name": "Heat treat", "equipment_available": 3, "cycle_time_sec": 24,
   "uptime_pct": 0.85, "rework_pct": 0.2},
  {"op_num": 90, "op_name": "Hone", "equipment_available": 3, "cycle_time_sec": 16,
   "uptime_pct": 0.85, "scrap_pct": 0.02, "rework_pct": 0.1},
  {"op_num": 100, "op_name": "Inspect", "equipment_available": 3, "cycle_time_sec": 24,
   "uptime_pct": 0.95, "scrap_pct": 0.02}])";

std::vector<zal::OperationInput> operations_of(const value& model) {
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    return ops;
}

std::vector<zal::OperationInput> with_plan(std::vector<zal::OperationInput> ops,
                                           const zal::EquipmentPlan& p) {
    for (const auto& x : p.additions) {
        for (auto& op : ops) {
            if (op.op_num == x.op_num) {
                op.equipment_available += static_cast<double>(x.added);
            }
        }
    }
    return ops;
}

double throughput_of(const std::vector<zal::OperationInput>& ops, double days) {
    return zal::compute_serial_line(ops, days).line_throughput_horizon;
}

// The plan meets the target, its throughput is the computation's on the changed line, and one
// unit less anywhere falls short.
void expect_minimal_plan(const std::vector<zal::OperationInput>& ops, double days,
                         const zal::EquipmentPlan& p, double target, const std::string& what) {
    const auto changed = with_plan(ops, p);
    EXPECT_EQ(p.throughput, throughput_of(changed, days)) << what;
    EXPECT_TRUE(p.met) << what;
    EXPECT_GE(p.throughput, target) << what;
    EXPECT_FALSE(p.holding_operation) << what;
    for (const auto& x : p.additions) {
        EXPECT_GT(x.added, 0) << what;
        auto fewer = changed;
        for (auto& op : fewer) {
            if (op.op_num == x.op_num) {
                op.equipment_available -= 1.0;
            }
        }
        EXPECT_LT(throughput_of(fewer, days), target) << what << ", one less at " << x.op_num;
    }
}

TEST(CapacityAnalysis, EquipmentMeetsTheDemandWhereSingleMachinesStopHelping) {
    const auto model = zal::test::model_of(TEN_OPERATIONS);
    const auto ops = operations_of(model);
    auto tripled = ops;
    for (auto& op : tripled) {
        op.equipment_available *= 3;
    }
    EXPECT_NEAR(throughput_of(tripled, 1.0), 5511.912, 0.001); // so some plan meets 3,500

    const auto a = analyse_capacity(model, 1.0, 3500.0);
    EXPECT_NEAR(a.line_throughput, 1837.304, 0.001);
    ASSERT_TRUE(a.equipment_plan);
    const auto& p = *a.equipment_plan;
    EXPECT_FALSE(p.equipment_cannot_meet);
    expect_minimal_plan(ops, 1.0, p, 3500.0, "ten operations");
}

// Random lines, with bottlenecks in the middle, zero capacities and heavy losses.
std::vector<zal::OperationInput> random_line(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<zal::OperationInput> ops;
    for (int j = 0; j < n; ++j) {
        zal::OperationInput op;
        op.op_num = (j + 1) * 10LL;
        op.op_name = "Op " + std::to_string(j + 1);
        op.equipment_available = 1 + static_cast<int>(unit(rng) * 3);
        op.pieces_per_cycle = 1 + static_cast<int>(unit(rng) * 3);
        op.cycle_time_sec = unit(rng) < 0.03 ? 0.0 : 10 + unit(rng) * 50;
        op.availability_hours_per_day = unit(rng) < 0.5 ? 8.0 : 7 + unit(rng) * 10;
        op.setups_per_day = static_cast<int>(unit(rng) * 3);
        op.minutes_per_setup = unit(rng) * 40;
        op.uptime = 0.6 + unit(rng) * 0.4;
        op.scrap = unit(rng) * 0.08;
        op.rework = unit(rng) < 0.5 ? unit(rng) * 0.2 : 0.0;
        ops.push_back(op);
    }
    return ops;
}

// Every figure the reuse of unchanged stretches produces is the computation's own on the
// changed copy, to the bit.
TEST(CapacityAnalysis, EveryLeverIsTheComputationOnTheChangedCopy) {
    std::mt19937 rng(17);
    for (int line = 0; line < 40; ++line) {
        const double days = line % 3 == 0 ? 1.0 : line % 3 == 1 ? 5.0 : 7.3;
        const auto ops = random_line(rng, 3 + line % 25);
        const auto a = analyse_capacity(ops, days, std::nullopt);
        EXPECT_EQ(a.line_throughput, throughput_of(ops, days));
        ASSERT_EQ(a.levers.size(), ops.size() * 6);
        for (const auto& o : a.levers) {
            auto changed = ops;
            changed[o.op_index] = zal::apply_lever(changed[o.op_index], o.lever);
            ASSERT_EQ(o.throughput, throughput_of(changed, days))
                << "line " << line << ", " << name_of(a, o);
            EXPECT_EQ(o.gain, o.throughput - a.line_throughput);
        }
        for (std::size_t k = 1; k < a.improvements.size(); ++k) {
            EXPECT_GE(a.improvements[k - 1].gain, a.improvements[k].gain);
        }
    }
}

// Equipment everywhere until every operation's output at full load is ten times the target.
std::vector<zal::OperationInput> ten_times(std::vector<zal::OperationInput> ops, double days,
                                           double target) {
    for (auto& op : ops) {
        auto more = op;
        more.equipment_available += 1;
        if (zal::installed_capacity_week(more, days) <= zal::installed_capacity_week(op, days) ||
            op.uptime * (1 - op.rework - op.scrap) <= 0) {
            continue; // equipment does not raise it
        }
        while (zal::full_load_output(op, zal::installed_capacity_week(op, days)) < 10 * target) {
            op.equipment_available += 1;
        }
    }
    return ops;
}

// On random lines, with losses heavy enough for more pieces to lower what an operation passes
// on, the plan meets the demand whenever equipment everywhere does, and is minimal.
TEST(CapacityAnalysis, PlanMeetsTheDemandWheneverEquipmentCanAndIsMinimal) {
    std::mt19937 rng(1917);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int met = 0;
    int lines = 0;
    for (int line = 0; line < 150; ++line) {
        const double days = line % 2 == 0 ? 1.0 : 5.0;
        auto ops = random_line(rng, 4 + line % 12);
        for (auto& op : ops) { // reworking operations, as where greedy searches stall
            op.rework = unit(rng) < 0.6 ? unit(rng) * 0.3 : 0.0;
        }
        const double today = throughput_of(ops, days) / days;
        if (today <= 0) {
            continue;
        }
        ++lines;
        const double demand = today * (1.2 + unit(rng) * 3);
        const auto a = analyse_capacity(ops, days, demand);
        const auto& p = *a.equipment_plan;
        const std::string what = "line " + std::to_string(line);
        const bool can = throughput_of(ten_times(ops, days, demand * days), days) >= demand * days;
        EXPECT_EQ(p.equipment_cannot_meet, !p.met) << what;
        if (can || p.met) {
            expect_minimal_plan(ops, days, p, demand * days, what);
            met += p.met;
        } else {
            EXPECT_EQ(p.throughput, throughput_of(with_plan(ops, p), days)) << what;
            EXPECT_TRUE(p.holding_operation) << what;
        }
    }
    EXPECT_GT(met, lines / 2); // most random lines can be helped
}

// A new demand on an analysis gives what a whole new analysis gives, and no demand clears it.
TEST(CapacityAnalysis, SetDemandMatchesAFreshAnalysis) {
    const auto model = zal::test::worked_example_model();
    auto a = analyse_capacity(model, 5.0, 1000.0);
    zal::set_demand(a, model, 1600.0);
    const auto fresh = analyse_capacity(model, 5.0, 1600.0);
    EXPECT_EQ(zal::to_json(a, 100), zal::to_json(fresh, 100));
    zal::set_demand(a, model, std::nullopt);
    EXPECT_EQ(zal::to_json(a, 100), zal::to_json(analyse_capacity(model, 5.0, std::nullopt), 100));
}

TEST(CapacityAnalysis, JsonHasTheDocumentedKeysAndTop) {
    const auto a = analyse_capacity(zal::test::worked_example_model(), 1.0, 1500.0);
    const auto o = zal::to_json(a, 2);
    std::vector<std::string> keys;
    for (const auto& kv : o) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"line_throughput", "takt_time_sec", "demand_met",
                                              "gap", "operations", "improvements",
                                              "lowering_levers", "equipment_plan"}));
    EXPECT_EQ(o.at("improvements").as_array().size(), 2u);
    EXPECT_EQ(o.at("improvements").at(0).at("lever"), "+1 equipment");
    EXPECT_EQ(o.at("improvements").at(0).at("operators_added"), 2.0);
    EXPECT_TRUE(o.at("lowering_levers").as_array().empty());

    // Every lowering lever is listed, whatever the top, with the same fields.
    const auto lowering = zal::to_json(analyse_capacity(zal::test::model_of(R"([
      {"op_num": 1, "op_name": "Press", "cycle_time_sec": 20, "uptime_pct": 0.9},
      {"op_num": 2, "op_name": "Trim", "cycle_time_sec": 20, "uptime_pct": 0.9,
       "rework_pct": 0.1}])"),
                                                        1.0, std::nullopt),
                                       1);
    const auto& rows = lowering.at("lowering_levers").as_array();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> fields;
    for (const auto& kv : rows[0].as_object()) {
        fields.emplace_back(kv.key());
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"op_num", "op_name", "lever", "throughput", "gain",
                                                "operators_added", "throughput_per_operator"}));
    EXPECT_EQ(rows[0].at("op_name"), "Press");
    EXPECT_EQ(rows[0].at("lever"), "+1 equipment");
    EXPECT_EQ(rows[0].at("operators_added"), 1.0);
    EXPECT_NEAR(rows[0].at("throughput_per_operator").as_double(), 1166.4 / 3, 1e-9);
    EXPECT_EQ(rows[1].at("operators_added"), 0.0);
    EXPECT_NEAR(rows[1].at("throughput_per_operator").as_double(), 1166.4 / 2, 1e-9);

    const auto none =
        zal::to_json(analyse_capacity(zal::test::worked_example_model(), 1.0, 0.0), 10);
    EXPECT_TRUE(none.at("takt_time_sec").is_null());
    EXPECT_TRUE(none.at("demand_met").is_null());
    EXPECT_TRUE(none.at("gap").is_null());
    EXPECT_TRUE(none.at("equipment_plan").is_null());
}

} // namespace
