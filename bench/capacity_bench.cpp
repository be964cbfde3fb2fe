#include "engine/capacity_analysis.h"
#include "engine/json_writer.h"
#include "engine/line_computation.h"
#include "engine/workbook.h"

#include "support/varied_line.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

namespace {

using zal::bench::varied_line;

// The varied line as stored, or (`tight`) with losses so small that the flow hardly falls along
// the line, so that many operations sit near the constraint and the plan needs many steps.
boost::json::value bench_line(int n, bool tight) {
    auto model = zal::parse_json(zal::write_json(varied_line(n)));
    if (tight) {
        for (auto& op : model.at("operations").as_array()) {
            op.as_object()["scrap_pct"] = 0.0002;
            op.as_object()["rework_pct"] = 0.0;
        }
    }
    return model;
}

// The varied line with scrap at every operation: 0.1 % to 0.25 %, so that the flow falls a
// little at each one and no later operation is fed past its capacity.
boost::json::value scrap_everywhere_line(int n) {
    auto model = zal::parse_json(zal::write_json(varied_line(n)));
    int i = 0;
    for (auto& op : model.at("operations").as_array()) {
        op.as_object()["scrap_pct"] = 0.001 + 0.0005 * (i++ % 4);
    }
    return model;
}

void BM_CapacityAnalysisWithPlan(benchmark::State& state) {
    const auto model = bench_line(static_cast<int>(state.range(0)), state.range(1) != 0);
    const double today = zal::compute_serial_line(model, 1.0).line_throughput_horizon;
    const double demand = today * 1.5;
    std::size_t steps = 0;
    bool met = false;
    for (auto _ : state) {
        const auto a = zal::analyse_capacity(model, 1.0, demand);
        steps = 0;
        for (const auto& x : a.equipment_plan->additions) {
            steps += static_cast<std::size_t>(x.added);
        }
        met = a.equipment_plan->met;
        benchmark::DoNotOptimize(a.line_throughput);
    }
    state.counters["equipment_added"] = static_cast<double>(steps);
    state.counters["met"] = met ? 1 : 0;
    state.SetLabel(state.range(1) ? "low-loss line" : "varied line");
}
BENCHMARK(BM_CapacityAnalysisWithPlan)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Every lever at every operation, without a demand.
void BM_CapacityLevers(benchmark::State& state) {
    const auto model = bench_line(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const auto a = zal::analyse_capacity(model, 1.0, std::nullopt);
        benchmark::DoNotOptimize(a.improvements.size());
    }
    state.SetLabel(state.range(1) ? "low-loss line" : "varied line");
}
BENCHMARK(BM_CapacityLevers)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// Every lever and the equipment plan for a demand 50 % above today's, on a line with scrap at
// every operation.
void BM_CapacityScrapEverywhere(benchmark::State& state) {
    const auto model = scrap_everywhere_line(static_cast<int>(state.range(0)));
    const double today = zal::compute_serial_line(model, 1.0).line_throughput_horizon;
    const double demand = today * 1.5;
    bool met = false;
    for (auto _ : state) {
        const auto a = zal::analyse_capacity(model, 1.0, demand);
        met = a.equipment_plan->met;
        benchmark::DoNotOptimize(a.line_throughput);
    }
    state.counters["met"] = met ? 1 : 0;
}
BENCHMARK(BM_CapacityScrapEverywhere)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace
