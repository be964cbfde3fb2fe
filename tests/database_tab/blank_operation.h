#pragma once

namespace zal::test {

// The first operation of a new model as stored, written with line breaks.
inline constexpr char BLANK_OPERATION_JSON[] = R"({
  "op_num": 10,
  "op_name": "",
  "equipment_available": "1.00",
  "operators_per_equipment": "1.00",
  "pieces_per_cycle": "1.00",
  "cycle_time_sec": "10.00",
  "availability_hours_per_day": "8.00",
  "shifts_per_day": 1,
  "setups_per_day": "0.00",
  "minutes_per_setup": "0.00",
  "uptime_pct": 1.0,
  "scrap_pct": 0.0,
  "rework_pct": 0.0
})";

} // namespace zal::test
