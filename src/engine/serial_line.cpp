/*
 * Computes how many pieces a serial line of operations passes through over a number of days, and
 * writes the result as JSON. Records are first coerced into typed inputs; one pass then takes the
 * operations in order, each receiving what the one before it let through. That single pass feeds
 * all the result shapes: rows with names, bare figures in a reusable buffer, or totals alone. The
 * last flagged operation becomes the bottleneck. The JSON writers and the finiteness checks work
 * on finished results and do not compute again.
 */
#include "engine/serial_line.h"

#include "engine/coerce.h"
#include "engine/json_writer.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace zal {

namespace {

// A string is trimmed, null gives an empty name, and other values are named by their text form
// when they have one.
std::string name_text(const boost::json::value& v) {
    if (v.is_string()) {
        const auto& str = v.get_string();
        return std::string(trim(std::string_view(str.data(), str.size())));
    }
    if (v.is_null()) {
        return {};
    }
    const auto text = text_form(v);
    return text ? std::string(trim(*text)) : std::string();
}

// Field slots, matched by key without a hash look-up per field.
enum Field {
    OP_NUM,
    OP_NAME,
    EQUIPMENT,
    OPERATORS,
    PIECES,
    CYCLE,
    AVAILABILITY,
    SHIFTS,
    SETUPS,
    MINUTES,
    UPTIME,
    SCRAP,
    REWORK,
    NONE
};

// The length selects the few candidates and one or two comparisons settle it. For example, 10
// characters can only be uptime_pct or rework_pct. A new field needs its length here as well as
// its slot in the enum and its case in assign_field.
[[gnu::always_inline]] inline Field field_of(std::string_view k) {
    switch (k.size()) {
    case 6:
        return k == "op_num" ? OP_NUM : NONE;
    case 7:
        return k == "op_name" ? OP_NAME : NONE;
    case 9:
        return k == "scrap_pct" ? SCRAP : NONE;
    case 10:
        return k == "uptime_pct" ? UPTIME : k == "rework_pct" ? REWORK : NONE;
    case 14:
        return k == "cycle_time_sec"   ? CYCLE
               : k == "shifts_per_day" ? SHIFTS
               : k == "setups_per_day" ? SETUPS
                                       : NONE;
    case 16:
        return k == "pieces_per_cycle" ? PIECES : NONE;
    case 17:
        return k == "minutes_per_setup" ? MINUTES : NONE;
    case 19:
        return k == "equipment_available" ? EQUIPMENT : NONE;
    case 23:
        return k == "operators_per_equipment" ? OPERATORS : NONE;
    case 26:
        return k == "availability_hours_per_day" ? AVAILABILITY : NONE;
    default:
        return NONE;
    }
}

} // namespace

