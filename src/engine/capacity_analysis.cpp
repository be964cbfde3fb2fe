#include "engine/capacity_analysis.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zal {

std::string_view lever_text(Lever lever) {
    switch (lever) {
    case Lever::equipment:
        return "+1 equipment";
    case Lever::cycle_time:
        return "cycle time -10 %";
    case Lever::uptime:
        return "uptime +5 points";
    case Lever::scrap:
        return "scrap halved";
    case Lever::rework:
        return "rework halved";
    case Lever::setup_time:
        return "setup time halved";
    }
    return {};
}

OperationInput apply_lever(OperationInput op, Lever lever) {
    switch (lever) {
    case Lever::equipment:
        op.equipment_available += 1.0;
        break;
    case Lever::cycle_time:
        op.cycle_time_sec *= 0.9;
        break;
    case Lever::uptime:
        op.uptime = std::min(1.0, op.uptime + 0.05);
        break;
    case Lever::scrap:
        op.scrap /= 2.0;
        break;
    case Lever::rework:
        op.rework /= 2.0;
        break;
    case Lever::setup_time:
        op.minutes_per_setup /= 2.0;
        break;
    }
    return op;
}

double analysis_days(double days) {
    return std::isfinite(days) && days > 0.0 ? days : 1.0;
}

double full_load_output(const OperationInput& op, double net_capacity) {
    return std::max(0.0, net_capacity * op.uptime * (1.0 - op.rework - op.scrap));
}

namespace {

// Two throughputs closer than this share of the reference count as equal.
constexpr double RELATIVE_TOLERANCE = 1e-9;

bool raises(double value, double reference) {
    return value - reference > RELATIVE_TOLERANCE * std::fabs(reference);
}

bool lowers(double value, double reference) {
    return reference - value > RELATIVE_TOLERANCE * std::fabs(reference);
}

bool same_fields(const OperationInput& a, const OperationInput& b) {
    return a.equipment_available == b.equipment_available &&
           a.pieces_per_cycle == b.pieces_per_cycle && a.cycle_time_sec == b.cycle_time_sec &&
           a.availability_hours_per_day == b.availability_hours_per_day &&
           a.setups_per_day == b.setups_per_day && a.minutes_per_setup == b.minutes_per_setup &&
           a.uptime == b.uptime && a.scrap == b.scrap && a.rework == b.rework;
}

// Re-runs the line with one operation changed, reusing what the change cannot alter: the flow
// before the operation, and everything after a point where the changed flow meets today's flow
// again (an operation fed beyond its capacity passes on the same whatever it receives).
//
// The computation feeds a line's first operation at its own capacity; a later stretch of the line
// is run on its own behind a feeding operation whose capacity is exactly the flow that reaches
// it (one-hour pieces, one hour a day, no losses). When no such feeder hits the flow exactly,
// the whole changed line is run instead.
class LineRerun {
public:
    LineRerun(std::vector<OperationInput> ops, double days) : days_(days) {
        buf_.resize(ops.size() + 1);
        for (std::size_t j = 0; j < ops.size(); ++j) {
            buf_[j + 1] = std::move(ops[j]);
            buf_[j + 1].op_name.clear(); // names play no part in the flow; keep copies cheap
        }
        rebase();
    }

    std::size_t size() const { return buf_.size() - 1; }
    const OperationInput& op(std::size_t i) const { return buf_[i + 1]; }
    const LineResult& today() const { return today_; }
    double throughput() const { return today_.line_throughput_horizon; }

    // The line's throughput with operation i replaced by `changed`.
    double with_change(std::size_t i, const OperationInput& changed) {
        if (same_fields(changed, op(i))) {
            return throughput();
        }
        const std::size_t n = size();
        std::size_t start = i;
        double prev = i == 0 ? 0.0 : today_.op_rows[i - 1].throughput;
        for (;;) {
            // A change often leaves the operation's own output as it was (one with spare
            // capacity passes on what it receives less scrap): look right after it first.
            const auto next = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), start);
            const std::size_t end = start == i ? i : next == checkpoints_.end() ? n - 1 : *next;
            const auto t = run_stretch(start, end, prev, i, changed);
            if (!t) {
                return run_whole(i, changed);
            }
            if (end == n - 1) {
                return *t;
            }
            if (*t == today_.op_rows[end].throughput) {
                return throughput();
            }
            prev = *t;
            start = end + 1;
        }
    }

    void apply(std::size_t i, const OperationInput& changed) {
        buf_[i + 1] = changed;
        buf_[i + 1].op_name.clear();
        rebase();
    }

