#pragma once

#include "engine/operation_fields.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Capacity of a serial line: operations are visited in list order, the first one is fed at its
// own capacity and every later one receives what the one before it passed on.
//
// The letters of the computation, for one operation over a horizon of `days` days:
//   D  gross installed capacity per day, pieces: 3600 / (cycle time / pieces per cycle)
//      x availability hours x equipment, without uptime and setups (installed_capacity_pday)
//   S  setup loss, the pieces not made during setups over the horizon (setup_loss_week)
//   K  net installed capacity over the horizon, max(0, D x days - S) (installed_capacity)
//   R  received: the pieces offered to the operation; the first one is fed K, every later
//      one what the operation before it passed on
//   W  rework: the capacity spent on rework, on the base K when R > K and R otherwise
//   U  utilization, (R + W) / K; 0 when K is 0
//   A  spare capacity left idle (availcapacity)
//   I  inefficiency loss: the demand that exceeds what the uptime covers
//   Q  scrap: the pieces scrapped, on the base K x u when R > K x u and R otherwise
//   T  throughput: the pieces passed on to the next operation
//   u  uptime, the fraction 0-1 of the time the operation runs
//   σ  scrap fraction (sigma)
//   ρ  rework fraction (rho)
// An operation is flagged (bn_flag) when U >= u; the last flagged one is the bottleneck.