namespace {

std::string name_text(std::string_view text) {
    return std::string(trim(text));
}

// One field as the computation reads it; `x` is a JSON value or the text of a JSON string,
// which the coercions read alike.
template <typename X>
[[gnu::always_inline]] inline void assign_field(OperationInput& op, Field field, const X& x) {
    // The fallbacks given here must agree with the defaults read_operation_into sets, so that an
    // unreadable value and an absent key give the same input: an unreadable cycle time reads as 10
    // seconds, just like a missing one.
    switch (field) {
    case OP_NUM:
        op.op_num = _i(x, 0);
        break;
    case OP_NAME:
        op.op_name = name_text(x);
        break;
    case EQUIPMENT:
        op.equipment_available = _f(x, 1.0);
        break;
    case OPERATORS:
        op.operators_per_equipment = _f(x, 1.0);
        break;
    case PIECES:
        op.pieces_per_cycle = _f(x, 1.0);
        break;
    case CYCLE:
        op.cycle_time_sec = _f(x, 10.0);
        break;
    case AVAILABILITY:
        op.availability_hours_per_day = _f(x, 8.0);
        break;
    case SHIFTS:
        op.shifts_per_day = _f(x, 1.0);
        break;
    case SETUPS:
        op.setups_per_day = std::max(0.0, _f(x, 0.0));
        break;
    case MINUTES:
        op.minutes_per_setup = std::max(0.0, _f(x, 0.0));
        break;
    case UPTIME:
        op.uptime = _clamp01(_pct01(x, 1.0));
        break;
    case SCRAP:
        op.scrap = _clamp01(_pct01(x, 0.0));
        break;
    case REWORK:
        // Floored at 0 but not capped at 1, unlike uptime and scrap.
        op.rework = std::max(0.0, _pct01(x, 0.0));
        break;
    case NONE:
        break;
    }
}

void read_operation_into(const boost::json::value& v, OperationInput& op) {
    if (!v.is_object()) {
        throw std::invalid_argument("an operation record is not an object");
    }
    // Field by field, so the name keeps its buffer for the next record.
    op.op_num = 0;
    op.op_name.clear();
    op.equipment_available = 1.0;
    op.operators_per_equipment = 1.0;
    op.pieces_per_cycle = 1.0;
    op.cycle_time_sec = 10.0;
    op.availability_hours_per_day = 8.0;
    op.shifts_per_day = 1.0;
    op.setups_per_day = 0.0;
    op.minutes_per_setup = 0.0;
    op.uptime = 1.0;
    op.scrap = 0.0;
    op.rework = 0.0;
    // Keys missing from the record keep the defaults set above; without that reset they would
    // carry over from the record read before into the same `op`.
    for (const auto& kv : v.get_object()) {
        assign_field(op, field_of(std::string_view(kv.key().data(), kv.key().size())), kv.value());
    }
}

} // namespace

void assign_operation_field(OperationInput& op, std::string_view key, const boost::json::value& x) {
    assign_field(op, field_of(key), x);
}

void assign_operation_field(OperationInput& op, std::string_view key, std::string_view text) {
    assign_field(op, field_of(key), text);
}

OperationInput read_operation(const boost::json::value& v) {
    OperationInput op;
    read_operation_into(v, op);
    return op;
}

// Makes the horizon positive so that it can be divided by. Zero stands for one day, while negative
// and very small values become 0.0001: 0 gives 1, -3 gives 0.0001 and 5 stays 5. Applying it twice
// changes nothing, so nested calls may each normalise.
double normalize_days(double days) {
    if (days == 0.0) {
        return 1.0;
    }
    return std::max(0.0001, days);
}

double round_half_even(double x, int ndigits) {
    if (!std::isfinite(x)) {
        return x;
    }
    static constexpr double POWERS[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1e6};
    // Powers up to six digits come from the table; other counts go through std::pow.
    const double scale = ndigits >= 0 && ndigits <= 6 ? POWERS[ndigits] : std::pow(10.0, ndigits);
    const double y = x * scale;
    // nearbyint follows the current rounding mode, which by default sends exact halves to the even
    // neighbour.
    const double r = std::nearbyint(y);
    // Away from a half the scaled product decides; near one, let the exact decimal
    // expansion of x decide, as printf does with round-half-even on the binary value.
    if (std::fabs(std::fabs(y - std::trunc(y)) - 0.5) > 1e-6 && std::fabs(y) < 1e15) {
        return r / scale;
    }
    // The slow path settles what scaling blurs: 2.675 times 100 gives 267.5, but the stored binary
    // value lies just below 2.675, so two digits must give 2.67. The largest double has 309 digits
    // before the point, which leaves room for the sign, the point and 88 decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", ndigits, x);
    return std::strtod(buf, nullptr);
}

namespace {

// Callers check that neither value is 0 before asking, since pieces per cycle is the divisor.
double seconds_per_piece(const OperationInput& op) {
    return op.cycle_time_sec / op.pieces_per_cycle;
}

} // namespace

// Pieces per day with no losses: 3600 seconds over the seconds per piece, times hours, times
// equipment. With 10 seconds, 1 piece per cycle, 8 hours and 1 machine that is 360 an hour and
// 2880 a day. Negative hours or equipment count as 0.
double installed_capacity_pday(const OperationInput& op) {
    if (op.cycle_time_sec == 0.0 || op.pieces_per_cycle == 0.0) {
        return 0.0;
    }
    const double s = seconds_per_piece(op);
    // The quotient can still be 0 when both inputs are not, for instance by underflow, and it is
    // divided by next.
    if (s == 0.0) {
        return 0.0;
    }
    const double perHour = 3600.0 / s;
    const double d = perHour * std::max(0.0, op.availability_hours_per_day) *
                     std::max(0.0, op.equipment_available);
    return std::max(0.0, d);
}

