#include "engine/line_dynamics.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <cstdint>

namespace {

namespace dyn = zal::dynamics;

// The reference line: `n` operations of two servers each, cycle times spread evenly from 40 to
// 60 s (repeating every 20 operations), 90 % uptime, 8-hour days; MTTR 30 min, cv 0.5 and
// buffers of 5 come from the parameters. About 24,000 pieces per operation per replication
// over 1 + 20 days.
boost::json::array reference_line(int n) {
    boost::json::array ops;
    for (int i = 0; i < n; ++i) {
        const int k = i % 20;
        ops.push_back(boost::json::object{
            {"op_num", 10 * (i + 1)},
            {"op_name", "Op " + std::to_string(i + 1)},
            {"equipment_available", 2.0},
            {"cycle_time_sec", 40.0 + 20.0 * k / 19.0},
            {"availability_hours_per_day", 8.0},
            {"uptime_pct", 0.9},
        });
    }
    return ops;
}

dyn::DynamicsParameters reference_parameters() {
    dyn::DynamicsParameters p;
    p.mttr_min = 30.0;
    p.cv = 0.5;
    p.buffer = dyn::BufferCapacity{false, 5};
    return p;
}

// Arguments: operations, threads (0: every core).
void BM_SimulateLine(benchmark::State& state) {
    const auto ops = reference_line(static_cast<int>(state.range(0)));
    const auto params = reference_parameters();
    dyn::RunOptions o;
    o.days = 20;
    o.warmup_days = 1;
    o.replications = 10;
    o.threads = static_cast<int>(state.range(1));
    std::uint64_t events = 0;
    for (auto _ : state) {
        const auto r = dyn::simulate(ops, params, o);
        events += r->events;
        benchmark::DoNotOptimize(r->throughput_per_day.mean);
    }
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    state.counters["events_per_run"] =
        static_cast<double>(events) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_SimulateLine)
    ->Args({20, 1})
    ->Args({20, 2})
    ->Args({20, 0})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One replication on one thread: the figure the side-by-side comparison script sets beside
// the same model written for another simulator.
void BM_SimulateOneReplication(benchmark::State& state) {
    const auto ops = reference_line(20);
    const auto params = reference_parameters();
    dyn::RunOptions o;
    o.replications = 1;
    o.threads = 1;
    for (auto _ : state) {
        const auto r = dyn::simulate(ops, params, o);
        benchmark::DoNotOptimize(r->throughput_per_day.mean);
    }
}
BENCHMARK(BM_SimulateOneReplication)->Unit(benchmark::kMillisecond);

} // namespace
