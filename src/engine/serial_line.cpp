#include "engine/serial_line.h"

#include "engine/coerce.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace zal {

namespace {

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
    kOpNum,
    kOpName,
    kEquipment,
    kOperators,
    kPieces,
    kCycle,
    kAvailability,
    kShifts,
    kSetups,
    kMinutes,
    kUptime,
    kScrap,
    kRework,
    kNone
};

Field field_of(std::string_view k) {
    switch (k.size()) {
    case 6:
        return k == "op_num" ? kOpNum : kNone;
    case 7:
        return k == "op_name" ? kOpName : kNone;
    case 9:
        return k == "scrap_pct" ? kScrap : kNone;
    case 10:
        return k == "uptime_pct" ? kUptime : k == "rework_pct" ? kRework : kNone;
    case 14:
        return k == "cycle_time_sec"   ? kCycle
               : k == "shifts_per_day" ? kShifts
               : k == "setups_per_day" ? kSetups
                                       : kNone;
    case 16:
        return k == "pieces_per_cycle" ? kPieces : kNone;
    case 17:
        return k == "minutes_per_setup" ? kMinutes : kNone;
    case 19:
        return k == "equipment_available" ? kEquipment : kNone;
    case 23:
        return k == "operators_per_equipment" ? kOperators : kNone;
    case 26:
        return k == "availability_hours_per_day" ? kAvailability : kNone;
    default:
        return kNone;
    }
}

} // namespace

namespace {

void read_operation_into(const boost::json::value& v, OperationInput& op) {
    if (!v.is_object()) {
        throw std::invalid_argument("an operation record is not an object");
    }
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
    for (const auto& kv : v.get_object()) {
        const auto& x = kv.value();
        switch (field_of(std::string_view(kv.key().data(), kv.key().size()))) {
        case kOpNum:
            op.op_num = _i(x, 0);
            break;
        case kOpName:
            op.op_name = name_text(x);
            break;
        case kEquipment:
            op.equipment_available = _f(x, 1.0);
            break;
        case kOperators:
            op.operators_per_equipment = _f(x, 1.0);
            break;
        case kPieces:
            op.pieces_per_cycle = _f(x, 1.0);
            break;
        case kCycle:
            op.cycle_time_sec = _f(x, 10.0);
            break;
        case kAvailability:
            op.availability_hours_per_day = _f(x, 8.0);
            break;
        case kShifts:
            op.shifts_per_day = _f(x, 1.0);
            break;
        case kSetups:
            op.setups_per_day = std::max(0.0, _f(x, 0.0));
            break;
        case kMinutes:
            op.minutes_per_setup = std::max(0.0, _f(x, 0.0));
            break;
        case kUptime:
            op.uptime = _clamp01(_pct01(x, 1.0));
            break;
        case kScrap:
            op.scrap = _clamp01(_pct01(x, 0.0));
            break;
        case kRework:
            op.rework = std::max(0.0, _pct01(x, 0.0));
            break;
        case kNone:
            break;
        }
    }
}

} // namespace

OperationInput read_operation(const boost::json::value& v) {
    OperationInput op;
    read_operation_into(v, op);
    return op;
}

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
    static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1e6};
    const double scale = ndigits >= 0 && ndigits <= 6 ? kPowers[ndigits] : std::pow(10.0, ndigits);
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

namespace {

double seconds_per_piece(const OperationInput& op) {
    return op.cycle_time_sec / op.pieces_per_cycle;
}

} // namespace

double installed_capacity_pday(const OperationInput& op) {
    if (op.cycle_time_sec == 0.0 || op.pieces_per_cycle == 0.0) {
        return 0.0;
    }
    const double s = seconds_per_piece(op);
    if (s == 0.0) {
        return 0.0;
    }
    const double perHour = 3600.0 / s;
    const double d = perHour * std::max(0.0, op.availability_hours_per_day) *
                     std::max(0.0, op.equipment_available);
    return std::max(0.0, d);
}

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
    return std::max(0.0, installed_capacity_pday(op) * days - setup_loss_week(op, days));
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
        if (h == lastInput_) {
            ++counts_[lastSlot_].second;
            return;
        }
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
    double lastInput_ = std::nan("");
    std::size_t lastSlot_ = 0;
};

} // namespace

