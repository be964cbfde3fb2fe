#include "engine/line_computation.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

// The letters are those of line_computation.h: D, S, K, R, W, U, A, I, Q, T per operation,
// u, sigma and rho its uptime, scrap and rework fractions.

namespace zal {

double round_half_even(double x, int ndigits) {
    if (!std::isfinite(x)) {
        return x;
    }
    static constexpr double POWERS[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1e6};
    const double scale = ndigits >= 0 && ndigits <= 6 ? POWERS[ndigits] : std::pow(10.0, ndigits);
    const double y = x * scale;
    const double r = std::nearbyint(y);
    // Away from a half the scaled product decides; near one, let the exact decimal
    // expansion of x decide, as printf does with round-half-even on the binary value.
    if (std::fabs(std::fabs(y - std::trunc(y)) - 0.5) > 1e-6 && std::fabs(y) < 1e15) {
        return r / scale;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", ndigits, x);
    return std::strtod(buf, nullptr);
}

double installed_capacity_pday(const OperationInput& op) {
    return operation_capacity(op, 1.0).per_day;
}

double setup_loss_week(const OperationInput& op, double days) {
    return operation_capacity(op, normalize_days(days)).setup_loss;
}

double installed_capacity_week(const OperationInput& op, double days) {
    days = normalize_days(days);
    return net_capacity(operation_capacity(op, days), days);
}

double installed_capacity_pday(const boost::json::value& op) {
    return installed_capacity_pday(read_operation(op));
}
double setup_loss_week(const boost::json::value& op, double days) {
    return setup_loss_week(read_operation(op), days);
}
double installed_capacity_week(const boost::json::value& op, double days) {
    return installed_capacity_week(read_operation(op), days);
}

namespace {

// Most frequent of the rounded availabilities; ties go to the smallest value.
class HoursMode {
public:
    void add(double h) {
        if (h == last_input_) {
            ++counts_[last_slot_].second;
            return;
        }
        // Lines often alternate between two values.
        if (h == prev_input_) {
            std::swap(last_input_, prev_input_);
            std::swap(last_slot_, prev_slot_);
            ++counts_[last_slot_].second;
            return;
        }
        prev_input_ = last_input_;
        prev_slot_ = last_slot_;
        const double r = round_half_even(h, 2);
        last_input_ = h;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            if (counts_[i].first == r) {
                ++counts_[i].second;
                last_slot_ = i;
                return;
            }
        }
        counts_.emplace_back(r, 1);
        last_slot_ = counts_.size() - 1;
    }
    double result() const {
        if (counts_.empty()) {
            return 8.0;
        }
        auto best = counts_.front();
        for (const auto& c : counts_) {
            if (c.second > best.second || (c.second == best.second && c.first < best.first)) {
                best = c;
            }
        }
        return best.first;
    }

private:
    std::vector<std::pair<double, long long>> counts_;
    double last_input_ = std::nan("");
    std::size_t last_slot_ = 0;
    double prev_input_ = std::nan("");
    std::size_t prev_slot_ = 0;
};

} // namespace
namespace {

// The one pass over the line: the flow does not depend on the scheduled hours, so they and the
// operator count are gathered on the way. `next(idx)` yields the operation at idx and
// `row(idx, op, figures)` receives its figures.
template <typename Next, typename Row>
LineTotals run_line(std::size_t count, double days_in, Next next, Row row) {
    LineTotals t;
    const double days = normalize_days(days_in);
    t.days = days;
    if (count == 0) {
        return t;
    }

    HoursMode mode;
    double operators = 0.0;
    double prev = 0.0;
    for (std::size_t idx = 0; idx < count; ++idx) {
        auto&& op = next(idx);
        if (op.availability_hours_per_day > 0.0) {
            mode.add(op.availability_hours_per_day);
        }
        operators +=
            std::max(0.0, op.equipment_available * op.operators_per_equipment * op.shifts_per_day);
        const OperationFigures f = operation_figures(op, days, idx == 0, prev);
        row(idx, op, f);
        prev = f.throughput;
    }

    t.hours_per_day = std::max(0.0001, mode.result());
    t.operators_required = operators;
    t.line_throughput_horizon = prev; // the last operation's throughput
    t.line_throughput_phour = t.line_throughput_horizon / (t.hours_per_day * days);
    return t;
}

// The pass into a LineResult: with rows, each carries its operation's number and the name
// `take_name` hands over, and the last flagged row is the bottleneck; without, only the line
// totals are produced.
template <bool WithRows, typename Next, typename TakeName>
void compute_line_into(LineResult& res, std::size_t count, double days_in, Next next,
                       TakeName take_name) {
    res.bottleneck.reset();
    res.op_rows.clear(); // keeps its room for the next run
    if constexpr (WithRows) {
        res.op_rows.reserve(count);
    }
    std::size_t last_flagged = count;
    static_cast<LineTotals&>(res) =
        run_line(count, days_in, next, [&](std::size_t idx, auto&& op, const OperationFigures& f) {
            if constexpr (WithRows) {
            // Built in place: one copy of the name. A compiler that cannot construct an
            // aggregate from parentheses moves a spelled-out row in.
#if defined(__cpp_aggregate_paren_init)
                res.op_rows.emplace_back(f, op.op_num, take_name(op));
#else
                res.op_rows.push_back(OperationResult{f, op.op_num, take_name(op)});
#endif
                if (f.bn_flag) {
                    last_flagged = idx;
                }
            }
        });
    if (last_flagged < count) {
        const auto& row = res.op_rows[last_flagged];
        res.bottleneck = Bottleneck{row.op_num, row.op_name};
    }
}

template <bool WithRows, typename Next, typename TakeName>
LineResult compute_line(std::size_t count, double days, Next next, TakeName take_name) {
    LineResult res;
    compute_line_into<WithRows>(res, count, days, next, take_name);
    return res;
}

} // namespace

void compute_serial_line(std::span<const OperationInput> ops, double days, LineResult& into) {
    compute_line_into<true>(
        into, ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [](const OperationInput& op) -> const std::string& { return op.op_name; });
}

LineResult compute_serial_line(std::span<const OperationInput> ops, double days) {
    return compute_line<true>(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [](const OperationInput& op) { return op.op_name; });
}

void compute_serial_line_figures(std::span<const OperationInput> ops, double days,
                                 LineFigures& into) {
    // Same length again: nothing is allocated or cleared.
    into.ops.resize(ops.size());
    OperationFigures* out = into.ops.data();
    std::size_t last_flagged = ops.size();
    static_cast<LineTotals&>(into) = run_line(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [out, &last_flagged](std::size_t idx, const OperationInput&, const OperationFigures& f) {
            out[idx] = f;
            if (f.bn_flag) {
                last_flagged = idx;
            }
        });
    into.bottleneck.reset();
    if (last_flagged < ops.size()) {
        into.bottleneck = last_flagged;
    }
}

LineResult compute_serial_line_totals(std::span<const OperationInput> ops, double days) {
    return compute_line<false>(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [](const OperationInput&) { return std::string(); });
}

LineResult compute_serial_line(const boost::json::value& model, double days) {
    if (!model.is_object()) {
        throw std::invalid_argument("a model record is not an object");
    }
    const auto* ops_value = model.get_object().if_contains("operations");
    if (!ops_value || ops_value->is_null()) {
        return compute_line<true>(
            0, days, [](std::size_t) { return OperationInput{}; },
            [](OperationInput& op) { return std::move(op.op_name); });
    }
    if (!ops_value->is_array()) {
        throw std::invalid_argument("the model's operations are not a list");
    }
    const auto& arr = ops_value->get_array();
    OperationInput current;
    return compute_line<true>(
        arr.size(), days,
        [&arr, &current](std::size_t i) -> OperationInput& {
            read_operation_into(arr[i], current);
            return current;
        },
        [](OperationInput& op) { return std::move(op.op_name); });
}

bool operations_in_num_order(const boost::json::value& model) {
    return !model.is_object() || operations_in_num_order(model.get_object());
}

bool operations_in_num_order(const boost::json::object& model) {
    const auto* ops = model.if_contains("operations");
    if (!ops || !ops->is_array()) {
        return true;
    }
    std::optional<long long> previous;
    for (const auto& rec : ops->get_array()) {
        // What the MODEL tab leaves out has no place in its order: a record that is not an
        // object, and one whose number reads 0 with a blank name.
        if (!rec.is_object()) {
            continue;
        }
        const OperationInput op = read_operation(rec);
        if (op.op_num == 0 && op.op_name.empty()) {
            continue;
        }
        if (previous && op.op_num < *previous) {
            return false;
        }
        previous = op.op_num;
    }
    return true;
}

namespace {

template <typename Row> bool row_finite(const Row& o) {
    for (const double x :
         {o.installed_capacity, o.setup_loss, o.inefficiency_loss, o.scrap, o.rework,
          o.availcapacity, o.throughput, o.received, o.utilization, o.uptime}) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

bool totals_finite(const LineTotals& r) {
    for (const double x : {r.hours_per_day, r.days, r.operators_required, r.line_throughput_horizon,
                           r.line_throughput_phour}) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool all_finite(const LineFigures& r) {
    return totals_finite(r) &&
           std::all_of(r.ops.begin(), r.ops.end(), [](const auto& o) { return row_finite(o); });
}

bool all_finite(const LineResult& r) {
    return totals_finite(r) && std::all_of(r.op_rows.begin(), r.op_rows.end(),
                                           [](const auto& o) { return row_finite(o); });
}

} // namespace zal
