#include "reports/comparison/comparison_session.h"

#include "engine/workbook_lines.h"
#include "support/big_workbook.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// 200 models of 1,000 operations, every second one with its values as texts: about 90 MB.
const std::string& big_book() {
    static zal::bench::TempFolder folder("zal_comparison_bench");
    static const std::string PATH = [] {
        std::string p = folder.file("scenarios.zal");
        zal::bench::write_big_workbook(p, 200, 1000);
        return p;
    }();
    return PATH;
}

// Reading the file into the computation's records: what comes before the table.
void BM_ComparisonReadFile(benchmark::State& state) {
    const auto& path = big_book();
    for (auto _ : state) {
        auto r = zal::read_workbook_lines_file(path);
        benchmark::DoNotOptimize(r.lines.models.size());
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_ComparisonReadFile)->Unit(benchmark::kMillisecond);

// After the file is read: every model computed, the rows ordered and the table's texts made.
void BM_ComparisonTableAfterRead(benchmark::State& state) {
    const auto read = zal::read_workbook_lines_file(big_book());
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = read.lines;
        zal::comparison::ComparisonSession s;
        state.ResumeTiming();
        set_lines(s, std::move(lines));
        const auto table = comparison_table(s);
        benchmark::DoNotOptimize(table.rows.size());
    }
}
BENCHMARK(BM_ComparisonTableAfterRead)->Unit(benchmark::kMillisecond);

// Opening the window's session on the file: the read and the table together.
void BM_ComparisonOpen(benchmark::State& state) {
    const auto& path = big_book();
    for (auto _ : state) {
        zal::comparison::ComparisonSession s;
        benchmark::DoNotOptimize(load_db(s, path));
        benchmark::DoNotOptimize(comparison_table(s).rows.size());
    }
}
BENCHMARK(BM_ComparisonOpen)->Unit(benchmark::kMillisecond);

// What typing in the days field costs: every model over the new horizon, and the table.
void BM_ComparisonDaysRecompute(benchmark::State& state) {
    zal::comparison::ComparisonSession s;
    load_db(s, big_book());
    const std::string texts[2] = {"5", "1"};
    int k = 0;
    for (auto _ : state) {
        s.days_text = texts[++k % 2];
        recompute(s);
        benchmark::DoNotOptimize(comparison_table(s).rows.size());
    }
}
BENCHMARK(BM_ComparisonDaysRecompute)->Unit(benchmark::kMillisecond);

// Typing a demand or clicking a caption computes no line again.
void BM_ComparisonDemandRecompute(benchmark::State& state) {
    zal::comparison::ComparisonSession s;
    load_db(s, big_book());
    const std::string texts[2] = {"5,000", "6,000"};
    int k = 0;
    for (auto _ : state) {
        s.demand_text = texts[++k % 2];
        recompute(s);
        benchmark::DoNotOptimize(comparison_table(s).rows.size());
    }
}
BENCHMARK(BM_ComparisonDemandRecompute)->Unit(benchmark::kMillisecond);

} // namespace