namespace {

// One pass over the line: the flow does not depend on the scheduled hours, so they and the
// operator count are gathered on the way. `next(idx)` yields the operation at idx and
// `takeName` hands its name over to the result. Without rows only the line totals are
// produced (no per-operation rows, no bottleneck).
template <bool WithRows, typename Next, typename TakeName>
LineResult compute_line(std::size_t count, double daysIn, Next next, TakeName takeName) {
    LineResult res;
    const double days = normalize_days(daysIn);
    res.days = days;
    if (count == 0) {
        return res;
    }

    HoursMode mode;
    double operators = 0.0;
    if constexpr (WithRows) {
        res.op_rows.reserve(count);
    }
    double prev = 0.0;
    const OperationResult* lastFlagged = nullptr;
    for (std::size_t idx = 0; idx < count; ++idx) {
        auto&& op = next(idx);
        if (op.availability_hours_per_day > 0.0) {
            mode.add(op.availability_hours_per_day);
        }
        operators +=
            std::max(0.0, op.equipment_available * op.operators_per_equipment * op.shifts_per_day);
        const double u = op.uptime;
        const double sigma = op.scrap;
        const double rho = op.rework;

        const double D = installed_capacity_pday(op);
        const double S = setup_loss_week(op, days);
        const double K = std::max(0.0, D * days - S);
        const double R = idx == 0 ? K : std::max(0.0, prev);
        const double B = R > K ? K : R;
        const double W = std::max(0.0, B * u * rho);
        const double U = K <= 0.0 ? 0.0 : (R + W) / K;

        double A = 0.0;
        if (R + W > K) {
            A = 0.0;
        } else if (K - R > W) {
            A = K - (R + W);
        }
        A = std::max(0.0, A);

        double I = 0.0;
        if (U - u < 0.0) {
            I = 0.0;
        } else if (U > 1.0) {
            I = (1.0 - u) * K;
        } else {
            I = (U - u) * K;
        }
        I = std::max(0.0, I);

        const double G = R > K * u ? K * u : R;
        const double Q = std::max(0.0, G * sigma);

        double T = 0.0;
        if (R > K) {
            T = K - (W + I + Q);
        } else if (A < W) {
            T = K - (A + W + I + Q);
        } else {
            T = R - (I + Q);
        }
        T = std::max(0.0, T);

        if constexpr (WithRows) {
            auto& row = res.op_rows.emplace_back();
            row.op_num = op.op_num;
            row.op_name = takeName(op);
            row.installed_capacity = K;
            row.setup_loss = S;
            row.inefficiency_loss = I;
            row.scrap = Q;
            row.rework = W;
            row.availcapacity = A;
            row.throughput = T;
            row.received = R;
            row.utilization = U;
            row.uptime = u;
            row.bn_flag = U >= u ? 1 : 0;
            if (row.bn_flag) {
                lastFlagged = &row;
            }
        }
        prev = T;
    }

    res.hours_per_day = std::max(0.0001, mode.result());
    res.operators_required = operators;
    if (lastFlagged) {
        res.bottleneck = Bottleneck{lastFlagged->op_num, lastFlagged->op_name};
    }
    res.line_throughput_horizon = prev; // the last operation's throughput
    res.line_throughput_phour = res.line_throughput_horizon / (res.hours_per_day * days);
    return res;
}

} // namespace

LineResult compute_serial_line(std::span<const OperationInput> ops, double days) {
    return compute_line<true>(
        ops.size(), days, [&ops](std::size_t i) -> const OperationInput& { return ops[i]; },
        [](const OperationInput& op) { return op.op_name; });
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
    const auto* opsValue = model.get_object().if_contains("operations");
    if (!opsValue || opsValue->is_null()) {
        return compute_line<true>(
            0, days, [](std::size_t) { return OperationInput{}; },
            [](OperationInput& op) { return std::move(op.op_name); });
    }
    if (!opsValue->is_array()) {
        throw std::invalid_argument("the model's operations are not a list");
    }
    const auto& arr = opsValue->get_array();
    OperationInput current;
    return compute_line<true>(
        arr.size(), days,
        [&arr, &current](std::size_t i) -> OperationInput& {
            read_operation_into(arr[i], current);
            return current;
        },
        [](OperationInput& op) { return std::move(op.op_name); });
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

boost::json::object to_json(const LineResult& r) {
    boost::json::object o;
    o.emplace("hours_per_day", r.hours_per_day);
    o.emplace("days", r.days);
    o.emplace("operators_required", r.operators_required);
    o.emplace("line_throughput_horizon", r.line_throughput_horizon);
    o.emplace("line_throughput_phour", r.line_throughput_phour);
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

} // namespace zal
