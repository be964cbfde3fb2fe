#include "engine/transfer_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using zal::OperationFlow;
using zal::passed_on;
using zal::TransferFunction;

// Within a billionth of the figure; a throughput the plain computation leaves at a rounding
// residue of zero (1e-14 pieces) counts as zero.
void expect_close(double got, double plain, const char* what) {
    EXPECT_LE(std::fabs(got - plain), 1e-9 * std::max({std::fabs(got), std::fabs(plain), 1.0}))
        << what << ": " << got << " against " << plain;
}

// Flows over the whole range the readers let through: uptimes and scraps 0-1, rework up to
// several times the flow (which turns the throughput down as more arrives), no capacity.
OperationFlow random_flow(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    OperationFlow f;
    f.capacity = unit(rng) < 0.05 ? 0.0 : 100.0 + 2000.0 * unit(rng);
    f.uptime = unit(rng) < 0.1 ? 1.0 : (unit(rng) < 0.05 ? 0.0 : 0.5 + 0.5 * unit(rng));
    f.scrap = unit(rng) < 0.3 ? 0.0 : 0.3 * unit(rng);
    f.rework = unit(rng) < 0.3 ? 0.0 : (unit(rng) < 0.2 ? 4.0 * unit(rng) : 0.1 * unit(rng));
    return f;
}

TEST(TransferFunction, OneOperationPassesOnWhatTheLineComputationGives) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        const OperationFlow f = random_flow(rng);
        const TransferFunction t = TransferFunction::of(f);
        ASSERT_FALSE(t.empty());
        for (const double x : {0.0, -5.0, f.capacity, f.capacity * f.uptime, 3.0 * f.capacity + 1.0,
                               unit(rng) * 1.2 * f.capacity, unit(rng) * f.capacity * f.uptime}) {
            expect_close(t(x), passed_on(f, x), "one operation");
        }
    }
}

TEST(TransferFunction, ComposedStretchesPassOnWhatTheOperationsDoInTurn) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<OperationFlow> flows(1 + rng() % 40);
        for (auto& f : flows) {
            f = random_flow(rng);
        }
        TransferFunction t = TransferFunction::of(flows.front());
        for (std::size_t i = 1; i < flows.size(); ++i) {
            t = t.then(TransferFunction::of(flows[i]));
        }
        for (int k = 0; k < 20; ++k) {
            const double x = k == 0 ? 0.0 : unit(rng) * 2500.0;
            double plain = x;
            for (const auto& f : flows) {
                plain = passed_on(f, plain);
            }
            expect_close(t(x), plain, "stretch");
        }
    }
}

TEST(TransferFunction, FiguresThatAreNotFiniteCannotBeSummedUp) {
    EXPECT_TRUE(TransferFunction::of({INFINITY, 1.0, 0.0, 0.0}).empty());
    EXPECT_TRUE(TransferFunction::of({100.0, 1.0, NAN, 0.0}).empty());
    EXPECT_TRUE(TransferFunction::of({100.0, 1.0, 0.0, 0.0})
                    .then(TransferFunction::of({NAN, 1.0, 0.0, 0.0}))
                    .empty());
}

// The straight piece the capacity analysis follows a change along is a piece of the same
// function the cumulative KPIs compose: it holds what it was asked for, and within it the
// operation passes on today's figure plus the slope times the change, as the line computation
// does it.
TEST(TransferFunction, AStraightPieceIsWhatTheOperationPassesOnAroundItsInput) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        const OperationFlow f = random_flow(rng);
        const TransferFunction whole = TransferFunction::of(f);
        const double x = trial % 10 == 0 ? f.capacity * f.uptime : unit(rng) * 1.3 * f.capacity;
        const auto piece = TransferFunction::piece_of(f, x);
        ASSERT_TRUE(piece);
        ASSERT_LE(piece->low, x);
        ASSERT_GE(piece->high, x);
        const double high = std::isfinite(piece->high) ? piece->high : piece->low + 1000.0;
        for (const double r : {piece->low, high, piece->low + unit(rng) * (high - piece->low)}) {
            const double along = passed_on(f, x) + piece->slope * (r - x);
            expect_close(along, passed_on(f, r), "along the piece");
            expect_close(along, whole(r), "the whole function");
        }
    }
    // One piece for every input once the capacity is filled, and none for a figure that is not
    // finite.
    const auto full = TransferFunction::piece_of({100.0, 0.9, 0.1, 0.0}, 250.0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->slope, 0.0);
    EXPECT_EQ(full->low, 100.0);
    EXPECT_TRUE(std::isinf(full->high));
    EXPECT_FALSE(TransferFunction::piece_of({100.0, NAN, 0.0, 0.0}, 10.0));
}

} // namespace
