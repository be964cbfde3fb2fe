#include "reports/phase/phase_plan.h"

#include "engine/line_computation.h"
#include "engine/transfer_function.h"
#include "engine/workbook.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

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
//
// The line is held in blocks of neighbouring operations. Each block keeps what its operations
// pass on as one function of what the block receives (see engine/transfer_function.h) and their
// operator count, so the line's throughput is the blocks' functions applied in turn: a change
// costs its own block and one evaluation per block, not a run over the whole line. The
// scheduled hours are the most frequent rounded availability, kept as counts.
struct CumulativeLine::Impl {
    struct Block;

    struct Op {
        const boost::json::value* record = nullptr;
        std::unique_ptr<boost::json::value> owned;
        std::optional<long long> num;
        OperationInput input;
        OperationFlow flow;
        bool summable = false; // whether its flow has a function (every figure finite)
        double operators = 0.0;
        std::optional<double> hours; // the rounded availability, when above 0
        Block* block = nullptr;
    };

    struct Block {
        std::vector<Op*> ops;
        std::size_t order = 0; // place among the blocks
        bool dirty = true;     // operators and the function are to be worked out again
        bool fn_dirty = true;
        bool summed = false; // whether fn stands for the block's operations
        TransferFunction fn;
        double operators = 0.0;
        std::optional<long long> max_num;
        // What the block received and passed on when the line was last evaluated, and
        // whether both were worked out one operation at a time, as the plain computation does.
        double received = 0.0;
        double passed = 0.0;
        bool cached = false;
        bool exact = false;
        bool ran = false; // run once since it changed, its function not yet composed
    };

    // How many operations one evaluation runs one at a time before it turns to the blocks'
    // functions: within it the figures are those of the plain computation to the last bit.
    static constexpr std::size_t EXACT_RUN = 128;

    // A block whose function needs more points than this is run one operation at a time:
    // lines whose operations turn the flow back and forth can multiply the points.
    static constexpr std::size_t MAX_POINTS = 96;

    // A snapshot the computation cannot read: no change alters what it sees, so the line keeps
    // the snapshot's own KPIs.
    std::optional<Kpis> fixed;
    std::vector<Op> snapshot_ops; // sized once: never moves an operation
    std::deque<Op> added_ops;
    std::vector<std::unique_ptr<Block>> blocks;
    std::size_t block_size = 64;
    std::unordered_multimap<long long, Op*> by_num;
    std::map<double, long long> hour_counts;
    std::set<std::pair<long long, double>> hour_rank; // (-count, hours): the first one wins
    std::size_t unsummed_ops = 0;                     // operations without a function
    std::size_t count = 0;
    mutable TransferFunction scratch; // room for composing a block's function
    mutable TransferFunction scratch_op;

    explicit Impl(const boost::json::value& snapshot) {
        const auto ops = computable_operations(snapshot);
        if (!ops) {
            fixed = _compute_kpis(snapshot, 1.0);
            return;
        }
        const std::size_t n = (*ops)->size();
        block_size =
            std::max<std::size_t>(32, static_cast<std::size_t>(std::sqrt(static_cast<double>(n))));
        snapshot_ops.resize(n);
        std::size_t k = 0;
        for (const auto& op : **ops) {
            Op* o = &snapshot_ops[k++];
            o->record = &op;
            if (blocks.empty() || blocks.back()->ops.size() >= block_size) {
                blocks.push_back(std::make_unique<Block>());
                blocks.back()->order = blocks.size() - 1;
            }
            o->block = blocks.back().get();
            blocks.back()->ops.push_back(o);
            read(*o);
            attach(*o);
        }
        for (auto& b : blocks) {
            refresh_max_num(*b);
        }
    }

    void read(Op& o) {
        o.input = read_operation(*o.record);
        o.num = _get_op_num(o.record->get_object());
        o.flow = operation_flow(o.input, 1.0);
        // A function is made for finite figures; should one still come out empty (a product
        // too large), its block runs one operation at a time.
        const OperationFlow& f = o.flow;
        o.summable = std::isfinite(f.capacity) && std::isfinite(f.uptime) &&
                     std::isfinite(f.scrap) && std::isfinite(f.rework) &&
                     std::isfinite(f.uptime * f.rework);
        const OperationInput& in = o.input;
        o.operators =
            std::max(0.0, in.equipment_available * in.operators_per_equipment * in.shifts_per_day);
        o.hours.reset();
        if (in.availability_hours_per_day > 0.0) {
            o.hours = round_half_even(in.availability_hours_per_day, 2);
        }
    }

    void count_hours(double h, long long by) {
        long long& c = hour_counts[h];
        if (c > 0) {
            hour_rank.erase({-c, h});
        }
        c += by;
        if (c > 0) {
            hour_rank.insert({-c, h});
        } else {
            hour_counts.erase(h);
        }
    }