// Pieces that could have been made during setups. Two setups a day of 15 minutes over 5 days take
// 9000 seconds; at 10 seconds per piece on one machine that loses 900 pieces.
double setup_loss_week(const OperationInput& op, double days) {
    days = normalize_days(days);
    const double setupSeconds =
        std::max(0.0, op.setups_per_day) * std::max(0.0, op.minutes_per_setup) * 60.0 * days;
    if (op.cycle_time_sec == 0.0 || op.pieces_per_cycle == 0.0) {
        return 0.0;
    }
    const double s = seconds_per_piece(op);
    if (s == 0.0) {
        return 0.0;
    }
    const double perSecond = (1.0 / s) * std::max(0.0, op.equipment_available);
    return std::max(0.0, perSecond * setupSeconds);
}

double installed_capacity_week(const OperationInput& op, double days) {
    days = normalize_days(days);
    // Floored at 0, so setups longer than the available time leave no capacity instead of a
    // negative one. With 2880 a day, 5 days and a loss of 900 the result is 13500.
    return std::max(0.0, installed_capacity_pday(op) * days - setup_loss_week(op, days));
}

double installed_capacity_pday(const boost::json::value& op) {
    // The JSON overloads coerce the record first, so they share its defaults and throw
    // std::invalid_argument when it is not an object.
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
        // Compares the raw input, so a run of equal values skips both the rounding and the search.
        // The slot remembered with it stays valid because entries are only ever appended.
        if (h == lastInput_) {
            ++counts_[lastSlot_].second;
            return;
        }
        // Lines often alternate between two values.
        if (h == prevInput_) {
            // Swapping makes this value the latest and keeps the other one at hand, so an
            // alternating pair stays on the fast paths.
            std::swap(lastInput_, prevInput_);
            std::swap(lastSlot_, prevSlot_);
            ++counts_[lastSlot_].second;
            return;
        }
        // The latest value moves to second place before the new one takes over; the older second
        // value drops out of the shortcut but keeps its count.
        prevInput_ = lastInput_;
        prevSlot_ = lastSlot_;
        // Counts are kept per rounded value, so 7.499 and 7.501 both count towards 7.5 although
        // their raw inputs differ.
        const double r = round_half_even(h, 2);
        lastInput_ = h;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            if (counts_[i].first == r) {
                ++counts_[i].second;
                lastSlot_ = i;
                return;
            }
        }
        counts_.emplace_back(r, 1);
        lastSlot_ = counts_.size() - 1;
    }
    double result() const {
        if (counts_.empty()) {
            // No operation with positive hours was added, so the default of 8 hours stands in.
            return 8.0;
        }
        auto best = counts_.front();
        for (const auto& c : counts_) {
            // The second test settles ties whatever the order of arrival: 8.0 twice and 7.5 twice
            // gives 7.5.
            if (c.second > best.second || (c.second == best.second && c.first < best.first)) {
                best = c;
            }
        }
        return best.first;
    }

private:
    std::vector<std::pair<double, long long>> counts_;
    // NaN equals nothing, itself included, so the first call cannot match a remembered value and
    // index a slot that does not exist yet.
    double lastInput_ = std::nan("");
    std::size_t lastSlot_ = 0;
    double prevInput_ = std::nan("");
    std::size_t prevSlot_ = 0;
};

} // namespace

