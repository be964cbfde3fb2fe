#include "engine/transfer_function.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace zal {

// The letters are those of line_computation.h. For R up to K the flow is linear between the
// places where one of its cases turns: U reaches u (I starts), R + W reaches K (A is gone and I
// stops growing), A falls below W, R reaches K x u (Q stops growing), and R reaches K; beyond K
// every figure is fixed. The floor at 0 adds a turn where the unfloored T crosses 0.
TransferFunction TransferFunction::of(const OperationFlow& f) {
    TransferFunction t;
    of_into(f, t);
    return t;
}

void TransferFunction::of_into(const OperationFlow& f, TransferFunction& t) {
    t.xs_.clear();
    t.ys_.clear();
    const double K = f.capacity;
    const double ur = f.uptime * f.rework;
    if (!std::isfinite(K) || !std::isfinite(f.uptime) || !std::isfinite(f.scrap) ||
        !std::isfinite(f.rework) || !std::isfinite(ur)) {
        return;
    }
    std::array<double, 6> turns{
        0.0, f.uptime * K / (1.0 + ur), K / (1.0 + ur), K / (1.0 + 2.0 * ur), K * f.uptime, K};
    for (double& x : turns) {
        x = std::clamp(std::isfinite(x) ? x : 0.0, 0.0, std::max(0.0, K));
    }
    std::sort(turns.begin(), turns.end());
    const auto end = std::unique(turns.begin(), turns.end());
    double prev_x = 0.0;
    double prev_raw = 0.0;
    for (auto it = turns.begin(); it != end; ++it) {
        const double x = *it;
        const double raw = passed_on_unfloored(f, x);
        if (it != turns.begin() &&
            ((prev_raw > 0.0 && raw < 0.0) || (prev_raw < 0.0 && raw > 0.0))) {
            const double cross = prev_x + prev_raw / (prev_raw - raw) * (x - prev_x);
            t.add(std::clamp(cross, prev_x, x), 0.0);
        }
        // Past K the figures no longer depend on R: the last point takes that value, which
        // then holds exactly for every larger R.
        const bool last = std::next(it) == end && K > 0.0;
        t.add(x, last ? passed_on(f, std::nextafter(K, INFINITY)) : std::max(0.0, raw));
        prev_x = x;
        prev_raw = raw;
    }
    if (!std::all_of(t.ys_.begin(), t.ys_.end(), [](double y) { return std::isfinite(y); })) {
        t.xs_.clear();
        t.ys_.clear();
    }
}

void TransferFunction::add(double x, double y) {
    const std::size_t n = xs_.size();
    if (n > 0 && !(x > xs_.back())) {
        return;
    }
    // A flat run needs only its two ends.
    if (n >= 2 && ys_[n - 1] == y && ys_[n - 2] == y) {
        xs_[n - 1] = x;
        return;
    }
    xs_.push_back(x);
    ys_.push_back(y);
}

double TransferFunction::operator()(double x) const {
    if (!(x > xs_.front())) {
        return ys_.front();
    }
    if (!(x < xs_.back())) {
        return ys_.back();
    }
    const auto j =
        static_cast<std::size_t>(std::upper_bound(xs_.begin(), xs_.end(), x) - xs_.begin()) - 1;
    const double dy = ys_[j + 1] - ys_[j];
    if (dy == 0.0) {
        return ys_[j];
    }
    return ys_[j] + (x - xs_[j]) / (xs_[j + 1] - xs_[j]) * dy;
}

TransferFunction TransferFunction::then(const TransferFunction& next) const {
    TransferFunction out;
    then_into(next, out);
    return out;
}

void TransferFunction::then_into(const TransferFunction& next, TransferFunction& out) const {
    out.xs_.clear();
    out.ys_.clear();
    if (empty() || next.empty()) {
        return;
    }
    const auto& zs = next.xs_;
    for (std::size_t j = 0; j + 1 < xs_.size(); ++j) {
        out.add(xs_[j], next(ys_[j]));
        const double y0 = ys_[j];
        const double y1 = ys_[j + 1];
        if (y0 == y1) {
            continue;
        }
        // Where this stretch carries the input across one of next's points.
        const double lo = std::min(y0, y1);
        const double hi = std::max(y0, y1);
        const auto first =
            static_cast<std::size_t>(std::upper_bound(zs.begin(), zs.end(), lo) - zs.begin());
        const auto stop =
            static_cast<std::size_t>(std::lower_bound(zs.begin(), zs.end(), hi) - zs.begin());
        const double dx = xs_[j + 1] - xs_[j];
        auto at = [&](std::size_t k) {
            const double x = xs_[j] + (zs[k] - y0) / (y1 - y0) * dx;
            out.add(std::clamp(x, xs_[j], xs_[j + 1]), next.ys_[k]);
        };
        if (y1 > y0) {
            for (std::size_t k = first; k < stop; ++k) {
                at(k);
            }
        } else {
            for (std::size_t k = stop; k > first; --k) {
                at(k - 1);
            }
        }
    }
    out.add(xs_.back(), next(ys_.back()));
    if (out.xs_.empty()) {
        out.add(0.0, next(ys_.front()));
    }
}

} // namespace zal