    // Counts the operation into the line's lookups and totals, or out of them.
    void attach(Op& o) {
        ++count;
        if (o.num) {
            by_num.emplace(*o.num, &o);
        }
        if (o.hours) {
            count_hours(*o.hours, 1);
        }
        unsummed_ops += o.summable ? 0 : 1;
        o.block->dirty = true;
        o.block->fn_dirty = true;
        o.block->ran = false;
    }

    void detach(Op& o) {
        --count;
        if (o.num) {
            auto [it, end] = by_num.equal_range(*o.num);
            while (it->second != &o) {
                ++it;
            }
            by_num.erase(it);
        }
        if (o.hours) {
            count_hours(*o.hours, -1);
        }
        unsummed_ops -= o.summable ? 0 : 1;
        o.block->dirty = true;
        o.block->fn_dirty = true;
        o.block->ran = false;
    }

    static void refresh_max_num(Block& b) {
        b.max_num.reset();
        for (const Op* o : b.ops) {
            if (o->num && (!b.max_num || *o->num > *b.max_num)) {
                b.max_num = o->num;
            }
        }
    }

    static std::size_t place_in_block(const Op& o) {
        const auto& ops = o.block->ops;
        return static_cast<std::size_t>(std::find(ops.begin(), ops.end(), &o) - ops.begin());
    }

    // The first operation in line order whose number is `num`.
    Op* find(long long num) const {
        Op* best = nullptr;
        const auto [first, end] = by_num.equal_range(num);
        for (auto it = first; it != end; ++it) {
            Op* o = it->second;
            if (!best || o->block->order < best->block->order ||
                (o->block == best->block && place_in_block(*o) < place_in_block(*best))) {
                best = o;
            }
        }
        return best;
    }

    void renumber_blocks(std::size_t from) {
        for (std::size_t i = from; i < blocks.size(); ++i) {
            blocks[i]->order = i;
        }
    }

    void insert(const DeltaChange& change) {
        if (!change.added_operation.is_object()) {
            return;
        }
        Op* o = &added_ops.emplace_back();
        o->owned = std::make_unique<boost::json::value>(change.added_operation);
        o->record = o->owned.get();
        // Before the first operation with a larger number; those without one are passed over.
        std::size_t bi = 0;
        while (bi < blocks.size() &&
               !(blocks[bi]->max_num && *blocks[bi]->max_num > change.op_num)) {
            ++bi;
        }
        std::size_t at = 0;
        if (bi < blocks.size()) {
            const auto& ops = blocks[bi]->ops;
            while (!(ops[at]->num && *ops[at]->num > change.op_num)) {
                ++at;
            }
        } else if (!blocks.empty()) {
            bi = blocks.size() - 1;
            at = blocks[bi]->ops.size();
        } else {
            blocks.push_back(std::make_unique<Block>());
            bi = 0;
        }
        Block& b = *blocks[bi];
        o->block = &b;
        b.ops.insert(b.ops.begin() + static_cast<std::ptrdiff_t>(at), o);
        read(*o);
        attach(*o);
        refresh_max_num(b);
        if (b.ops.size() > 2 * block_size) {
            split(bi);
        }
    }

