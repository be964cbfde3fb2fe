#include "engine/operation_fields.h"

#include "engine/coerce.h"

#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zal {

namespace {

// Where each numeric field is kept; the number and the name have their own types.
constexpr double OperationInput::*NUMBER_MEMBERS[OPERATION_FIELD_COUNT] = {
    nullptr,
    nullptr,
    &OperationInput::equipment_available,
    &OperationInput::operators_per_equipment,
    &OperationInput::pieces_per_cycle,
    &OperationInput::cycle_time_sec,
    &OperationInput::availability_hours_per_day,
    &OperationInput::shifts_per_day,
    &OperationInput::setups_per_day,
    &OperationInput::minutes_per_setup,
    &OperationInput::uptime,
    &OperationInput::scrap,
    &OperationInput::rework,
};

using AllFields = std::make_index_sequence<OPERATION_FIELD_COUNT>;

// The field a key names, OPERATION_FIELD_COUNT for none. Each key is compared only when the
// lengths agree, against a constant of known length, so no key costs a general comparison.
template <std::size_t... F>
[[gnu::always_inline]] inline std::size_t field_of(std::string_view k, std::index_sequence<F...>) {
    std::size_t found = OPERATION_FIELD_COUNT;
    (void)((k.size() == OPERATION_FIELDS[F].key.size() &&
                    std::memcmp(k.data(), OPERATION_FIELDS[F].key.data(),
                                OPERATION_FIELDS[F].key.size()) == 0
                ? (found = F, true)
                : false) ||
           ...);
    return found;
}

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

std::string name_text(std::string_view text) {
    return std::string(trim(text));
}

// One field as its table row reads it; `x` is a JSON value or the text of a JSON string,
// which the coercions read alike.
template <std::size_t F, typename X>
[[gnu::always_inline]] inline void set_field(OperationInput& op, const X& x) {
    constexpr OperationFieldSpec spec = OPERATION_FIELDS[F];
    if constexpr (spec.reading == FieldReading::integer) {
        op.op_num = _i(x, static_cast<long long>(spec.fallback));
    } else if constexpr (spec.reading == FieldReading::text) {
        op.op_name = name_text(x);
    } else if constexpr (spec.reading == FieldReading::number) {
        op.*NUMBER_MEMBERS[F] = _f(x, spec.fallback);
    } else if constexpr (spec.reading == FieldReading::number_floored) {
        op.*NUMBER_MEMBERS[F] = std::max(0.0, _f(x, spec.fallback));
    } else if constexpr (spec.reading == FieldReading::fraction) {
        op.*NUMBER_MEMBERS[F] = _clamp01(_pct01(x, spec.fallback));
    } else {
        static_assert(spec.reading == FieldReading::fraction_floored);
        op.*NUMBER_MEMBERS[F] = std::max(0.0, _pct01(x, spec.fallback));
    }
}

template <typename X, std::size_t... F>
[[gnu::always_inline]] inline void assign_field(OperationInput& op, std::size_t field, const X& x,
                                                std::index_sequence<F...>) {
    (void)((field == F ? (set_field<F>(op, x), true) : false) || ...);
}

template <typename X>
[[gnu::always_inline]] inline void assign_key(OperationInput& op, std::string_view key,
                                              const X& x) {
    assign_field(op, field_of(key, AllFields{}), x, AllFields{});
}

// Every field back to its default, the name cleared in place so it keeps its buffer.
template <std::size_t... F> void reset_fields(OperationInput& op, std::index_sequence<F...>) {
    const auto reset = [&op](auto f) {
        constexpr OperationFieldSpec spec = OPERATION_FIELDS[decltype(f)::value];
        if constexpr (spec.reading == FieldReading::integer) {
            op.op_num = static_cast<long long>(spec.fallback);
        } else if constexpr (spec.reading == FieldReading::text) {
            op.op_name.clear();
        } else {
            op.*NUMBER_MEMBERS[decltype(f)::value] = spec.fallback;
        }
    };
    (reset(std::integral_constant<std::size_t, F>{}), ...);
}

} // namespace

void assign_operation_field(OperationInput& op, std::string_view key, const boost::json::value& x) {
    assign_key(op, key, x);
}

void assign_operation_field(OperationInput& op, std::string_view key, std::string_view text) {
    assign_key(op, key, text);
}

void read_operation_into(const boost::json::value& v, OperationInput& op) {
    if (!v.is_object()) {
        throw std::invalid_argument("an operation record is not an object");
    }
    reset_fields(op, AllFields{});
    for (const auto& kv : v.get_object()) {
        assign_key(op, std::string_view(kv.key().data(), kv.key().size()), kv.value());
    }
}

OperationInput read_operation(const boost::json::value& v) {
    OperationInput op;
    read_operation_into(v, op);
    return op;
}

} // namespace zal
