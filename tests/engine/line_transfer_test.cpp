#include "engine/line_transfer.h"

#include "engine/capacity_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using zal::OperationInput;

double throughput_of(const std::vector<OperationInput>& ops, double days) {
    return zal::compute_serial_line_totals(ops, days).line_throughput_horizon;
}

// Equal within 1e-9 of the larger, or both not a number.
::testing::AssertionResult agrees(double fast, double plain) {
    if ((std::isnan(fast) && std::isnan(plain)) || fast == plain ||
        std::fabs(fast - plain) <= 1e-9 * std::max(std::fabs(fast), std::fabs(plain))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << fast << " against " << plain << " (" << (fast - plain) / plain << " relative)";
}

enum class Kind {
    scrap_everywhere, // room to spare all along: the flow only falls by each scrap
    cramped,          // capacities far apart: many operations fed past their capacity
    heavy_rework,     // fed past the point where more pieces lower what is passed on
    edges,            // zero capacities, all scrapped, uptime 0 or 1, no losses
};

std::vector<OperationInput> random_line(std::mt19937& rng, int n, Kind kind) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<OperationInput> ops;
    for (int j = 0; j < n; ++j) {
        OperationInput op;
        op.op_num = (j + 1) * 10LL;
        op.op_name = "Op " + std::to_string(j + 1);
        op.equipment_available = 1 + static_cast<int>(unit(rng) * 3);
        op.operators_per_equipment = 1;
        op.shifts_per_day = 1;
        op.pieces_per_cycle = 1 + static_cast<int>(unit(rng) * 3);
        op.cycle_time_sec = 10 + unit(rng) * 50;
        op.availability_hours_per_day = unit(rng) < 0.5 ? 8.0 : 7 + unit(rng) * 10;
        op.setups_per_day = static_cast<int>(unit(rng) * 3);
        op.minutes_per_setup = unit(rng) * 40;
        op.uptime = 0.6 + unit(rng) * 0.4;
        op.scrap = unit(rng) * 0.01;
        op.rework = unit(rng) < 0.5 ? unit(rng) * 0.05 : 0.0;
        switch (kind) {
        case Kind::scrap_everywhere:
            // The first operation is the smallest, so nothing later is short of capacity.
            op.equipment_available = j == 0 ? 1 : 20;
            op.cycle_time_sec = j == 0 ? 60.0 : 10 + unit(rng) * 20;
            op.pieces_per_cycle = 1;
            op.scrap = 0.0005 + unit(rng) * 0.004;
            break;
        case Kind::cramped:
            op.equipment_available = 1 + static_cast<int>(unit(rng) * 8);
            break;
        case Kind::heavy_rework:
            op.rework = unit(rng) * 0.4;
            op.scrap = unit(rng) * 0.1;
            op.uptime = 0.5 + unit(rng) * 0.5;
            break;
        case Kind::edges: {
            const double r = unit(rng);
            if (r < 0.04) {
                op.cycle_time_sec = 0.0; // no capacity
            } else if (r < 0.06) {
                op.scrap = 1.0; // everything scrapped
            } else if (r < 0.09) {
                op.uptime = 0.0;
            } else if (r < 0.3) {
                op.uptime = 1.0;
                op.scrap = 0.0;
                op.rework = 0.0;
            } else if (r < 0.35) {
                op.rework = 1.5; // more rework than pieces
            }
            break;
        }
        }
        ops.push_back(op);
    }
    return ops;
}

// A change at one operation, of a kind the analysis or the plan makes or larger.
OperationInput random_change(std::mt19937& rng, OperationInput op) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int what = static_cast<int>(unit(rng) * 10);
    if (what < 6) {
        return zal::apply_lever(op, zal::LEVERS[static_cast<std::size_t>(what)]);
    }
    switch (what) {
    case 6:
        op.equipment_available = std::max(0.0, op.equipment_available - 1 - unit(rng) * 3);
        break;
    case 7:
        op.equipment_available += 1 + static_cast<int>(unit(rng) * 50);
        break;
    case 8:
        op.cycle_time_sec = unit(rng) < 0.3 ? 0.0 : op.cycle_time_sec * (0.2 + unit(rng) * 3);
        break;
    default:
        op.rework = unit(rng) * 0.6;
        op.scrap = unit(rng) * 0.3;
        break;
    }
    return op;
}

// Long lines of every kind: whatever one operation is changed to, the throughput the transfer
// gives is the one the computation gives on the changed copy.
TEST(LineTransfer, AnyChangeGivesTheComputationOnTheChangedLine) {
    std::mt19937 rng(2411);
    const Kind kinds[] = {Kind::scrap_everywhere, Kind::cramped, Kind::heavy_rework, Kind::edges};
    for (int line = 0; line < 24; ++line) {
        const Kind kind = kinds[line % 4];
        const double days = line % 3 == 0 ? 1.0 : line % 3 == 1 ? 5.0 : 0.37;
        const auto ops = random_line(rng, 150 + (line * 97) % 700, kind);
        const zal::LineTransfer transfer(ops, days);
        ASSERT_EQ(transfer.throughput(), throughput_of(ops, days));
        std::uniform_int_distribution<std::size_t> at(0, ops.size() - 1);
        for (int trial = 0; trial < 150; ++trial) {
            // The first operations most often: a change there has the longest way to go.
            const std::size_t i = trial % 3 == 0 ? at(rng) % 8 : at(rng);
            auto changed = ops;
            changed[i] = random_change(rng, ops[i]);
            EXPECT_TRUE(agrees(transfer.with_change(i, changed[i]), throughput_of(changed, days)))
                << "line " << line << ", operation " << i;
        }
    }
}