    void split(std::size_t bi) {
        Block& b = *blocks[bi];
        auto half = std::make_unique<Block>();
        const auto mid = b.ops.begin() + static_cast<std::ptrdiff_t>(b.ops.size() / 2);
        half->ops.assign(mid, b.ops.end());
        b.ops.erase(mid, b.ops.end());
        for (Op* o : half->ops) {
            o->block = half.get();
        }
        b.dirty = true;
        b.fn_dirty = true;
        b.ran = false;
        refresh_max_num(b);
        refresh_max_num(*half);
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(bi + 1), std::move(half));
        renumber_blocks(bi + 1);
    }

    void remove(Op& o) {
        detach(o);
        Block& b = *o.block;
        b.ops.erase(b.ops.begin() + static_cast<std::ptrdiff_t>(place_in_block(o)));
        if (b.ops.empty()) {
            const std::size_t bi = b.order;
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(bi));
            renumber_blocks(bi);
        } else {
            refresh_max_num(b);
        }
        o.block = nullptr;
    }

    void apply(const DeltaChange& change) {
        if (fixed) {
            return;
        }
        if (change.field == FIELD_ADDED) {
            insert(change);
            return;
        }
        Op* o = find(change.op_num);
        if (!o) {
            return;
        }
        if (change.field == FIELD_REMOVED) {
            remove(*o);
            return;
        }
        if (change.field.empty()) {
            return;
        }
        if (!o->owned) {
            o->owned = std::make_unique<boost::json::value>(*o->record);
            o->record = o->owned.get();
        }
        apply_to_operation(o->owned->get_object(), change);
        const auto old_num = o->num;
        detach(*o);
        read(*o);
        attach(*o);
        if (o->num != old_num) {
            refresh_max_num(*o->block);
        }
    }

    static void count_operators(Block& b) {
        b.dirty = false;
        b.operators = 0.0;
        for (const Op* o : b.ops) {
            b.operators += o->operators;
        }
    }

    void compose(Block& b) const {
        b.fn_dirty = false;
        b.summed = false;
        TransferFunction::of_into(b.ops.front()->flow, b.fn);
        for (std::size_t i = 1; i < b.ops.size(); ++i) {
            TransferFunction::of_into(b.ops[i]->flow, scratch_op);
            b.fn.then_into(scratch_op, scratch);
            std::swap(b.fn, scratch);
            if (b.fn.empty() || b.fn.points() > MAX_POINTS) {
                return;
            }
        }
        b.summed = true;
    }

    static double run(const Block& b, double received) {
        for (const Op* o : b.ops) {
            received = passed_on(o->flow, received);
        }
        return received;
    }

    Kpis kpis() const {
        if (fixed) {
            return *fixed;
        }
        if (count == 0 || unsummed_ops > 0) {
            // An empty line, or a figure that is not finite: the plain computation says what
            // the line gives.
            std::vector<OperationInput> inputs;
            inputs.reserve(count);
            for (const auto& b : blocks) {
                for (const Op* o : b->ops) {
                    inputs.push_back(o->input);
                }
            }
            return kpis_from_line(compute_serial_line_totals(inputs, 1.0));
        }
        // Block by block from the first operation, fed its own K. A block that receives what
        // it received last time and has not changed passes on what it passed on then; the
        // others run one operation at a time while the allowance lasts, and after it through
        // their functions.
        double operators = 0.0;
        double passed = blocks.front()->ops.front()->flow.capacity;
        bool exact = true;
        std::size_t allowance = EXACT_RUN;
        for (const auto& bp : blocks) {
            Block& b = *bp;
            if (b.dirty) {
                count_operators(b);
                b.cached = false;
            }
            operators += b.operators;
            if (b.cached && b.received == passed && (b.exact || !exact)) {
                passed = b.passed;
                continue;
            }
            b.received = passed;
            b.exact = false;
            if (exact && allowance >= b.ops.size()) {
                allowance -= b.ops.size();
                passed = run(b, passed);
                b.exact = true;
            } else if (b.fn_dirty && !b.ran) {
                // Composing costs more than one run: worth it only for a block that is run
                // again unchanged.
                exact = false;
                passed = run(b, passed);
                b.ran = true;
            } else {
                exact = false;
                if (b.fn_dirty) {
                    compose(b);
                }
                passed = b.summed ? b.fn(passed) : run(b, passed);
            }
            b.passed = passed;
            b.cached = true;
        }
        LineResult r;
        r.days = 1.0;
        r.hours_per_day = std::max(0.0001, hour_rank.empty() ? 8.0 : hour_rank.begin()->second);
        r.operators_required = operators;
        r.line_throughput_horizon = passed;
        r.line_throughput_phour = passed / r.hours_per_day;
        return kpis_from_line(r);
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

namespace {

// A change that alters one field of one operation found by its number, and no number: two such
// changes of different operations give the same line in either order.
bool edits_one_field(const DeltaChange& c) {
    if (c.field.empty() || c.field == FIELD_ADDED || c.field == FIELD_REMOVED) {
        return false;
    }
    std::string lower(c.field);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return lower.find("num") == std::string::npos;
}

bool has_kpis(const DeltaChange& c) {
    return c.pcs_per_day && c.pcs_per_hour && c.operators_req && c.productivity &&
           c.hours_per_day && c.throughput_hr;
}

} // namespace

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
    if (!snapshot) {
        return true;
    }
    // Above the two places the line is as it was; below them too when the moved change and
    // those it passed edit different operations, and then only the rows between are computed
    // again. Otherwise, or when a row has no KPIs to keep, the whole list is.
    const std::size_t lo = std::min(from, to);
    const std::size_t hi = std::max(from, to);
    const DeltaChange& m = changes[to];
    bool only_between = edits_one_field(m) && std::all_of(changes.begin(), changes.end(), has_kpis);
    for (std::size_t k = lo; only_between && k <= hi; ++k) {
        only_between = k == to || (edits_one_field(changes[k]) && changes[k].op_num != m.op_num);
    }
    if (!only_between) {
        recompute_cumulative_kpis(snapshot, changes);
        return true;
    }
    CumulativeLine line(*snapshot);
    for (std::size_t k = 0; k < lo; ++k) {
        line.apply(changes[k]);
    }
    for (std::size_t k = lo; k <= hi; ++k) {
        line.apply(changes[k]);
        store_kpis(changes[k], line.kpis());
    }
    return true;
}

} // namespace zal::phase
