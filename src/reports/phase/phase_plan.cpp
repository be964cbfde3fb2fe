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

namespace {

// Where an added operation numbered `num` goes: before the first operation with a larger
// number; operations without a number are passed over.
template <class NumberOf>
std::size_t insertion_place(std::size_t count, long long num, NumberOf number_of) {
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto n = number_of(i); n && *n > num) {
            return i;
        }
    }
    return count;
}

} // namespace

void _apply_change(boost::json::value& model, const DeltaChange& change) {
    auto* list = operations_list(model);
    if (change.field == FIELD_ADDED) {
        if (!change.added_operation.is_object()) {
            return;
        }
        if (!list && model.is_object() && !model.get_object().contains("operations")) {
            list = &model.get_object()["operations"].emplace_array();
        }
        if (!list) {
            return;
        }
        const std::size_t at = insertion_place(list->size(), change.op_num, [list](std::size_t i) {
            const auto& op = (*list)[i];
            return op.is_object() ? _get_op_num(op.get_object()) : std::nullopt;
        });
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), change.added_operation);
        return;
    }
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

// The list the computation reads: empty when the model has none, null when it holds one the
// computation cannot read (not a list, or an entry that is not a record).
std::optional<const boost::json::array*> computable_operations(const boost::json::value& model) {
    static const boost::json::array NONE;
    const auto* ops = model.is_object() ? model.get_object().if_contains("operations") : nullptr;
    if (!ops || ops->is_null()) {
        return model.is_object() ? std::optional(&NONE) : std::nullopt;
    }
    if (!ops->is_array()) {
        return std::nullopt;
    }
    for (const auto& op : ops->get_array()) {
        if (!op.is_object()) {
            return std::nullopt;
        }
    }
    return &ops->get_array();
}

} // namespace

// The working model kept as the computation's own inputs: an operation is copied from the
// snapshot and read again only when a change touches it. Applying a change to a record and
// reading it back with the engine's reader gives exactly what a full re-read of the edited
// model would.
struct CumulativeLine::Impl {
    // A snapshot the computation cannot read: no change alters what it sees, so the line keeps
    // the snapshot's own KPIs.
    std::optional<Kpis> fixed;
    std::vector<const boost::json::value*> records;
    std::vector<std::unique_ptr<boost::json::value>> owned;
    std::vector<std::optional<long long>> nums;
    std::vector<OperationInput> inputs;

    explicit Impl(const boost::json::value& snapshot) {
        const auto ops = computable_operations(snapshot);
        if (!ops) {
            fixed = _compute_kpis(snapshot, 1.0);
            return;
        }
        const std::size_t n = (*ops)->size();
        records.reserve(n);
        owned.resize(n);
        nums.reserve(n);
        inputs.reserve(n);
        for (const auto& op : **ops) {
            records.push_back(&op);
            nums.push_back(_get_op_num(op.get_object()));
            inputs.push_back(read_operation(op));
        }
    }

    void insert(const DeltaChange& change) {
        if (!change.added_operation.is_object()) {
            return;
        }
        const std::size_t i =
            insertion_place(nums.size(), change.op_num, [this](std::size_t k) { return nums[k]; });
        const auto at = static_cast<std::ptrdiff_t>(i);
        auto record = std::make_unique<boost::json::value>(change.added_operation);
        records.insert(records.begin() + at, record.get());
        nums.insert(nums.begin() + at, _get_op_num(record->get_object()));
        inputs.insert(inputs.begin() + at, read_operation(*record));
        owned.insert(owned.begin() + at, std::move(record));
    }

    void apply(const DeltaChange& change) {
        if (fixed) {
            return;
        }
        if (change.field == FIELD_ADDED) {
            insert(change);
            return;
        }
        std::size_t i = 0;
        while (i < nums.size() && nums[i] != change.op_num) {
            ++i;
        }
        if (i == nums.size()) {
            return;
        }
        if (change.field == FIELD_REMOVED) {
            const auto at = static_cast<std::ptrdiff_t>(i);
            records.erase(records.begin() + at);
            owned.erase(owned.begin() + at);
            nums.erase(nums.begin() + at);
            inputs.erase(inputs.begin() + at);
            return;
        }
        if (change.field.empty()) {
            return;
        }
        if (!owned[i]) {
            owned[i] = std::make_unique<boost::json::value>(*records[i]);
            records[i] = owned[i].get();
        }
        apply_to_operation(owned[i]->get_object(), change);
        nums[i] = _get_op_num(owned[i]->get_object());
        inputs[i] = read_operation(*owned[i]);
    }

    Kpis kpis() const {
        return fixed ? *fixed : kpis_from_line(compute_serial_line_totals(inputs, 1.0));
    }
};

CumulativeLine::CumulativeLine(const boost::json::value& snapshot)
    : impl_(std::make_unique<Impl>(snapshot)) {}

CumulativeLine::~CumulativeLine() = default;

void CumulativeLine::apply(const DeltaChange& change) {
    impl_->apply(change);
}

Kpis CumulativeLine::kpis() const {
    return impl_->kpis();
}

void recompute_cumulative_kpis(const boost::json::value* snapshot,
                               std::vector<DeltaChange>& changes) {
    if (!snapshot) {
        return;
    }
    CumulativeLine line(*snapshot);
    for (auto& c : changes) {
        line.apply(c);
        store_kpis(c, line.kpis());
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