// What an operation passes on, carried through the rest of the line, whatever it is: nothing,
// a little more or less than today, far more than the next operation can take.
TEST(LineTransfer, ThroughputAfterAnyOutputIsTheRestOfTheLineRunInFull) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Kind kinds[] = {Kind::scrap_everywhere, Kind::cramped, Kind::heavy_rework, Kind::edges};
    for (int line = 0; line < 16; ++line) {
        const auto ops = random_line(rng, 300 + line * 40, kinds[line % 4]);
        const zal::LineTransfer transfer(ops, 1.0);
        for (int trial = 0; trial < 200; ++trial) {
            const std::size_t i = static_cast<std::size_t>(unit(rng) * 200);
            const double today = transfer.today().ops[i].throughput;
            const double factors[] = {0.0, 1.0 - 1e-6, 1.0 + 1e-6, 0.9, 1.1, 0.3, 3.0, 1e3};
            const double passed = today * factors[trial % 8];
            EXPECT_TRUE(agrees(transfer.throughput_after(i, passed),
                               transfer.throughput_after_in_full(i, passed)))
                << "line " << line << ", operation " << i << ", passing on " << passed;
        }
    }
}

// A horizon so long that the capacities overflow: the figures are not numbers, and the
// transfer gives what the computation gives.
TEST(LineTransfer, FiguresThatAreNotFiniteAreTheComputationsOwn) {
    std::mt19937 rng(5);
    auto ops = random_line(rng, 200, Kind::cramped);
    ops[3].equipment_available = 1e308;
    const double days = 1e10;
    const zal::LineTransfer transfer(ops, days);
    for (std::size_t i = 0; i < ops.size(); i += 7) {
        auto changed = ops;
        changed[i] = zal::apply_lever(ops[i], zal::Lever::equipment);
        EXPECT_TRUE(agrees(transfer.with_change(i, changed[i]), throughput_of(changed, days)))
            << "operation " << i;
    }
}

// Every lever at every operation of long lines, against the computation on the changed copy.
TEST(LineTransfer, EveryLeverOfALongLineIsTheComputationOnTheChangedCopy) {
    std::mt19937 rng(31);
    const Kind kinds[] = {Kind::scrap_everywhere, Kind::cramped, Kind::heavy_rework, Kind::edges};
    for (int line = 0; line < 8; ++line) {
        const auto ops = random_line(rng, 240, kinds[line % 4]);
        const auto a = zal::analyse_capacity(ops, 1.0, std::nullopt);
        ASSERT_EQ(a.levers.size(), ops.size() * 6);
        for (const auto& o : a.levers) {
            auto changed = ops;
            changed[o.op_index] = zal::apply_lever(changed[o.op_index], o.lever);
            ASSERT_TRUE(agrees(o.throughput, throughput_of(changed, 1.0)))
                << "line " << line << ", operation " << o.op_index << ", "
                << zal::lever_text(o.lever);
        }
    }
}

// The plan for a demand above today's on long lines: it meets the demand when equipment can, its
// throughput is the computation's on the line with the additions, and taking back any one unit
// brings the line below the demand (or below what the plan reaches, when it cannot meet it).
TEST(LineTransfer, EquipmentPlanOfALongLineIsMinimal) {
    std::mt19937 rng(909);
    const Kind kinds[] = {Kind::scrap_everywhere, Kind::cramped, Kind::heavy_rework, Kind::edges};
    for (int line = 0; line < 8; ++line) {
        const double days = line % 2 == 0 ? 1.0 : 5.0;
        const auto ops = random_line(rng, 200, kinds[line % 4]);
        const double today = throughput_of(ops, days);
        const double target = today * (line % 3 == 0 ? 1.02 : 1.6) + 1.0;
        const auto plan = zal::plan_equipment(ops, days, target);
        auto with = ops;
        std::vector<std::size_t> at;
        for (const auto& x : plan.additions) {
            const auto it = std::find_if(with.begin(), with.end(), [&](const OperationInput& op) {
                return op.op_num == x.op_num;
            });
            ASSERT_NE(it, with.end());
            it->equipment_available += static_cast<double>(x.added);
            at.push_back(static_cast<std::size_t>(it - with.begin()));
        }
        const double reached = throughput_of(with, days);
        EXPECT_EQ(plan.throughput, reached) << "line " << line;
        if (!plan.equipment_cannot_meet) {
            EXPECT_TRUE(plan.met) << "line " << line;
        }
        const double floor = plan.met ? target : reached;
        for (const std::size_t j : at) {
            auto fewer = with;
            fewer[j].equipment_available -= 1.0;
            EXPECT_LT(throughput_of(fewer, days), floor)
                << "line " << line << ", operation " << ops[j].op_num
                << " keeps a unit it needs not";
        }
    }
}

} // namespace