private:
    std::span<const OperationInput> line() const {
        return std::span<const OperationInput>(buf_).subspan(1);
    }

    void rebase() {
        today_ = compute_serial_line(line(), days_);
        checkpoints_.clear();
        for (std::size_t j = 0; j < today_.op_rows.size(); ++j) {
            const auto& r = today_.op_rows[j];
            // Beyond its capacity an operation's output no longer depends on what it receives,
            // and nothing passes an operation that passes nothing on.
            if (r.received > r.installed_capacity || r.throughput == 0.0) {
                checkpoints_.push_back(j);
            }
        }
    }

    // A feeding operation that passes on exactly `flow`, or none.
    std::optional<OperationInput> feeder(double flow) const {
        if (!std::isfinite(flow) || flow < 0.0) {
            return std::nullopt;
        }
        OperationInput f;
        f.cycle_time_sec = 3600.0;
        f.pieces_per_cycle = 1.0;
        f.availability_hours_per_day = 1.0;
        f.setups_per_day = 0.0;
        f.minutes_per_setup = 0.0;
        f.uptime = 1.0;
        f.scrap = 0.0;
        f.rework = 0.0;
        const double d = normalize_days(days_);
        double x = flow / d;
        // The nearest quotient does not always multiply back exactly; its neighbours may.
        const double tries[] = {x, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL),
                                std::nextafter(std::nextafter(x, 0.0), 0.0),
                                std::nextafter(std::nextafter(x, HUGE_VAL), HUGE_VAL)};
        for (double e : tries) {
            if (e * d != flow) {
                continue;
            }
            f.equipment_available = e;
            // Checked on the computation itself, which alone decides what the feeder passes on.
            const double passed =
                compute_serial_line_totals(std::span<const OperationInput>(&f, 1), days_)
                    .line_throughput_horizon;
            if (passed == flow) {
                return f;
            }
        }
        return std::nullopt;
    }

    // Throughput at the end of operations start..end, fed `prev` (start > 0), with operation i
    // replaced by `changed` when it is among them; none when no exact feeder exists.
    std::optional<double> run_stretch(std::size_t start, std::size_t end, double prev,
                                      std::size_t i, const OperationInput& changed) {
        const bool holdsChange = start <= i && i <= end;
        std::optional<OperationInput> savedChanged;
        if (holdsChange) {
            savedChanged = std::move(buf_[i + 1]);
            buf_[i + 1] = changed;
        }
        std::optional<double> out;
        if (start == 0) {
            out = compute_serial_line_totals(line().subspan(0, end + 1), days_)
                      .line_throughput_horizon;
        } else if (auto f = feeder(prev)) {
            // The feeder takes the slot of the operation before the stretch for this one run.
            OperationInput before = std::move(buf_[start]);
            buf_[start] = std::move(*f);
            out = compute_serial_line_totals(
                      std::span<const OperationInput>(buf_).subspan(start, end - start + 2), days_)
                      .line_throughput_horizon;
            buf_[start] = std::move(before);
        }
        if (savedChanged) {
            buf_[i + 1] = std::move(*savedChanged);
        }
        return out;
    }

    double run_whole(std::size_t i, const OperationInput& changed) {
        OperationInput saved = std::move(buf_[i + 1]);
        buf_[i + 1] = changed;
        const double t = compute_serial_line_totals(line(), days_).line_throughput_horizon;
        buf_[i + 1] = std::move(saved);
        return t;
    }

    double days_;
    std::vector<OperationInput> buf_; // buf_[j + 1] is operation j; buf_[0] is room for a feeder
    LineResult today_;
    std::vector<std::size_t> checkpoints_;
};

std::vector<OperationInput> read_operations(const boost::json::value& model) {
    if (!model.is_object()) {
        throw std::invalid_argument("a model record is not an object");
    }
    std::vector<OperationInput> ops;
    const auto* opsValue = model.get_object().if_contains("operations");
    if (!opsValue || opsValue->is_null()) {
        return ops;
    }
    if (!opsValue->is_array()) {
        throw std::invalid_argument("the model's operations are not a list");
    }
    ops.reserve(opsValue->get_array().size());
    for (const auto& v : opsValue->get_array()) {
        ops.push_back(read_operation(v));
    }
    return ops;
}