namespace {

// The line totals one pass gathers besides the per-operation figures.
struct LineTotals {
    double hours_per_day = 0.0;
    double days = 1.0;
    double operators_required = 0.0;
    double line_throughput_horizon = 0.0;
    double line_throughput_phour = 0.0;
};

// One pass over the line: the flow does not depend on the scheduled hours, so they and the
// operator count are gathered on the way. `next(idx)` yields the operation at idx and
// `row(idx, op, figures)` receives its figures.
template <typename Next, typename Row>
LineTotals run_line(std::size_t count, double daysIn, Next next, Row row) {
    LineTotals t;
    const double days = normalize_days(daysIn);
    t.days = days;
    // An empty line returns zero totals with the normalised days; hours_per_day stays 0 here, not
    // the 8 hours the mode would give.
    if (count == 0) {
        return t;
    }

    HoursMode mode;
    double operators = 0.0;
    // The only figure that passes from one operation to the next: what the previous one let
    // through. Order therefore matters, and `next` is called once per index, ascending.
    double prev = 0.0;
    for (std::size_t idx = 0; idx < count; ++idx) {
        auto&& op = next(idx);
        // Operations without positive hours have no vote in the line's hours, though they still
        // take part in the flow.
        if (op.availability_hours_per_day > 0.0) {
            mode.add(op.availability_hours_per_day);
        }
        operators +=
            std::max(0.0, op.equipment_available * op.operators_per_equipment * op.shifts_per_day);
        const double u = op.uptime;
        const double sigma = op.scrap;
        const double rho = op.rework;

        // Steps 2 and 3 inline, with the same operations in the same order as
        // installed_capacity_pday and setup_loss_week, so the figures are identical.
        double D = 0.0;
        double S = 0.0;
        if (op.cycle_time_sec != 0.0 && op.pieces_per_cycle != 0.0) {
            const double s = op.cycle_time_sec / op.pieces_per_cycle;
            if (s != 0.0) {
                const double E = std::max(0.0, op.equipment_available);
                D = std::max(0.0, 3600.0 / s * std::max(0.0, op.availability_hours_per_day) * E);
                const double setupSeconds = std::max(0.0, op.setups_per_day) *
                                            std::max(0.0, op.minutes_per_setup) * 60.0 * days;
                S = std::max(0.0, (1.0 / s) * E * setupSeconds);
            }
        }
        // K is the capacity over the horizon after setups, S being the setup loss in pieces.
        const double K = std::max(0.0, D * days - S);
        // The first operation has no supplier and is fed exactly its own capacity, so it is not
        // starved.
        const double R = idx == 0 ? K : std::max(0.0, prev);
        const double B = R > K ? K : R;
        // Rework is taken on the pieces the operation can accept, B, which is the smaller of the
        // received flow and the capacity.
        const double W = std::max(0.0, B * u * rho);
        // Utilisation counts received pieces and rework against capacity. It may exceed 1, and is
        // set to 0 without capacity to avoid the division.
        const double U = K <= 0.0 ? 0.0 : (R + W) / K;

        // Each case's value is computed and one is picked, in the same operations as a chain
        // of ifs would take: the cases vary from one operation to the next, and a missed
        // branch costs more than the arithmetic.
        const double RW = R + W;
        // A plain & evaluates both tests and so adds no branch. Spare capacity remains only if
        // flow and rework together fit: with K 1000, R 800 and W 72, A is 128.
        const bool gap = !(RW > K) & (K - R > W);
        const double A = std::max(0.0, gap ? K - RW : 0.0);

        const double Uu = U - u;
        const double Iover = (1.0 - u) * K;
        const double Iwithin = Uu * K;
        // No inefficiency loss while utilisation is below uptime. Above it, the loss is the excess
        // times K, limited to the whole downtime share once utilisation passes 1: with uptime 0.9
        // and K 1000, utilisation 0.95 loses 50 and 1.29 loses 100.
        const double I = std::max(0.0, Uu < 0.0 ? 0.0 : (U > 1.0 ? Iover : Iwithin));

        // Scrap applies to the received flow, but at most to what the uptime lets the operation
        // make.
        const double G = R > K * u ? K * u : R;
        const double Q = std::max(0.0, G * sigma);

        const double Tover = K - (W + I + Q);
        const double Tshort = K - (A + W + I + Q);
        const double Tflow = R - (I + Q);
        // Take K 1000, uptime 0.9, scrap 0.05 and rework 0.1. Receiving 1200 overfeeds it: 1000 -
        // (90 + 100 + 45) = 765. Receiving 950 leaves no spare capacity for 85.5 of rework, so the
        // second case gives 769.5. Receiving 800 fits: only the scrap of 40 is taken off, giving
        // 760.
        const double T = std::max(0.0, R > K ? Tover : (A < W ? Tshort : Tflow));

        // The order of the values must follow the members of OperationFigures. The flag is set
        // when utilisation reaches uptime, not when it reaches 1.
        row(idx, op, OperationFigures{K, S, I, Q, W, A, T, R, U, u, U >= u ? 1 : 0});
        prev = T;
    }

    t.hours_per_day = std::max(0.0001, mode.result());
    t.operators_required = operators;
    t.line_throughput_horizon = prev; // the last operation's throughput
    // Both factors are positive here, the hours by the floor above and the days by normalize_days,
    // so the division is defined.
    t.line_throughput_phour = t.line_throughput_horizon / (t.hours_per_day * days);
    return t;
}

// The pass into a LineResult: with rows, each carries its operation's number and the name
// `takeName` hands over, and the last flagged row is the bottleneck; without, only the line
// totals are produced.
template <bool WithRows, typename Next, typename TakeName>
void compute_line_into(LineResult& res, std::size_t count, double daysIn, Next next,
                       TakeName takeName) {
    // Cleared first because `res` may hold an earlier run, and the bottleneck is set again only if
    // some row is flagged.
    res.bottleneck.reset();
    res.op_rows.clear(); // keeps its room for the next run
    if constexpr (WithRows) {
        res.op_rows.reserve(count);
    }
    // `count` means that no row was flagged. Without rows it keeps that value, so the empty
    // op_rows is not indexed below.
    std::size_t lastFlagged = count;
    const LineTotals t =
        run_line(count, daysIn, next, [&](std::size_t idx, auto&& op, const OperationFigures& f) {
            if constexpr (WithRows) {
            // Built in place: no zeroing first, one copy of the name. A compiler that
            // cannot construct an aggregate from parentheses moves a spelled-out row in.
#if defined(__cpp_aggregate_paren_init)
                res.op_rows.emplace_back(op.op_num, takeName(op), f.installed_capacity,
                                         f.setup_loss, f.inefficiency_loss, f.scrap, f.rework,
                                         f.availcapacity, f.throughput, f.received, f.utilization,
                                         f.uptime, f.bn_flag);
#else
                res.op_rows.push_back(OperationResult{
                    op.op_num, takeName(op), f.installed_capacity, f.setup_loss,
                    f.inefficiency_loss, f.scrap, f.rework, f.availcapacity, f.throughput,
                    f.received, f.utilization, f.uptime, f.bn_flag});
#endif
                if (f.bn_flag) {
                    // Overwritten by each later flagged row, which leaves the one furthest down
                    // the line.
                    lastFlagged = idx;
                }
            }
        });
    res.hours_per_day = t.hours_per_day;
    res.days = t.days;
    res.operators_required = t.operators_required;
    res.line_throughput_horizon = t.line_throughput_horizon;
    res.line_throughput_phour = t.line_throughput_phour;
    if (lastFlagged < count) {
        // The name is read from the finished row and not from the operation, because takeName may
        // have moved it out of there.
        const auto& row = res.op_rows[lastFlagged];
        res.bottleneck = Bottleneck{row.op_num, row.op_name};
    }
}

template <bool WithRows, typename Next, typename TakeName>
LineResult compute_line(std::size_t count, double days, Next next, TakeName takeName) {
    LineResult res;
    compute_line_into<WithRows>(res, count, days, next, takeName);
    return res;
}

} // namespace

