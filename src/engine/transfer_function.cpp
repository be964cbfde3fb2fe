#include "engine/transfer_function.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace zal {

namespace {

// The letters are those of line_computation.h. For R up to K the flow is linear between the
// places where one of its cases turns: U reaches u (I starts), R + W reaches K (A is gone and I
// stops growing), A falls below W, R reaches K x u (Q stops growing), and R reaches K; beyond K
// every figure is fixed. The floor at 0 adds a turn where the unfloored T crosses 0.
struct Turns {
    std::array<double, 6> x{};
    std::size_t count = 0;
};

// The turns as they come, clamped to 0..K; none when a figure is not finite.
Turns unsorted_turns_of(const OperationFlow& f) {
    Turns t;
    const double K = f.capacity;
    const double ur = f.uptime * f.rework;
    if (!std::isfinite(K) || !std::isfinite(f.uptime) || !std::isfinite(f.scrap) ||
        !std::isfinite(f.rework) || !std::isfinite(ur)) {
        return t;
    }
    t.x = {0.0, f.uptime * K / (1.0 + ur), K / (1.0 + ur), K / (1.0 + 2.0 * ur), K * f.uptime, K};
    for (double& x : t.x) {
        x = std::clamp(std::isfinite(x) ? x : 0.0, 0.0, std::max(0.0, K));
    }
    t.count = t.x.size();
    return t;
}

// The turns in rising order, each once; none when a figure is not finite.
Turns turns_of(const OperationFlow& f) {
    Turns t = unsorted_turns_of(f);
    if (t.count == 0) {
        return t;
    }
    std::sort(t.x.begin(), t.x.end());
    t.count = static_cast<std::size_t>(std::unique(t.x.begin(), t.x.end()) - t.x.begin());
    return t;
}

// Where the unfloored T crosses 0 between two turns, when it does.
std::optional<double> zero_between(double x0, double raw0, double x1, double raw1) {
    if ((raw0 > 0.0 && raw1 < 0.0) || (raw0 < 0.0 && raw1 > 0.0)) {
        return std::clamp(x0 + raw0 / (raw0 - raw1) * (x1 - x0), x0, x1);
    }
    return std::nullopt;
}

constexpr double NO_END = std::numeric_limits<double>::infinity();

} // namespace

std::optional<StraightPiece> TransferFunction::piece_of(const OperationFlow& f, double received) {
    const Turns turns = unsorted_turns_of(f);
    if (turns.count == 0) {
        return std::nullopt;
    }
    const double R = std::max(0.0, received);
    // The turns on either side of R: the last at or below it (0 is always one) and the first
    // above it. Past the last one nothing depends on R any more.
    double below = 0.0;
    double above = NO_END;
    for (std::size_t k = 0; k < turns.count; ++k) {
        const double x = turns.x[k];
        if (x <= R) {
            below = std::max(below, x);
        } else {
            above = std::min(above, x);
        }
    }
    if (above == NO_END) {
        return StraightPiece{0.0, below, NO_END};
    }
    double x0 = below;
    double x1 = above;
    const double raw0 = passed_on_unfloored(f, x0);
    const double raw1 = passed_on_unfloored(f, x1);
    double y0 = std::max(0.0, raw0);
    double y1 = std::max(0.0, raw1);
    if (const auto cross = zero_between(x0, raw0, x1, raw1)) {
        if (R < *cross) {
            x1 = *cross;
            y1 = 0.0;
        } else {
            x0 = *cross;
            y0 = 0.0;
        }
    }
    if (!std::isfinite(y0) || !std::isfinite(y1)) {
        return std::nullopt;
    }
    const double slope = y1 == y0 || !(x1 > x0) ? 0.0 : (y1 - y0) / (x1 - x0);
    return StraightPiece{slope, x0, x1};
}

TransferFunction TransferFunction::of(const OperationFlow& f) {
    TransferFunction t;
    of_into(f, t);
    return t;
}

void TransferFunction::of_into(const OperationFlow& f, TransferFunction& t) {
    t.xs_.clear();
    t.ys_.clear();
    const double K = f.capacity;
    const Turns turns = turns_of(f);
    if (turns.count == 0) {
        return;
    }
    const auto* const begin = turns.x.begin();
    const auto* const end = begin + turns.count;
    double prev_x = 0.0;
    double prev_raw = 0.0;
    for (const auto* it = begin; it != end; ++it) {
        const double x = *it;
        const double raw = passed_on_unfloored(f, x);
        if (it != begin) {
            if (const auto cross = zero_between(prev_x, prev_raw, x, raw)) {
                t.add(*cross, 0.0);
            }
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
