#include "engine/line_transfer.h"

#include "engine/transfer_function.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zal {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A tail of the line this short is run in full: as quick as a search of the tree, and the figures
// are then those of the line computation to the last bit.
constexpr std::size_t SHORT_TAIL = 64;

// The straight piece of an operation's output around what it receives today: its slope and the
// changes of the input that keep it on that piece, taken from the operation's transfer function
// (engine/transfer_function.h), which the cumulative KPIs compose too. Outside the ranges the
// stored fields allow, or where it passes nothing today, the piece is taken as the one point of
// today's input: every change is computed.
struct Piece {
    double slope = 1.0;
    double low = 0.0;
    double high = 0.0;
};

Piece piece_of(const OperationInput& op, const OperationFigures& f) {
    const double K = f.installed_capacity;
    const double R = f.received;
    const double u = op.uptime;
    const double s = op.scrap;
    const double rho = op.rework;
    const bool usual = std::isfinite(K) && std::isfinite(R) && std::isfinite(f.throughput) &&
                       K >= 0.0 && R >= 0.0 && u >= 0.0 && u <= 1.0 && s >= 0.0 && s <= 1.0 &&
                       rho >= 0.0 && std::isfinite(rho);
    if (!usual) {
        return {};
    }
    if (K == 0.0) {
        return {0.0, -INF, INF}; // passes nothing whatever it receives
    }
    if (f.throughput == 0.0) {
        return {};
    }
    const auto piece = TransferFunction::piece_of(OperationFlow{K, u, s, rho}, R);
    if (!piece || !(piece->low <= R && R <= piece->high)) {
        return {};
    }
    return {piece->slope, piece->low - R, piece->high - R};
}

} // namespace

LineTransfer::LineTransfer(std::span<const OperationInput> ops, double days)
    : ops_(ops.begin(), ops.end()), days_(normalize_days(days)) {
    for (auto& op : ops_) {
        op.op_name.clear(); // names play no part in the flow
    }
    compute_serial_line_figures(ops_, days_, today_);
    summarised_ = all_finite(today_);
    if (!summarised_ || ops_.empty()) {
        return;
    }
    leaves_.resize(ops_.size());
    leaves_[0] = {}; // the first operation receives nothing from before it
    for (std::size_t j = 1; j < ops_.size(); ++j) {
        const Piece p = piece_of(ops_[j], today_.ops[j]);
        leaves_[j] = {p.slope, p.low, p.high};
    }
    tree_.resize(4 * ops_.size());
    build(1, 0, ops_.size() - 1);
}

void LineTransfer::build(std::size_t node, std::size_t first, std::size_t last) {
    if (first == last) {
        tree_[node] = leaves_[first];
        return;
    }
    const std::size_t mid = first + (last - first) / 2;
    build(2 * node, first, mid);
    build(2 * node + 1, mid + 1, last);
    const Stretch& a = tree_[2 * node];
    const Stretch& b = tree_[2 * node + 1];
    // The changes the first part may receive that it also carries into changes the second part
    // may receive.
    Stretch s;
    s.slope = a.slope * b.slope;
    double lo = -INF;
    double hi = INF;
    if (a.slope > 0.0) {
        lo = b.low / a.slope;
        hi = b.high / a.slope;
    } else if (a.slope < 0.0) {
        lo = b.high / a.slope;
        hi = b.low / a.slope;
    }
    s.low = std::max(a.low, lo);
    s.high = std::min(a.high, hi);
    if (!std::isfinite(s.slope)) {
        // Slopes so steep that their product overflows: every change is followed operation by
        // operation through this stretch.
        s.low = 0.0;
        s.high = 0.0;
    }
    tree_[node] = s;
}

std::size_t LineTransfer::descend(std::size_t node, std::size_t first, std::size_t last,
                                  std::size_t from, double& delta) const {
    if (last < from) {
        return size();
    }
    const Stretch& s = tree_[node];
    if (from <= first && s.low <= delta && delta <= s.high) {
        delta *= s.slope;
        return size();
    }
    if (first == last) {
        return first;
    }
    const std::size_t mid = first + (last - first) / 2;
    const std::size_t k = descend(2 * node, first, mid, from, delta);
    if (k != size()) {
        return k;
    }
    if (delta == 0.0) {
        return size();
    }
    return descend(2 * node + 1, mid + 1, last, from, delta);
}

std::size_t LineTransfer::first_bend(std::size_t from, double& delta) const {
    return descend(1, 0, size() - 1, from, delta);
}

double LineTransfer::passed_on(std::size_t i, const OperationInput& changed,
                               double received) const {
    return operation_figures(changed, days_, i == 0, received).throughput;
}

double LineTransfer::throughput_after_in_full(std::size_t i, double passed) const {
    double prev = passed;
    for (std::size_t j = i + 1; j < size(); ++j) {
        prev = operation_figures(ops_[j], days_, false, prev).throughput;
    }
    return prev;
}

double LineTransfer::throughput_after(std::size_t i, double passed) const {
    const std::size_t n = size();
    if (i + 1 >= n) {
        return passed;
    }
    if (!summarised_ || n - i - 1 <= SHORT_TAIL) {
        return throughput_after_in_full(i, passed);
    }
    // Nothing received, nothing passed on: every operation makes 0 of 0.
    if (!(passed > 0.0)) {
        return 0.0;
    }
    const double today_end = throughput();
    std::size_t j = i + 1;
    double delta = passed - today_.ops[i].throughput;
    while (delta != 0.0) {
        const std::size_t k = first_bend(j, delta);
        if (k == n) {
            const double t = today_end + delta;
            // Where the change takes nearly all of today's throughput away, the difference of two
            // large numbers would keep little of the small result: compute it in full.
            if (std::fabs(t) * 64.0 < std::fabs(today_end) + std::fabs(delta) ||
                !std::isfinite(t)) {
                return throughput_after_in_full(i, passed);
            }
            return t;
        }
        const double received = today_.ops[k].received + delta;
        const double out = operation_figures(ops_[k], days_, false, received).throughput;
        if (n - k - 1 <= SHORT_TAIL) {
            return throughput_after_in_full(k, out);
        }
        if (!(out > 0.0)) {
            return 0.0;
        }
        delta = out - today_.ops[k].throughput;
        j = k + 1;
    }
    return today_end;
}

double LineTransfer::with_change(std::size_t i, const OperationInput& changed) const {
    const double received = i == 0 ? 0.0 : today_.ops[i - 1].throughput;
    return throughput_after(i, passed_on(i, changed, received));
}

} // namespace zal
