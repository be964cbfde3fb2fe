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

// Keys are found by a hash of their length and second letter into a small table built from
// the field table, then compared once against the one key that can match, a constant.
constexpr std::size_t KEY_SLOTS = 64;

constexpr std::size_t key_slot(std::string_view k) {
    return (k.size() + 2 * static_cast<unsigned char>(k[1])) % KEY_SLOTS;
}

struct KeyTable {
    OperationField field[KEY_SLOTS];
    bool distinct = true;
};

constexpr KeyTable make_key_table() {
    KeyTable t{};
    for (auto& f : t.field) {
        f = OPERATION_FIELD_COUNT;
    }
    for (std::size_t f = 0; f < OPERATION_FIELD_COUNT; ++f) {
        auto& slot = t.field[key_slot(OPERATION_FIELDS[f].key)];
        t.distinct = t.distinct && slot == OPERATION_FIELD_COUNT;
        slot = static_cast<OperationField>(f);
    }
    return t;
}

constexpr KeyTable KEYS = make_key_table();
static_assert(KEYS.distinct, "two field keys share a slot: change key_slot");

// The only field `k` can name, OPERATION_FIELD_COUNT for none; the caller compares the key.
[[gnu::always_inline]] inline OperationField candidate_field(std::string_view k) {
    return k.size() < 2 ? OPERATION_FIELD_COUNT : KEYS.field[key_slot(k)];
}

template <std::size_t F> [[gnu::always_inline]] inline bool is_key(std::string_view k) {
    constexpr std::string_view key = OPERATION_FIELDS[F].key;
    return k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0;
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

template <std::size_t F, typename X>
[[gnu::always_inline]] inline void set_if_key(OperationInput& op, std::string_view key,
                                              const X& x) {
    if (is_key<F>(key)) {
        set_field<F>(op, x);
    }
}

// One case per field: a jump, where a chain of tests would cost a compare per field. The
// compiler warns here when a field is added to the table without its case.
template <typename X>
[[gnu::always_inline]] inline void assign_key(OperationInput& op, std::string_view key,
                                              const X& x) {
    switch (candidate_field(key)) {
    case OP_NUM:
        return set_if_key<OP_NUM>(op, key, x);
    case OP_NAME:
        return set_if_key<OP_NAME>(op, key, x);
    case EQUIPMENT_AVAILABLE:
        return set_if_key<EQUIPMENT_AVAILABLE>(op, key, x);
    case OPERATORS_PER_EQUIPMENT:
        return set_if_key<OPERATORS_PER_EQUIPMENT>(op, key, x);
    case PIECES_PER_CYCLE:
        return set_if_key<PIECES_PER_CYCLE>(op, key, x);
    case CYCLE_TIME_SEC:
        return set_if_key<CYCLE_TIME_SEC>(op, key, x);
    case AVAILABILITY_HOURS_PER_DAY:
        return set_if_key<AVAILABILITY_HOURS_PER_DAY>(op, key, x);
    case SHIFTS_PER_DAY:
        return set_if_key<SHIFTS_PER_DAY>(op, key, x);
    case SETUPS_PER_DAY:
        return set_if_key<SETUPS_PER_DAY>(op, key, x);
    case MINUTES_PER_SETUP:
        return set_if_key<MINUTES_PER_SETUP>(op, key, x);
    case UPTIME_PCT:
        return set_if_key<UPTIME_PCT>(op, key, x);
    case SCRAP_PCT:
        return set_if_key<SCRAP_PCT>(op, key, x);
    case REWORK_PCT:
        return set_if_key<REWORK_PCT>(op, key, x);
    case OPERATION_FIELD_COUNT:
        return;
    }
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
