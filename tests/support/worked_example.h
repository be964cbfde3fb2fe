#pragma once

#include <boost/json.hpp>

namespace zal::test {

// The three-operation line whose figures were worked out by hand: the engine's results and
// every figure of the model tab are checked against it.
inline boost::json::value worked_example_model() {
    return boost::json::parse(R"({"operations": [
      {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "operators_per_equipment": 1,
       "pieces_per_cycle": 1, "cycle_time_sec": 30, "availability_hours_per_day": 8,
       "shifts_per_day": 1, "setups_per_day": 1, "minutes_per_setup": 30,
       "uptime_pct": 0.90, "scrap_pct": 0.02, "rework_pct": 0},
      {"op_num": 20, "op_name": "Weld", "equipment_available": 1, "operators_per_equipment": 2,
       "pieces_per_cycle": 1, "cycle_time_sec": 20, "availability_hours_per_day": 8,
       "shifts_per_day": 1, "setups_per_day": 0, "minutes_per_setup": 0,
       "uptime_pct": 0.95, "scrap_pct": 0, "rework_pct": 0.05},
      {"op_num": 30, "op_name": "Pack", "equipment_available": 1, "operators_per_equipment": 1,
       "pieces_per_cycle": 2, "cycle_time_sec": 8, "availability_hours_per_day": 10,
       "shifts_per_day": 2, "setups_per_day": 2, "minutes_per_setup": 15,
       "uptime_pct": 0.80, "scrap_pct": 0.01, "rework_pct": 0}]})");
}

} // namespace zal::test