// Reuses the rows' storage in `into` across runs. The name is handed over by reference and copied
// once into its row, leaving the inputs unchanged.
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

// Keeps no names or numbers: each entry of `into.ops` belongs to the operation at the same index
// in `ops`, and the bottleneck is an index too. Callers need the same operations at hand to label
// the figures.
void compute_serial_line_figures(std::span<const OperationInput> ops, double days,
                                 LineFigures& into) {
    // Same length again: nothing is allocated or cleared.
    into.ops.resize(ops.size());
    OperationFigures* out = into.ops.data();
    std::size_t lastFlagged = ops.size();
    const LineTotals t = run_line(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [out, &lastFlagged](std::size_t idx, const OperationInput&, const OperationFigures& f) {
            // Each index is written exactly once, so figures left from an earlier run of the same
            // length are fully replaced.
            out[idx] = f;
            if (f.bn_flag) {
                lastFlagged = idx;
            }
        });
    into.bottleneck.reset();
    if (lastFlagged < ops.size()) {
        into.bottleneck = lastFlagged;
    }
    into.hours_per_day = t.hours_per_day;
    into.days = t.days;
    into.operators_required = t.operators_required;
    into.line_throughput_horizon = t.line_throughput_horizon;
    into.line_throughput_phour = t.line_throughput_phour;
}

// Runs the same pass without building rows. The op_rows and the bottleneck come back empty, which
// here does not mean that no operation was flagged.
LineResult compute_serial_line_totals(std::span<const OperationInput> ops, double days) {
    return compute_line<false>(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [](const OperationInput&) { return std::string(); });
}

LineResult compute_serial_line(const boost::json::value& model, double days) {
    if (!model.is_object()) {
        throw std::invalid_argument("a model record is not an object");
    }
    const auto* opsValue = model.get_object().if_contains("operations");
    // A missing or null list is an empty line, not an error; a value of another type throws below.
    if (!opsValue || opsValue->is_null()) {
        return compute_line<true>(
            0, days, [](std::size_t) { return OperationInput{}; },
            [](OperationInput& op) { return std::move(op.op_name); });
    }
    if (!opsValue->is_array()) {
        throw std::invalid_argument("the model's operations are not a list");
    }
    const auto& arr = opsValue->get_array();
    // One held operation serves all records, so no list of inputs is built. This works because the
    // pass finishes a row before asking for the next record; the name can be moved out, as the
    // following read clears and refills it.
    OperationInput current;
    return compute_line<true>(
        arr.size(), days,
        [&arr, &current](std::size_t i) -> OperationInput& {
            read_operation_into(arr[i], current);
            return current;
        },
        [](OperationInput& op) { return std::move(op.op_name); });
}

