#include "reports/phase/phase_plan.h"

#include "engine/line_computation.h"
#include "engine/workbook.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace zal::phase {

namespace {

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

Kpis kpis_from_line(const LineResult& r) {
    Kpis k;
    k.hours_per_day = finite_or_zero(r.hours_per_day);
    k.pcs_per_day = finite_or_zero(r.line_throughput_horizon);
    k.operators_required = finite_or_zero(r.operators_required);
    k.pcs_per_hour = k.hours_per_day > 0.0 ? k.pcs_per_day / k.hours_per_day : 0.0;
    const double labour = std::max(0.0, k.operators_required) * std::max(0.0, k.hours_per_day);
    k.productivity = labour > 0.0 ? k.pcs_per_day / labour : 0.0;
    return k;
}

namespace {

// Stores the change into one operation record.
void apply_to_operation(boost::json::object& op, const DeltaChange& change) {
    if (change.field.empty() || change.field == FIELD_ADDED || change.field == FIELD_REMOVED) {
        return;
    }
    const std::string key = _canonical_field(op, change.field).value_or(change.field);
    put_ordered(op, key, change.after);
}

// Index into `list` of the first record whose number is `num`.
std::optional<std::size_t> find_operation(const boost::json::array& list, long long num) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_object() && _get_op_num(list[i].get_object()) == num) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

Kpis _compute_kpis(const boost::json::value& model, double days) {
    try {
        return kpis_from_line(compute_serial_line(model, days));
    } catch (const std::invalid_argument&) {
        return {};
    }
}

void _apply_change(boost::json::value& model, const DeltaChange& change) {
    auto* list = operations_list(model);
    if (!list) {
        return;
    }
    const auto idx = find_operation(*list, change.op_num);
    if (!idx) {
        return;
    }
    if (change.field == FIELD_REMOVED) {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(*idx));
        return;
    }
    apply_to_operation((*list)[*idx].get_object(), change);
}

void store_kpis(DeltaChange& c, const Kpis& k) {
    c.throughput_hr = k.pcs_per_day;
    c.pcs_per_day = k.pcs_per_day;
    c.pcs_per_hour = k.pcs_per_hour;
    c.hours_per_day = k.hours_per_day;
    c.operators_req = k.operators_required;
    c.productivity = k.productivity;
}

void clear_kpis(DeltaChange& c) {
    c.throughput_hr.reset();
    c.pcs_per_day.reset();
    c.pcs_per_hour.reset();
    c.hours_per_day.reset();
    c.operators_req.reset();
    c.productivity.reset();
}

namespace {

// The working model of one recomputation, kept as the computation's own inputs so that a step
// costs one line computation: an operation is copied from the snapshot and read again only
// when a change touches it. Applying a change to a record and reading it back with the
// engine's reader gives exactly what a full re-read of the edited model would.
class WorkingLine {
public:
    explicit WorkingLine(const boost::json::array& ops) {
        const std::size_t n = ops.size();
        records_.reserve(n);
        owned_.resize(n);
        nums_.reserve(n);
        inputs_.reserve(n);
        for (const auto& op : ops) {
            records_.push_back(&op);
            nums_.push_back(_get_op_num(op.get_object()));
            inputs_.push_back(read_operation(op));
        }
    }

    void apply(const DeltaChange& change) {
        std::size_t i = 0;
        while (i < nums_.size() && nums_[i] != change.op_num) {
            ++i;
        }
        if (i == nums_.size()) {
            return;
        }
        if (change.field == FIELD_REMOVED) {
            const auto at = static_cast<std::ptrdiff_t>(i);
            records_.erase(records_.begin() + at);
            owned_.erase(owned_.begin() + at);
            nums_.erase(nums_.begin() + at);
            inputs_.erase(inputs_.begin() + at);
            return;
        }
        if (change.field.empty() || change.field == FIELD_ADDED) {
            return;
        }
        if (!owned_[i]) {
            owned_[i] = std::make_unique<boost::json::value>(*records_[i]);
            records_[i] = owned_[i].get();
        }
        apply_to_operation(owned_[i]->get_object(), change);
        nums_[i] = _get_op_num(owned_[i]->get_object());
        inputs_[i] = read_operation(*owned_[i]);
    }

    Kpis kpis() const { return kpis_from_line(compute_serial_line_totals(inputs_, 1.0)); }

private:
    std::vector<const boost::json::value*> records_;
    std::vector<std::unique_ptr<boost::json::value>> owned_;
    std::vector<std::optional<long long>> nums_;
    std::vector<OperationInput> inputs_;
};

// The list the computation reads, when every entry of it is a record.
const boost::json::array* computable_operations(const boost::json::value& model) {
    const auto* ops = model.is_object() ? model.get_object().if_contains("operations") : nullptr;
    if (!ops || !ops->is_array()) {
        return nullptr;
    }
    for (const auto& op : ops->get_array()) {
        if (!op.is_object()) {
            return nullptr;
        }
    }
    return &ops->get_array();
}

} // namespace

void recompute_cumulative_kpis(const boost::json::value* snapshot,
                               std::vector<DeltaChange>& changes) {
    if (!snapshot) {
        return;
    }
    const auto* ops = computable_operations(*snapshot);
    if (!ops) {
        // No change can alter what the computation sees (no operations list, or one it cannot
        // read), so every change carries the snapshot's own KPIs.
        const Kpis k = _compute_kpis(*snapshot, 1.0);
        for (auto& c : changes) {
            if (c.field == FIELD_ADDED) {
                clear_kpis(c);
            } else {
                store_kpis(c, k);
            }
        }
        return;
    }
    WorkingLine line(*ops);
    for (auto& c : changes) {
        line.apply(c);
        if (c.field == FIELD_ADDED) {
            clear_kpis(c);
        } else {
            store_kpis(c, line.kpis());
        }
    }
}

bool move_change(std::vector<DeltaChange>& changes, std::size_t from, std::size_t to,
                 const boost::json::value* snapshot) {
    if (changes.empty()) {
        return false;
    }
    from = std::min(from, changes.size() - 1);
    to = std::min(to, changes.size() - 1);
    if (from == to) {
        return false;
    }
    DeltaChange moved = std::move(changes[from]);
    changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(from));
    changes.insert(changes.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    renumber(changes);
    recompute_cumulative_kpis(snapshot, changes);
    return true;
}

} // namespace zal::phase
