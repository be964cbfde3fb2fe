#include "engine/json_writer.h"
#include "engine/model_catalog.h"
#include "engine/serial_line.h"
#include "engine/workbook.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <filesystem>

namespace {

// A line whose operations vary, stored as numbers (as the model tab writes them) or as
// texts (as the database tab writes most of them).
boost::json::value make_model(int n, bool texts) {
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

void BM_ComputeSerialLine(benchmark::State& state) {
    // Parsed from its file text, as every caller gets a model.
    const auto model = zal::parse_json(
        zal::write_json(make_model(static_cast<int>(state.range(0)), state.range(1) != 0)));
    for (auto _ : state) {
        auto r = zal::compute_serial_line(model, 5.0);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(state.range(1) ? "text values" : "number values");
}
BENCHMARK(BM_ComputeSerialLine)
    ->Args({5000, 0})
    ->Args({100000, 0})
    ->Args({5000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// 100 models x 1,000 operations, about 47 MB on disk.
void BM_WorkbookLoadSave(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zal_bench_workbook";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "big.zal").string();
    {
        boost::json::object models;
        for (int m = 0; m < 100; ++m) {
            auto model = make_model(1000, m % 2 == 1).as_object();
            boost::json::object rec;
            rec["line_name"] = "Model " + std::to_string(m);
            rec["operations"] = std::move(model["operations"]);
            models["Model " + std::to_string(m)] = std::move(rec);
        }
        zal::save_json_file(path, boost::json::object{{"models", std::move(models)}});
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    for (auto _ : state) {
        zal::ModelCatalog cat(path);
        cat.save();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WorkbookLoadSave)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