// True when the numbers never fall along the list: 10, 20, 20 passes and 10, 30, 20 does not. A
// model that is not an object, or has no list of operations, has nothing out of order.
bool operations_in_num_order(const boost::json::value& model) {
    const auto* ops = model.is_object() ? model.get_object().if_contains("operations") : nullptr;
    if (!ops || !ops->is_array()) {
        return true;
    }
    // Empty until the first counted record, so a negative first number is not compared with an
    // invented 0.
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

boost::json::object to_json(const OperationResult& r) {
    boost::json::object o;
    o.reserve(13);
    o.emplace("op_num", r.op_num);
    o.emplace("op_name", r.op_name);
    o.emplace("installed_capacity", r.installed_capacity);
    o.emplace("setup_loss", r.setup_loss);
    o.emplace("inefficiency_loss", r.inefficiency_loss);
    o.emplace("scrap", r.scrap);
    o.emplace("rework", r.rework);
    o.emplace("availcapacity", r.availcapacity);
    o.emplace("throughput", r.throughput);
    o.emplace("received", r.received);
    o.emplace("utilization", r.utilization);
    o.emplace("uptime", r.uptime);
    o.emplace("bn_flag", r.bn_flag);
    return o;
}

namespace {

void member(std::string& out, std::string_view eol, std::size_t indent, std::string_view key,
            bool first = false) {
    // Laid out in a local buffer and appended once: a line result has a million of these.
    char buf[128];
    // The 4 covers the opening quote, the closing quote, the colon and the space. For a
    // one-character line end, an indent of 6 and the key "scrap", a member that is not the first
    // takes 1 + 1 + 6 + 5 + 4 = 17 bytes.
    const std::size_t n = (first ? 0 : 1) + eol.size() + indent + key.size() + 4;
    // A deep indent or a long line end may not fit the local buffer; the same text is then
    // appended piece by piece.
    if (n > sizeof buf) {
        if (!first) {
            out += ',';
        }
        out += eol;
        out.append(indent, ' ');
        out += '"';
        out += key;
        out += "\": ";
        return;
    }
    char* o = buf;
    if (!first) {
        *o++ = ',';
    }
    std::memcpy(o, eol.data(), eol.size());
    o += eol.size();
    std::memset(o, ' ', indent);
    o += indent;
    *o++ = '"';
    std::memcpy(o, key.data(), key.size());
    o += key.size();
    std::memcpy(o, "\": ", 3);
    out.append(buf, n);
}

void append_integer(std::string& out, long long v) {
    // A 64-bit integer needs at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The line result's text from its totals and, per place, the operation's number, name and
// figures (`row(i)` gives {op_num, name, figures}); `drain(out)`, when given, is handed the text
// whenever it passes DRAIN_BYTES.
constexpr std::size_t DRAIN_BYTES = std::size_t(1) << 20;

template <typename Line, typename Row, typename Bn, typename Drain>
void append_line_json(std::string& out, const Line& r, std::size_t rowCount, Row row, Bn bn,
                      std::string_view eol, std::size_t indent, Drain drain) {
    // About 40 bytes per member and 13 members per row.
    const std::size_t rowBytes = 13 * (indent + 48) + 64;
    // Without a drain the whole text stays in `out`, so room for all rows is asked for at once.
    // With one, the length is tested only between rows, so the drain limit plus one row and the
    // head is enough however long the line is.
    if constexpr (std::is_same_v<Drain, std::nullptr_t>) {
        reserve_json_buffer(out, out.size() + 512 + rowCount * rowBytes);
    } else {
        reserve_json_buffer(
            out, std::min(out.size() + 512 + rowCount * rowBytes, DRAIN_BYTES + 512 + rowBytes));
    }
    const std::size_t in1 = indent + 2;
    const std::size_t in2 = indent + 4;
    const std::size_t in3 = indent + 6;
    out += '{';
    member(out, eol, in1, "hours_per_day", true);
    append_double(out, r.hours_per_day);
    member(out, eol, in1, "days");
    append_double(out, r.days);
    member(out, eol, in1, "operators_required");
    append_double(out, r.operators_required);
    member(out, eol, in1, "line_throughput_horizon");
    append_double(out, r.line_throughput_horizon);
    member(out, eol, in1, "line_throughput_phour");
    append_double(out, r.line_throughput_phour);
    member(out, eol, in1, "bottleneck");
    // `bn` is called only inside this test, because the callers' versions dereference the
    // bottleneck.
    if (r.bottleneck) {
        const auto [bnNum, bnName] = bn();
        out += '[';
        out += eol;
        out.append(in2, ' ');
        append_integer(out, bnNum);
        out += ',';
        out += eol;
        out.append(in2, ' ');
        append_json_string(out, bnName);
        out += eol;
        out.append(in1, ' ');
        out += ']';
    } else {
        out += "null";
    }
    member(out, eol, in1, "op_rows");
    if (rowCount == 0) {
        out += "[]";
    } else {
        out += '[';
        for (std::size_t i = 0; i < rowCount; ++i) {
            if constexpr (!std::is_same_v<Drain, std::nullptr_t>) {
                // Tested before a row starts, so the text is handed over between whole rows. What
                // follows the last drain stays in `out`, and the caller has to write it out.
                if (out.size() >= DRAIN_BYTES) {
                    drain(out);
                }
            }
            // The tuple holds a view of the name and a reference to the figures, so nothing is
            // copied, but the source must stay alive and unchanged while the text is built.
            const auto [opNum, opName, fig] = row(i);
            if (i != 0) {
                out += ',';
            }
            out += eol;
            out.append(in2, ' ');
            out += '{';
            member(out, eol, in3, "op_num", true);
            append_integer(out, opNum);
            member(out, eol, in3, "op_name");
            append_json_string(out, opName);
            const std::pair<std::string_view, double> numbers[] = {
                {"installed_capacity", fig.installed_capacity},
                {"setup_loss", fig.setup_loss},
                {"inefficiency_loss", fig.inefficiency_loss},
                {"scrap", fig.scrap},
                {"rework", fig.rework},
                {"availcapacity", fig.availcapacity},
                {"throughput", fig.throughput},
                {"received", fig.received},
                {"utilization", fig.utilization},
                {"uptime", fig.uptime}};
            // These keys and their order match to_json for a row; a figure added to one has to be
            // added to the other to keep both forms alike.
            for (const auto& [key, value] : numbers) {
                member(out, eol, in3, key);
                append_double(out, value);
            }
            member(out, eol, in3, "bn_flag");
            append_integer(out, fig.bn_flag);
            out += eol;
            out.append(in2, ' ');
            out += '}';
        }
        out += eol;
        out.append(in1, ' ');
        out += ']';
    }
    out += eol;
    out.append(indent, ' ');
    out += '}';
}

} // namespace

void append_json(std::string& out, const LineResult& r, std::string_view eol, std::size_t indent) {
    append_line_json(
        out, r, r.op_rows.size(),
        [&r](std::size_t i) {
            const auto& row = r.op_rows[i];
            // The row doubles as its own figures, since OperationResult has the same figure
            // members as OperationFigures.
            return std::tuple<long long, std::string_view, const OperationResult&>(
                row.op_num, row.op_name, row);
        },
        [&r] {
            return std::pair<long long, std::string_view>(r.bottleneck->op_num,
                                                          r.bottleneck->op_name);
        },
        eol, indent, nullptr);
}

// `ops` must be the operations the figures came from, in the same order: names and numbers are
// looked up by index, and `ops` must be at least as long as the figures.
void append_json(std::string& out, const LineFigures& r, std::span<const OperationInput> ops,
                 std::string_view eol, std::size_t indent,
                 const std::function<void(std::string&)>& drain) {
    auto row = [&r, ops](std::size_t i) {
        return std::tuple<long long, std::string_view, const OperationFigures&>(
            ops[i].op_num, ops[i].op_name, r.ops[i]);
    };
    auto bn = [&r, ops] {
        const auto& op = ops[*r.bottleneck];
        return std::pair<long long, std::string_view>(op.op_num, op.op_name);
    };
    // An empty function selects the nullptr version, in which the drain test is compiled out and
    // the buffer is sized for the whole text.
    if (drain) {
        append_line_json(out, r, r.ops.size(), row, bn, eol, indent, drain);
    } else {
        append_line_json(out, r, r.ops.size(), row, bn, eol, indent, nullptr);
    }
}

boost::json::object to_json(const LineResult& r) {
    boost::json::object o;
    o.emplace("hours_per_day", r.hours_per_day);
    o.emplace("days", r.days);
    o.emplace("operators_required", r.operators_required);
    o.emplace("line_throughput_horizon", r.line_throughput_horizon);
    o.emplace("line_throughput_phour", r.line_throughput_phour);
    // The bottleneck is a two-element array of number and name, or null when there is none, the
    // same shape as append_json writes.
    if (r.bottleneck) {
        boost::json::array bn;
        bn.emplace_back(r.bottleneck->op_num);
        bn.emplace_back(r.bottleneck->op_name);
        o.emplace("bottleneck", std::move(bn));
    } else {
        o.emplace("bottleneck", nullptr);
    }
    boost::json::array rows;
    rows.reserve(r.op_rows.size());
    for (const auto& row : r.op_rows) {
        rows.emplace_back(to_json(row));
    }
    o.emplace("op_rows", std::move(rows));
    return o;
}

namespace {

// A template because bare figures and full rows have the same ten members. Number and flag are
// integers and need no test.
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

template <typename Line> bool totals_finite(const Line& r) {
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
    // The totals are checked first, so a line whose totals are already infinite or NaN is turned
    // down without a walk over its operations.
    return totals_finite(r) &&
           std::all_of(r.ops.begin(), r.ops.end(), [](const auto& o) { return row_finite(o); });
}

bool all_finite(const LineResult& r) {
    return totals_finite(r) && std::all_of(r.op_rows.begin(), r.op_rows.end(),
                                           [](const auto& o) { return row_finite(o); });
}

} // namespace zal