// Lowest output at full load, first in line order.
std::optional<Bottleneck> holding_operation(const LineRerun& line,
                                            const std::vector<std::string>& names) {
    const auto& rows = line.today().op_rows;
    std::optional<std::size_t> best;
    double lowest = 0.0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const double f = full_load_output(line.op(j), rows[j].installed_capacity);
        if (!best || f < lowest) {
            best = j;
            lowest = f;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return Bottleneck{rows[*best].op_num, names[*best]};
}

EquipmentPlan plan_equipment(LineRerun line, const std::vector<std::string>& names, double target) {
    EquipmentPlan plan;
    std::vector<int> added(line.size(), 0);
    for (int step = 0; step < MAX_PLAN_STEPS && line.throughput() < target; ++step) {
        std::optional<std::size_t> best;
        double bestThroughput = 0.0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double t = line.with_change(i, apply_lever(line.op(i), Lever::equipment));
            if (!best || raises(t, bestThroughput)) {
                best = i;
                bestThroughput = t;
            }
        }
        if (!best || !raises(bestThroughput, line.throughput())) {
            plan.equipment_cannot_meet = true;
            break;
        }
        line.apply(*best, apply_lever(line.op(*best), Lever::equipment));
        ++added[*best];
    }
    const auto& rows = line.today().op_rows;
    for (std::size_t j = 0; j < added.size(); ++j) {
        if (added[j] > 0) {
            plan.additions.push_back({rows[j].op_num, names[j], added[j]});
        }
    }
    plan.throughput = line.throughput();
    plan.met = plan.throughput >= target;
    if (plan.met) {
        plan.equipment_cannot_meet = false;
    } else {
        plan.holding_operation = holding_operation(line, names);
    }
    return plan;
}

void set_demand(CapacityAnalysis& a, LineRerun line, const std::vector<std::string>& names,
                double demand);

} // namespace

CapacityAnalysis analyse_capacity(const boost::json::value& model, double days,
                                  std::optional<double> demand) {
    const auto ops = read_operations(model);
    return analyse_capacity(std::span<const OperationInput>(ops), days, demand);
}

CapacityAnalysis analyse_capacity(std::span<const OperationInput> ops, double days,
                                  std::optional<double> demand) {
    CapacityAnalysis a;
    const double horizon = analysis_days(days);
    std::vector<std::string> names;
    names.reserve(ops.size());
    for (const auto& op : ops) {
        names.push_back(op.op_name);
    }
    LineRerun line(std::vector<OperationInput>(ops.begin(), ops.end()), horizon);
    const LineResult& today = line.today();
    a.days = today.days;
    a.hours_per_day = today.hours_per_day;
    a.line_throughput = today.line_throughput_horizon;
    a.bottleneck = today.bottleneck;
    if (a.bottleneck) {
        // The computation names the last flagged operation; the rerun line keeps no names.
        for (std::size_t j = today.op_rows.size(); j-- > 0;) {
            if (today.op_rows[j].bn_flag == 1) {
                a.bottleneck->op_name = names[j];
                break;
            }
        }
    }

    const double lt = a.line_throughput;
    a.operations.reserve(ops.size());
    for (std::size_t j = 0; j < ops.size(); ++j) {
        const auto& r = today.op_rows[j];
        OperationCapacity c;
        c.op_num = r.op_num;
        c.op_name = names[j];
        c.full_load_output = full_load_output(ops[j], r.installed_capacity);
        c.utilization = r.utilization;
        if (lt != 0.0) {
            c.headroom = c.full_load_output / lt - 1.0;
        }
        c.bn_flag = r.bn_flag;
        a.operations.push_back(std::move(c));
    }
    a.constraint_order.resize(ops.size());
    for (std::size_t j = 0; j < ops.size(); ++j) {
        a.constraint_order[j] = j;
    }
    std::stable_sort(a.constraint_order.begin(), a.constraint_order.end(),
                     [&](std::size_t x, std::size_t y) {
                         const auto& hx = a.operations[x].headroom;
                         const auto& hy = a.operations[y].headroom;
                         if (hx && hy) {
                             return *hx < *hy;
                         }
                         return hx.has_value() && !hy.has_value();
                     });
    for (std::size_t k = 0; k < a.constraint_order.size(); ++k) {
        a.operations[a.constraint_order[k]].constraint_rank = static_cast<int>(k + 1);
    }

    a.levers.reserve(ops.size() * LEVERS.size());
    for (std::size_t j = 0; j < ops.size(); ++j) {
        for (Lever lever : LEVERS) {
            const double t = line.with_change(j, apply_lever(line.op(j), lever));
            a.levers.push_back({j, lever, t, t - lt});
        }
    }
    for (const auto& o : a.levers) {
        if (raises(o.throughput, lt)) {
            a.improvements.push_back(o);
        } else if (lowers(o.throughput, lt)) {
            a.lowering_levers.push_back(o);
        }
    }
    std::stable_sort(a.improvements.begin(), a.improvements.end(),
                     [](const LeverOutcome& x, const LeverOutcome& y) { return x.gain > y.gain; });

    if (demand) {
        set_demand(a, std::move(line), names, *demand);
    }
    return a;
}

