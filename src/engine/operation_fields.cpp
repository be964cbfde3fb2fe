/*
 * Turns operation records into typed inputs, driven by the field table in the header. A key is
 * first resolved to a field by its length and then its bytes, and the field's table row selects,
 * at compile time, the coercion and the fallback. The public functions either set one field or
 * read a whole record, which resets every field before assigning the keys found. JSON values and
 * plain text take the same path through templates, so both are read by the same rules.
 */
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

// The size test comes first because memcmp reads key.size() bytes from `k`, which a shorter view
// would not have. The length is a compile-time constant, so the comparison can be inlined.
template <std::size_t F> [[gnu::always_inline]] inline bool is_key(std::string_view k) {
    constexpr std::string_view key = OPERATION_FIELDS[F].key;
    return k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0;
}

constexpr std::size_t key_length(OperationField f) {
    return OPERATION_FIELDS[f].key.size();
}

// The field a key names, OPERATION_FIELD_COUNT for none: one jump on the key's length, then a
// comparison with the keys of that length. Two fields of one length need a shared case, which
// the compiler demands by refusing a repeated label.
[[gnu::always_inline]] inline OperationField field_of(std::string_view k) {
    // These lengths share a case below: 10 characters for uptime_pct and rework_pct, 14 for the
    // cycle, shifts and setups keys. Renaming one key to another length breaks the build here
    // instead of leaving that key unmatched.
    static_assert(key_length(UPTIME_PCT) == key_length(REWORK_PCT));
    static_assert(key_length(CYCLE_TIME_SEC) == key_length(SHIFTS_PER_DAY) &&
                  key_length(CYCLE_TIME_SEC) == key_length(SETUPS_PER_DAY));
    constexpr OperationField no_field = OPERATION_FIELD_COUNT;
    switch (k.size()) {
    case key_length(OP_NUM):
        return is_key<OP_NUM>(k) ? OP_NUM : no_field;
    case key_length(OP_NAME):
        return is_key<OP_NAME>(k) ? OP_NAME : no_field;
    case key_length(SCRAP_PCT):
        return is_key<SCRAP_PCT>(k) ? SCRAP_PCT : no_field;
    case key_length(UPTIME_PCT):
        return is_key<UPTIME_PCT>(k) ? UPTIME_PCT : is_key<REWORK_PCT>(k) ? REWORK_PCT : no_field;
    case key_length(CYCLE_TIME_SEC):
        return is_key<CYCLE_TIME_SEC>(k)   ? CYCLE_TIME_SEC
               : is_key<SHIFTS_PER_DAY>(k) ? SHIFTS_PER_DAY
               : is_key<SETUPS_PER_DAY>(k) ? SETUPS_PER_DAY
                                           : no_field;
    case key_length(PIECES_PER_CYCLE):
        return is_key<PIECES_PER_CYCLE>(k) ? PIECES_PER_CYCLE : no_field;
    case key_length(MINUTES_PER_SETUP):
        return is_key<MINUTES_PER_SETUP>(k) ? MINUTES_PER_SETUP : no_field;
    case key_length(EQUIPMENT_AVAILABLE):
        return is_key<EQUIPMENT_AVAILABLE>(k) ? EQUIPMENT_AVAILABLE : no_field;
    case key_length(OPERATORS_PER_EQUIPMENT):
        return is_key<OPERATORS_PER_EQUIPMENT>(k) ? OPERATORS_PER_EQUIPMENT : no_field;
    case key_length(AVAILABILITY_HOURS_PER_DAY):
        return is_key<AVAILABILITY_HOURS_PER_DAY>(k) ? AVAILABILITY_HOURS_PER_DAY : no_field;
    default:
        return no_field;
    }
}

