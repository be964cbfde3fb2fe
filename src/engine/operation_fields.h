#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// The thirteen fields of an operation record as the computation reads them: one table gives
// each key, how its value is coerced and what it takes when absent or unreadable. The record
// readers (the JSON tree, the typed workbook reader) and the defaults of OperationInput all
// come from it.

namespace zal {

// How a field's value becomes a number.
enum class FieldReading : unsigned char {
    integer,         // _i
    text,            // the text, trimmed of surrounding blanks
    number,          // _f
    number_floored,  // _f, then floored at 0
    fraction,        // _pct01, then _clamp01
    fraction_floored // _pct01, then floored at 0
};

struct OperationFieldSpec {
    std::string_view key;
    FieldReading reading;
    double fallback; // absent, empty or not a number
};

// The fields in record order; OperationField names their places.
enum OperationField : unsigned char {
    OP_NUM,
    OP_NAME,
    EQUIPMENT_AVAILABLE,
    OPERATORS_PER_EQUIPMENT,
    PIECES_PER_CYCLE,
    CYCLE_TIME_SEC,
    AVAILABILITY_HOURS_PER_DAY,
    SHIFTS_PER_DAY,
    SETUPS_PER_DAY,
    MINUTES_PER_SETUP,
    UPTIME_PCT,
    SCRAP_PCT,
    REWORK_PCT,
    OPERATION_FIELD_COUNT
};

inline constexpr OperationFieldSpec OPERATION_FIELDS[OPERATION_FIELD_COUNT] = {
    {"op_num", FieldReading::integer, 0.0},
    {"op_name", FieldReading::text, 0.0},
    {"equipment_available", FieldReading::number, 1.0},
    {"operators_per_equipment", FieldReading::number, 1.0},
    {"pieces_per_cycle", FieldReading::number, 1.0},
    {"cycle_time_sec", FieldReading::number, 10.0},
    {"availability_hours_per_day", FieldReading::number, 8.0},
    {"shifts_per_day", FieldReading::number, 1.0},
    {"setups_per_day", FieldReading::number_floored, 0.0},
    {"minutes_per_setup", FieldReading::number_floored, 0.0},
    {"uptime_pct", FieldReading::fraction, 1.0},
    {"scrap_pct", FieldReading::fraction, 0.0},
    {"rework_pct", FieldReading::fraction_floored, 0.0},
};

constexpr double field_default(OperationField f) {
    return OPERATION_FIELDS[f].fallback;
}

// One operation's fields after coercion, as the computation reads them.
struct OperationInput {
    long long op_num = static_cast<long long>(field_default(OP_NUM));
    std::string op_name;
    double equipment_available = field_default(EQUIPMENT_AVAILABLE);
    double operators_per_equipment = field_default(OPERATORS_PER_EQUIPMENT);
    double pieces_per_cycle = field_default(PIECES_PER_CYCLE);
    double cycle_time_sec = field_default(CYCLE_TIME_SEC);
    double availability_hours_per_day = field_default(AVAILABILITY_HOURS_PER_DAY);
    double shifts_per_day = field_default(SHIFTS_PER_DAY);
    double setups_per_day = field_default(SETUPS_PER_DAY);       // floored at 0
    double minutes_per_setup = field_default(MINUTES_PER_SETUP); // floored at 0
    double uptime = field_default(UPTIME_PCT);                   // fraction 0-1
    double scrap = field_default(SCRAP_PCT);                     // fraction 0-1
    double rework = field_default(REWORK_PCT);                   // fraction, at least 0
};

// Sets the field named `key` as read_operation reads it from a JSON value, or from the text
// of a JSON string; other keys change nothing.
void assign_operation_field(OperationInput& op, std::string_view key, const boost::json::value& x);
void assign_operation_field(OperationInput& op, std::string_view key, std::string_view text);

// Reads one operation record with the coercions and defaults of the computation.
// Throws std::invalid_argument when `op` is not an object.
OperationInput read_operation(const boost::json::value& op);
// The same into a held operation, whose name keeps its room for the next record.
void read_operation_into(const boost::json::value& op, OperationInput& into);

} // namespace zal