namespace {

void set_demand(CapacityAnalysis& a, LineRerun line, const std::vector<std::string>& names,
                double demand) {
    a.demand.reset();
    a.takt_time_sec.reset();
    a.demand_met.reset();
    a.gap.reset();
    a.equipment_plan.reset();
    if (!std::isfinite(demand) || !(demand > 0.0)) {
        return;
    }
    const double lt = a.line_throughput;
    a.demand = demand;
    const double target = demand * a.days;
    if (a.hours_per_day > 0.0) {
        a.takt_time_sec = a.hours_per_day * 3600.0 / demand;
    }
    a.demand_met = lt >= target;
    a.gap = std::max(0.0, target - lt);
    a.equipment_plan = plan_equipment(std::move(line), names, target);
}

} // namespace

void set_demand(CapacityAnalysis& a, std::span<const OperationInput> ops,
                std::optional<double> demand) {
    std::vector<std::string> names;
    names.reserve(ops.size());
    for (const auto& op : ops) {
        names.push_back(op.op_name);
    }
    set_demand(a, LineRerun(std::vector<OperationInput>(ops.begin(), ops.end()), a.days), names,
               demand.value_or(0.0));
}

void set_demand(CapacityAnalysis& a, const boost::json::value& model,
                std::optional<double> demand) {
    const auto ops = read_operations(model);
    set_demand(a, std::span<const OperationInput>(ops), demand);
}

namespace {

boost::json::value number_or_null(const std::optional<double>& v) {
    return v ? boost::json::value(*v) : boost::json::value(nullptr);
}

} // namespace

boost::json::object to_json(const CapacityAnalysis& a, std::size_t top) {
    boost::json::object o;
    o.emplace("line_throughput", a.line_throughput);
    o.emplace("takt_time_sec", number_or_null(a.takt_time_sec));
    o.emplace("demand_met",
              a.demand_met ? boost::json::value(*a.demand_met) : boost::json::value(nullptr));
    o.emplace("gap", number_or_null(a.gap));
    boost::json::array ops;
    for (const auto& c : a.operations) {
        boost::json::object r;
        r.emplace("op_num", c.op_num);
        r.emplace("op_name", c.op_name);
        r.emplace("full_load_output", c.full_load_output);
        r.emplace("utilization", c.utilization);
        r.emplace("headroom", number_or_null(c.headroom));
        r.emplace("bn_flag", c.bn_flag);
        r.emplace("constraint_rank", c.constraint_rank);
        ops.emplace_back(std::move(r));
    }
    o.emplace("operations", std::move(ops));
    boost::json::array imps;
    for (std::size_t k = 0; k < a.improvements.size() && k < top; ++k) {
        const auto& m = a.improvements[k];
        const auto& c = a.operations[m.op_index];
        boost::json::object r;
        r.emplace("op_num", c.op_num);
        r.emplace("op_name", c.op_name);
        r.emplace("lever", lever_text(m.lever));
        r.emplace("throughput", m.throughput);
        r.emplace("gain", m.gain);
        imps.emplace_back(std::move(r));
    }
    o.emplace("improvements", std::move(imps));
    if (a.equipment_plan) {
        const auto& p = *a.equipment_plan;
        boost::json::object plan;
        boost::json::array adds;
        for (const auto& x : p.additions) {
            adds.emplace_back(boost::json::object{
                {"op_num", x.op_num}, {"op_name", x.op_name}, {"added", x.added}});
        }
        plan.emplace("additions", std::move(adds));
        plan.emplace("throughput", p.throughput);
        plan.emplace("met", p.met);
        if (p.holding_operation) {
            boost::json::array h;
            h.emplace_back(p.holding_operation->op_num);
            h.emplace_back(p.holding_operation->op_name);
            plan.emplace("holding_operation", std::move(h));
        } else {
            plan.emplace("holding_operation", nullptr);
        }
        o.emplace("equipment_plan", std::move(plan));
    } else {
        o.emplace("equipment_plan", nullptr);
    }
    return o;
}

} // namespace zal
