#pragma once

#include "engine/line_computation.h"
#include "engine/operation_fields.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

// What one operation passes on as a function of what it receives. The flow rules of the line
// computation (line_computation.h) make the throughput T of an operation a continuous,
// piecewise-linear function of its received pieces R: it rises with slope 1 - sigma until the
// uptime is filled, falls while rework and the capped losses take over, and is constant once R
// exceeds K. Such functions compose into the same kind of function, so a stretch of the line
// can be summed up as one and a change to one operation costs only its own stretch.

namespace zal {

// The figures of one operation the flow depends on.
struct OperationFlow {
    double capacity = 0.0; // K
    double uptime = 0.0;   // u
    double scrap = 0.0;    // sigma
    double rework = 0.0;   // rho
};

inline OperationFlow operation_flow(const OperationInput& op, double days) {
    return {net_capacity(operation_capacity(op, days), days), op.uptime, op.scrap, op.rework};
}

// T before it is floored at 0, for R = max(0, received): the same operations in the same
// order as the line computation, so the figure is the same to the last bit.
[[gnu::always_inline]] inline double passed_on_unfloored(const OperationFlow& f, double received) {
    const double K = f.capacity;
    const double u = f.uptime;
    const double R = std::max(0.0, received);
    const double B = R > K ? K : R;
    const double W = std::max(0.0, B * u * f.rework);
    const double U = K <= 0.0 ? 0.0 : (R + W) / K;
    const double RW = R + W;
    const bool gap = !(RW > K) & (K - R > W);
    const double A = std::max(0.0, gap ? K - RW : 0.0);
    const double Uu = U - u;
    const double Iover = (1.0 - u) * K;
    const double Iwithin = Uu * K;
    const double I = std::max(0.0, Uu < 0.0 ? 0.0 : (U > 1.0 ? Iover : Iwithin));
    const double G = R > K * u ? K * u : R;
    const double Q = std::max(0.0, G * f.scrap);
    const double Tover = K - (W + I + Q);
    const double Tshort = K - (A + W + I + Q);
    const double Tflow = R - (I + Q);
    return R > K ? Tover : (A < W ? Tshort : Tflow);
}

// T, the pieces passed on to the next operation; the first operation of a line receives K.
[[gnu::always_inline]] inline double passed_on(const OperationFlow& f, double received) {
    return std::max(0.0, passed_on_unfloored(f, received));
}

// One straight piece of an operation's T: for every R from `low` to `high`, T(R) is
// T(x) + slope x (R - x), x being the input the piece was asked for.
struct StraightPiece {
    double slope = 0.0;
    double low = 0.0;
    double high = 0.0;
};

// A continuous piecewise-linear function on [0, infinity): linear between its points, the
// first point's value below it and the last point's value beyond it.
class TransferFunction {
public:
    // The piece of the operation's T that holds `received` (0 or more), bounded by the same
    // turns as the whole function and taken from the same values: a change of the input
    // within it passes on `slope` times the change. Null when a figure is not finite.
    static std::optional<StraightPiece> piece_of(const OperationFlow& f, double received);

    // The operation's T as a function of what it receives, its value exact (as passed_on
    // gives it) at every point. Empty when a figure is not finite: such an operation cannot be
    // summed up and the caller runs it one operation at a time.
    static TransferFunction of(const OperationFlow& f);
    // The same into a held function, whose room is reused.
    static void of_into(const OperationFlow& f, TransferFunction& out);

    // x -> next(this(x)).
    TransferFunction then(const TransferFunction& next) const;
    // The same into a held function, whose room is reused; `out` is not this one.
    void then_into(const TransferFunction& next, TransferFunction& out) const;

    double operator()(double x) const;

    bool empty() const { return xs_.empty(); }
    std::size_t points() const { return xs_.size(); }

private:
    void add(double x, double y);

    std::vector<double> xs_; // rising, the first one 0
    std::vector<double> ys_;
};

} // namespace zal