namespace zal {

// One operation's figures, the letters above as the operation result names them.
struct OperationFigures {
    double installed_capacity = 0.0; // K
    double setup_loss = 0.0;         // S
    double inefficiency_loss = 0.0;  // I
    double scrap = 0.0;              // Q
    double rework = 0.0;             // W
    double availcapacity = 0.0;      // A
    double throughput = 0.0;         // T
    double received = 0.0;           // R
    double utilization = 0.0;        // U
    double uptime = 0.0;             // u
    int bn_flag = 0;
};

// The figures with the operation's number and name.
struct OperationResult : OperationFigures {
    long long op_num = 0;
    std::string op_name;
};

struct Bottleneck {
    long long op_num = 0;
    std::string op_name;
    bool operator==(const Bottleneck&) const = default;
};

// What the line gives as a whole.
struct LineTotals {
    double hours_per_day = 0.0; // the scheduled hours per day
    double days = 1.0;          // the horizon, normalised
    double operators_required = 0.0;
    double line_throughput_horizon = 0.0; // the last operation's T
    double line_throughput_phour = 0.0;
};

struct LineResult : LineTotals {
    std::optional<Bottleneck> bottleneck;
    std::vector<OperationResult> op_rows;
};

// The figures by place: each operation is the one at the same place in the input, whose number
// and name the caller already holds.
struct LineFigures : LineTotals {
    std::optional<std::size_t> bottleneck; // the place of the bottleneck operation in the input
    std::vector<OperationFigures> ops;
};

// 0 (or absent) means one day; anything else below 0.0001 is raised to 0.0001.
inline double normalize_days(double days) {
    if (days == 0.0) {
        return 1.0;
    }
    return std::max(0.0001, days);
}

// round(x, ndigits) with exact halves going to the even neighbour, on the exact binary value.
double round_half_even(double x, int ndigits);

// D and S of one operation over `days` days (already normalised): the one place the capacity
// is worked out, so the line and the functions below give the same figures to the last bit.
struct Capacity {
    double per_day = 0.0;    // D
    double setup_loss = 0.0; // S
};

[[gnu::always_inline]] inline Capacity operation_capacity(const OperationInput& op, double days) {
    if (op.cycle_time_sec == 0.0 || op.pieces_per_cycle == 0.0) {
        return {};
    }
    const double s = op.cycle_time_sec / op.pieces_per_cycle; // seconds per piece
    if (s == 0.0) {
        return {};
    }
    const double E = std::max(0.0, op.equipment_available);
    const double D = std::max(0.0, 3600.0 / s * std::max(0.0, op.availability_hours_per_day) * E);
    const double setup_seconds =
        std::max(0.0, op.setups_per_day) * std::max(0.0, op.minutes_per_setup) * 60.0 * days;
    const double S = std::max(0.0, (1.0 / s) * E * setup_seconds);
    return {D, S};
}

// K from D and S.
[[gnu::always_inline]] inline double net_capacity(const Capacity& c, double days) {
    return std::max(0.0, c.per_day * days - c.setup_loss);
}

// One operation's figures over `days` days (already normalised): the first operation of a line
// (`first`) is fed its own K, every later one receives `prev`, what the one before it passed on.
// The step the line computation takes at every operation.
[[gnu::always_inline]] inline OperationFigures
operation_figures(const OperationInput& op, double days, bool first, double prev) {
    const double u = op.uptime;
    const double sigma = op.scrap;
    const double rho = op.rework;

    const Capacity capacity = operation_capacity(op, days);
    const double S = capacity.setup_loss;
    const double K = net_capacity(capacity, days);
    const double R = first ? K : std::max(0.0, prev);
    const double B = R > K ? K : R;
    const double W = std::max(0.0, B * u * rho);
    const double U = K <= 0.0 ? 0.0 : (R + W) / K;

    // Each case's value is computed and one is picked, in the same operations as a chain
    // of ifs would take: the cases vary from one operation to the next, and a missed
    // branch costs more than the arithmetic.
    const double RW = R + W;
    const bool gap = !(RW > K) & (K - R > W);
    const double A = std::max(0.0, gap ? K - RW : 0.0);

    const double Uu = U - u;
    const double Iover = (1.0 - u) * K;
    const double Iwithin = Uu * K;
    const double I = std::max(0.0, Uu < 0.0 ? 0.0 : (U > 1.0 ? Iover : Iwithin));

    const double G = R > K * u ? K * u : R;
    const double Q = std::max(0.0, G * sigma);

    const double Tover = K - (W + I + Q);
    const double Tshort = K - (A + W + I + Q);
    const double Tflow = R - (I + Q);
    const double T = std::max(0.0, R > K ? Tover : (A < W ? Tshort : Tflow));
    return OperationFigures{K, S, I, Q, W, A, T, R, U, u, U >= u ? 1 : 0};
}

double installed_capacity_pday(const OperationInput& op);
double installed_capacity_pday(const boost::json::value& op);
double setup_loss_week(const OperationInput& op, double days);
double setup_loss_week(const boost::json::value& op, double days);
double installed_capacity_week(const OperationInput& op, double days);
double installed_capacity_week(const boost::json::value& op, double days);

LineResult compute_serial_line(std::span<const OperationInput> ops, double days = 1.0);
// The same into a held result, whose room is reused: a caller that runs a line again and again
// allocates nothing per run once the result has grown to the line's length.
void compute_serial_line(std::span<const OperationInput> ops, double days, LineResult& into);
// The same line totals (hours, operators, throughput) without per-operation rows or bottleneck,
// for callers that recompute one line many times in a row.
LineResult compute_serial_line_totals(std::span<const OperationInput> ops, double days = 1.0);
// The same figures as compute_serial_line, per operation as plain numbers: nothing is copied
// from the input, and a held result's room is reused.
void compute_serial_line_figures(std::span<const OperationInput> ops, double days,
                                 LineFigures& into);
// Reads the model's "operations" (absent or null: none). Throws std::invalid_argument for a
// model that is not an object or operations that are not a list of objects.
LineResult compute_serial_line(const boost::json::value& model, double days = 1.0);

// Whether every figure of the result is a finite number. A horizon or a stored value so large
// that a product overflows gives infinities and not-a-numbers, which the floors at 0 partly
// hide (a throughput of 0, no bottleneck): such a result answers nothing.
bool all_finite(const LineFigures& r);
bool all_finite(const LineResult& r);

// Whether the model's operations, as stored, already stand in op_num order: each number, read
// as the computation reads it, at least the one before, leaving out what the MODEL tab leaves
// out (records that are not objects, and those whose number reads 0 with a blank name). The
// MODEL tab computes a model in op_num order and the reports in stored order, so only then do
// the two readings run the operations in the same order. A model without a list of operations
// is in order.
bool operations_in_num_order(const boost::json::value& model);
bool operations_in_num_order(const boost::json::object& model);

} // namespace zal
