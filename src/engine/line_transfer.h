#pragma once

#include "engine/line_computation.h"

#include <cstddef>
#include <span>
#include <vector>

// How a change in what one operation passes on carries to the end of the line.
//
// Around the flow it receives, an operation passes on a linear function of what it receives: one
// straight piece of its transfer function (engine/transfer_function.h, the same function the
// cumulative KPIs compose). A change of the flow therefore reaches the end of the line
// multiplied by the slopes of the operations it passes, as long as each of them stays on the
// same straight piece. A tree over the line holds, for every stretch, the product of its
// slopes and the changes its first operation may receive with all of them staying on their
// pieces: the first operation a change pushes off its piece is found in logarithmic time, is
// computed as the line computation computes it, and the search goes on behind it with the new
// change. Today's flow is never rerun for a change that dies out or carries through unbent.
//
// The product of the slopes rounds differently from the operation-by-operation run: the
// throughput it gives agrees with the line computation's within a billionth. The last 64
// operations of the line are always run one by one, so that a change there gives the
// computation's figure to the last bit.

namespace zal {

class LineTransfer {
public:
    // The line as it is, over `days` days.
    LineTransfer(std::span<const OperationInput> ops, double days);

    std::size_t size() const { return ops_.size(); }
    const OperationInput& op(std::size_t i) const { return ops_[i]; }
    const LineFigures& today() const { return today_; }
    double throughput() const { return today_.line_throughput_horizon; }
    double days() const { return days_; }

    // The line's throughput when operation i passes on `passed` pieces instead of today's, every
    // later operation as it is.
    double throughput_after(std::size_t i, double passed) const;

    // The same, each later operation computed one after the other as the line computation does.
    double throughput_after_in_full(std::size_t i, double passed) const;

    // What operation i passes on when it is replaced by `changed` and receives `received`
    // (ignored for the first operation, which is fed its own capacity).
    double passed_on(std::size_t i, const OperationInput& changed, double received) const;

    // The line's throughput with operation i replaced by `changed`.
    double with_change(std::size_t i, const OperationInput& changed) const;

private:
    struct Stretch {
        double slope = 1.0; // product of the slopes of its operations
        double low = 0.0;   // the changes its first operation may receive, low..high
        double high = 0.0;
    };

    void build(std::size_t node, std::size_t first, std::size_t last);
    // The first operation from `from` on that a change `delta` of its input pushes off its
    // piece (size() when none), with `delta` carried up to it.
    std::size_t first_bend(std::size_t from, double& delta) const;
    std::size_t descend(std::size_t node, std::size_t first, std::size_t last, std::size_t from,
                        double& delta) const;

    std::vector<OperationInput> ops_;
    double days_ = 1.0;
    LineFigures today_;
    bool summarised_ = false; // false when today's figures are not all finite
    std::vector<Stretch> leaves_;
    std::vector<Stretch> tree_;
};

} // namespace zal
