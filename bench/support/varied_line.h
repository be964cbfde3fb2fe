#pragma once

#include <boost/json.hpp>

#include <cstdio>
#include <string>

namespace zal::bench {

// A line of `n` operations whose values vary, stored as numbers (as the model tab writes them)
// or, with `texts`, most of them as texts with two decimals (as the database tab writes them).
inline boost::json::value varied_line(int n, bool texts = false) {
    boost::json::array ops;
    ops.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto num = [&](double v) -> boost::json::value {
            if (texts) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", v);
                return boost::json::string(buf);
            }
            return v;
        };
        boost::json::object op;
        op["op_num"] = (i + 1) * 10;
        op["op_name"] = "Operation " + std::to_string(i + 1);
        op["equipment_available"] = num(1 + i % 3);
        op["operators_per_equipment"] = num(1 + i % 2);
        op["pieces_per_cycle"] = num(1 + i % 4);
        op["cycle_time_sec"] = num(20.0 + (i * 7) % 40 + 0.37);
        op["availability_hours_per_day"] = num(i % 5 == 0 ? 10.0 : 8.0);
        op["shifts_per_day"] = 1 + i % 3;
        op["setups_per_day"] = num(i % 3);
        op["minutes_per_setup"] = num(15.0);
        op["uptime_pct"] = 0.85 + (i % 10) * 0.01;
        op["scrap_pct"] = 0.01 * (i % 4);
        op["rework_pct"] = 0.005 * (i % 3);
        ops.push_back(std::move(op));
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

} // namespace zal::bench