// Strings are trimmed and null becomes an empty name. Other values go through text_form, and one
// for which it gives no text also becomes an empty name.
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
    // The row is a compile-time constant, so just one branch is instantiated per field. This keeps
    // the null entries of NUMBER_MEMBERS, which belong to the number and the name, from being
    // dereferenced.
    constexpr OperationFieldSpec row = OPERATION_FIELDS[F];
    if constexpr (row.reading == FieldReading::integer) {
        op.op_num = _i(x, static_cast<long long>(row.fallback));
    } else if constexpr (row.reading == FieldReading::text) {
        op.op_name = name_text(x);
    } else if constexpr (row.reading == FieldReading::number) {
        op.*NUMBER_MEMBERS[F] = _f(x, row.fallback);
    } else if constexpr (row.reading == FieldReading::number_floored) {
        // With 0.0 as the first argument, std::max returns 0.0 for a NaN as well as for a negative
        // number; swapping the arguments would let the NaN through.
        op.*NUMBER_MEMBERS[F] = std::max(0.0, _f(x, row.fallback));
    } else if constexpr (row.reading == FieldReading::fraction) {
        // Clamped on both sides, whereas the floored fraction below has no upper limit and may
        // exceed 1.
        op.*NUMBER_MEMBERS[F] = _clamp01(_pct01(x, row.fallback));
    } else {
        // Fails the build if a new kind of reading is added without a branch of its own, which
        // would otherwise be read as a floored fraction.
        static_assert(row.reading == FieldReading::fraction_floored);
        op.*NUMBER_MEMBERS[F] = std::max(0.0, _pct01(x, row.fallback));
    }
}

// One case per field: a jump, where a chain of tests would cost a compare per field. The
// compiler warns here when a field is added to the table without its case.
template <typename X>
[[gnu::always_inline]] inline void assign_key(OperationInput& op, std::string_view key,
                                              const X& x) {
    switch (field_of(key)) {
    case OP_NUM:
        return set_field<OP_NUM>(op, x);
    case OP_NAME:
        return set_field<OP_NAME>(op, x);
    case EQUIPMENT_AVAILABLE:
        return set_field<EQUIPMENT_AVAILABLE>(op, x);
    case OPERATORS_PER_EQUIPMENT:
        return set_field<OPERATORS_PER_EQUIPMENT>(op, x);
    case PIECES_PER_CYCLE:
        return set_field<PIECES_PER_CYCLE>(op, x);
    case CYCLE_TIME_SEC:
        return set_field<CYCLE_TIME_SEC>(op, x);
    case AVAILABILITY_HOURS_PER_DAY:
        return set_field<AVAILABILITY_HOURS_PER_DAY>(op, x);
    case SHIFTS_PER_DAY:
        return set_field<SHIFTS_PER_DAY>(op, x);
    case SETUPS_PER_DAY:
        return set_field<SETUPS_PER_DAY>(op, x);
    case MINUTES_PER_SETUP:
        return set_field<MINUTES_PER_SETUP>(op, x);
    case UPTIME_PCT:
        return set_field<UPTIME_PCT>(op, x);
    case SCRAP_PCT:
        return set_field<SCRAP_PCT>(op, x);
    case REWORK_PCT:
        return set_field<REWORK_PCT>(op, x);
    // An unknown key ends here and leaves the operation as it was, so extra entries in a record
    // are harmless to the reading.
    case OPERATION_FIELD_COUNT:
        return;
    }
}

// Every field back to its default, the name cleared in place so it keeps its buffer.
template <std::size_t... F> void reset_fields(OperationInput& op, std::index_sequence<F...>) {
    // Each index arrives as an integral_constant, because its value must be part of the argument's
    // type for the constexpr row and the branch choice. Fallbacks are stored directly: 1.0 for
    // uptime is already a fraction and needs no percent reading.
    const auto reset = [&op](auto f) {
        constexpr OperationFieldSpec row = OPERATION_FIELDS[decltype(f)::value];
        if constexpr (row.reading == FieldReading::integer) {
            op.op_num = static_cast<long long>(row.fallback);
        } else if constexpr (row.reading == FieldReading::text) {
            op.op_name.clear();
        } else {
            op.*NUMBER_MEMBERS[decltype(f)::value] = row.fallback;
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
    // Must precede the loop: a key missing from this record would otherwise keep the previous
    // record's value. The type check above comes earlier still, so a rejected value leaves `op`
    // untouched.
    reset_fields(op, AllFields{});
    for (const auto& kv : v.get_object()) {
        assign_key(op, std::string_view(kv.key().data(), kv.key().size()), kv.value());
    }
}

OperationInput read_operation(const boost::json::value& v) {
    OperationInput op;
    // A fresh operation has no buffer to reuse; loops over many records do better with
    // read_operation_into and one held operation.
    read_operation_into(v, op);
    return op;
}

} // namespace zal
