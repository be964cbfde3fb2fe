#include "engine/capacity_analysis.h"

#include "engine/json_writer.h"
#include "engine/line_transfer.h"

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

double operators_of(const OperationInput& op) {
    return std::max(0.0, op.equipment_available * op.operators_per_equipment * op.shifts_per_day);
}

namespace {

// A change counts only where both its pieces and its percent show as non-zero.
bool counts(double gain, double reference) {
    return std::fabs(gain) >= MIN_GAIN_PCS &&
           (reference <= 0.0 || std::fabs(gain / reference * 100.0) >= MIN_GAIN_PERCENT);
}

bool same_fields(const OperationInput& a, const OperationInput& b) {
    return a.equipment_available == b.equipment_available &&
           a.pieces_per_cycle == b.pieces_per_cycle && a.cycle_time_sec == b.cycle_time_sec &&
           a.availability_hours_per_day == b.availability_hours_per_day &&
           a.setups_per_day == b.setups_per_day && a.minutes_per_setup == b.minutes_per_setup &&
           a.uptime == b.uptime && a.scrap == b.scrap && a.rework == b.rework;
}

std::vector<OperationInput> read_operations(const boost::json::value& model) {
    if (!model.is_object()) {
        throw std::invalid_argument("a model record is not an object");
    }
    std::vector<OperationInput> ops;
    const auto* ops_value = model.get_object().if_contains("operations");
    if (!ops_value || ops_value->is_null()) {
        return ops;
    }
    if (!ops_value->is_array()) {
        throw std::invalid_argument("the model's operations are not a list");
    }
    ops.reserve(ops_value->get_array().size());
    for (const auto& v : ops_value->get_array()) {
        ops.push_back(read_operation(v));
    }
    return ops;
}

// Net capacity one unit of equipment gives over the horizon: the net capacity is that times
// the equipment.
double capacity_per_unit(OperationInput op, double days) {
    op.equipment_available = 1.0;
    return installed_capacity_week(op, days);
}

// The units to add so that the operation's output at full load reaches `output`, at most
// MAX_ADDED_PER_OPERATION; none where equipment does not raise that output.
long long units_for(const OperationInput& op, double days, double output) {
    if (full_load_output(op, installed_capacity_week(op, days)) >= output) {
        return 0;
    }
    const double per_unit = full_load_output(op, capacity_per_unit(op, days));
    if (!(per_unit > 0.0) || !std::isfinite(output)) {
        return 0;
    }
    const double units = std::ceil(output / per_unit - op.equipment_available);
    if (!(units < static_cast<double>(MAX_ADDED_PER_OPERATION))) {
        return MAX_ADDED_PER_OPERATION;
    }
    auto n = std::max(0LL, static_cast<long long>(units));
    // Rounding may leave the product a hair short; one more unit covers it.
    OperationInput sized = op;
    sized.equipment_available += static_cast<double>(n);
    if (full_load_output(sized, installed_capacity_week(sized, days)) < output) {
        ++n;
    }
    return n;
}

double throughput_with(std::span<const OperationInput> ops, const std::vector<long long>& added,
                       double days) {
    std::vector<OperationInput> changed(ops.begin(), ops.end());
    for (std::size_t j = 0; j < changed.size(); ++j) {
        changed[j].equipment_available += static_cast<double>(added[j]);
    }
    return compute_serial_line_totals(changed, days).line_throughput_horizon;
}

// Takes back, operation after operation in line order and again until nothing changes, as much of
// each addition as keeps the line's throughput at `floor` or above: at the end removing any one
// more unit anywhere brings it below. Larger steps first, so that a plan sized far above its need
// is trimmed in a few runs per operation.
//
// Each round follows the line from its start: what reaches an operation is worked out from the
// operations before it as they now stand, and the line behind it is the one the round began
// with, whose response to a change the transfer gives without a rerun. A trial that lands within
// a hair of the floor is computed in full, so that rounding never decides what is taken back.
void trim_plan(std::span<const OperationInput> ops, std::vector<long long>& added, double days,
               double floor) {
    std::vector<OperationInput> changed(ops.begin(), ops.end());
    for (std::size_t j = 0; j < changed.size(); ++j) {
        changed[j].equipment_available += static_cast<double>(added[j]);
    }
    for (bool again = true; again;) {
        again = false;
        const LineTransfer line(changed, days);
        double received = 0.0; // what reaches operation j with this round's changes before it
        for (std::size_t j = 0; j < added.size(); ++j) {
            long long step = 1;
            while (step * 2 <= added[j]) {
                step *= 2;
            }
            while (added[j] > 0 && step > 0) {
                if (step > added[j]) {
                    step /= 2;
                    continue;
                }
                OperationInput fewer = changed[j];
                fewer.equipment_available -= static_cast<double>(step);
                const double passed = line.passed_on(j, fewer, received);
                double t = line.throughput_after(j, passed);
                if (t != line.throughput() && std::fabs(t - floor) <= 1e-7 * std::fabs(floor)) {
                    t = line.throughput_after_in_full(j, passed);
                }
                if (t >= floor) {
                    changed[j] = fewer;
                    added[j] -= step;
                    again = true;
                } else {
                    step /= 2;
                }
            }
            received = line.passed_on(j, changed[j], received);
        }
    }
}

// Lowest output at full load on the line with the additions, first in line order.
std::optional<Bottleneck> holding_operation(std::span<const OperationInput> ops,
                                            const std::vector<long long>& added, double days) {
    std::optional<std::size_t> best;
    double lowest = 0.0;
    for (std::size_t j = 0; j < ops.size(); ++j) {
        OperationInput op = ops[j];
        op.equipment_available += static_cast<double>(added[j]);
        const double f = full_load_output(op, installed_capacity_week(op, days));
        if (!best || f < lowest) {
            best = j;
            lowest = f;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return Bottleneck{ops[*best].op_num, ops[*best].op_name};
}

} // namespace

EquipmentPlan plan_equipment(std::span<const OperationInput> ops, double days, double target) {
    days = analysis_days(days);
    const std::size_t n = ops.size();
    std::vector<long long> added(n, 0);
    EquipmentPlan plan;
    auto finish = [&](double throughput) {
        for (std::size_t j = 0; j < n; ++j) {
            if (added[j] > 0) {
                plan.additions.push_back({ops[j].op_num, ops[j].op_name, added[j]});
            }
        }
        plan.throughput = throughput;
        plan.met = n > 0 && throughput >= target;
        if (!plan.met) {
            plan.holding_operation = holding_operation(ops, added, days);
        }
        return plan;
    };
    const double today = compute_serial_line_totals(ops, days).line_throughput_horizon;
    if (n == 0 || today >= target) {
        return finish(today);
    }

    // An operation passes on at least the smaller of its output at full load and what it
    // receives less its scrap. So a line where every operation's output at full load covers the
    // target divided by the yield of every later operation meets the target.
    std::vector<double> must_pass(n);
    double after = target;
    for (std::size_t j = n; j-- > 0;) {
        must_pass[j] = after;
        after = ops[j].scrap < 1.0 ? after / (1.0 - ops[j].scrap) : HUGE_VAL;
    }
    auto size_all = [&](auto output_of) {
        std::vector<long long> units(n, 0);
        for (std::size_t j = 0; j < n; ++j) {
            units[j] = units_for(ops[j], days, output_of(j));
        }
        return units;
    };
    added = size_all([&](std::size_t j) { return must_pass[j]; });
    double reached = throughput_with(ops, added, days);
    if (reached < target) {
        // Where scrap or an operation that equipment does not raise holds the line, try what
        // equipment everywhere can do.
        added = size_all([&](std::size_t) { return 10.0 * target; });
        reached = throughput_with(ops, added, days);
    }
    plan.equipment_cannot_meet = reached < target;
    if (!plan.equipment_cannot_meet) {
        trim_plan(ops, added, days, target);
    } else if (reached > today) {
        // Short of the target, keep only what raises the line as far as that equipment does.
        trim_plan(ops, added, days, reached);
    } else {
        std::fill(added.begin(), added.end(), 0);
    }
    return finish(throughput_with(ops, added, days));
}

CapacityAnalysis analyse_capacity(const boost::json::value& model, double days,
                                  std::optional<double> demand) {
    const auto ops = read_operations(model);
    return analyse_capacity(std::span<const OperationInput>(ops), days, demand);
}

CapacityAnalysis analyse_capacity(std::span<const OperationInput> ops, double days,
                                  std::optional<double> demand) {
    CapacityAnalysis a;
    const double horizon = analysis_days(days);
    const LineTransfer line(ops, horizon);
    const LineFigures& today = line.today();
    a.days = today.days;
    a.hours_per_day = today.hours_per_day;
    a.line_throughput = today.line_throughput_horizon;
    a.operators_required = today.operators_required;
    if (today.bottleneck) {
        a.bottleneck = Bottleneck{ops[*today.bottleneck].op_num, ops[*today.bottleneck].op_name};
    }

    const double lt = a.line_throughput;
    a.operations.resize(ops.size());
    // What each operation must pass on, built from the end: scrap further down the line is not
    // room to spare.
    std::optional<double> required = lt;
    for (std::size_t j = ops.size(); j-- > 0;) {
        const auto& r = today.ops[j];
        OperationCapacity& c = a.operations[j];
        c.op_num = ops[j].op_num;
        c.op_name = ops[j].op_name;
        c.full_load_output = full_load_output(ops[j], r.installed_capacity);
        c.utilization = r.utilization;
        c.required_output = required;
        if (required && lt != 0.0) {
            c.headroom = c.full_load_output / *required - 1.0;
        }
        c.bn_flag = r.bn_flag;
        if (required) {
            required = ops[j].scrap < 1.0 ? std::optional<double>(*required / (1.0 - ops[j].scrap))
                                          : std::nullopt;
        }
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
            const OperationInput changed = apply_lever(line.op(j), lever);
            const double t = same_fields(changed, line.op(j)) ? lt : line.with_change(j, changed);
            LeverOutcome o{
                j,           lever, t, t - lt, operators_of(changed) - operators_of(line.op(j)),
                std::nullopt};
            const double staff = a.operators_required + o.operators_added;
            if (staff > 0.0) {
                o.throughput_per_operator = t / staff;
            }
            a.levers.push_back(o);
        }
    }
    for (const auto& o : a.levers) {
        if (counts(o.gain, lt)) {
            (o.gain > 0.0 ? a.improvements : a.lowering_levers).push_back(o);
        }
    }
    std::stable_sort(a.improvements.begin(), a.improvements.end(),
                     [](const LeverOutcome& x, const LeverOutcome& y) { return x.gain > y.gain; });

    if (demand) {
        set_demand(a, ops, demand);
    }
    return a;
}

void set_demand(CapacityAnalysis& a, std::span<const OperationInput> ops,
                std::optional<double> wanted) {
    const double demand = wanted.value_or(0.0);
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
    a.equipment_plan = plan_equipment(ops, a.days, target);
}

void set_demand(CapacityAnalysis& a, const boost::json::value& model,
                std::optional<double> demand) {
    const auto ops = read_operations(model);
    set_demand(a, std::span<const OperationInput>(ops), demand);
}

boost::json::object to_json(const CapacityAnalysis& a, std::size_t top) {
    boost::json::object o;
    o.emplace("line_throughput", a.line_throughput);
    o.emplace("takt_time_sec", optional_number(a.takt_time_sec));
    o.emplace("demand_met",
              a.demand_met ? boost::json::value(*a.demand_met) : boost::json::value(nullptr));
    o.emplace("gap", optional_number(a.gap));
    boost::json::array ops;
    for (const auto& c : a.operations) {
        boost::json::object r;
        r.emplace("op_num", c.op_num);
        r.emplace("op_name", c.op_name);
        r.emplace("full_load_output", c.full_load_output);
        r.emplace("utilization", c.utilization);
        r.emplace("headroom", optional_number(c.headroom));
        r.emplace("bn_flag", c.bn_flag);
        r.emplace("constraint_rank", c.constraint_rank);
        ops.emplace_back(std::move(r));
    }
    o.emplace("operations", std::move(ops));
    auto levers = [&a](const std::vector<LeverOutcome>& list, std::size_t count) {
        boost::json::array rows;
        for (std::size_t k = 0; k < list.size() && k < count; ++k) {
            const auto& m = list[k];
            const auto& c = a.operations[m.op_index];
            boost::json::object r;
            r.emplace("op_num", c.op_num);
            r.emplace("op_name", c.op_name);
            r.emplace("lever", lever_text(m.lever));
            r.emplace("throughput", m.throughput);
            r.emplace("gain", m.gain);
            r.emplace("operators_added", m.operators_added);
            r.emplace("throughput_per_operator", optional_number(m.throughput_per_operator));
            rows.emplace_back(std::move(r));
        }
        return rows;
    };
    o.emplace("improvements", levers(a.improvements, top));
    o.emplace("lowering_levers", levers(a.lowering_levers, a.lowering_levers.size()));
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
