#include "reports/phase/change_list_csv.h"
#include "reports/phase/delta_change.h"
#include "reports/phase/phase_plan.h"
#include "reports/phase/phase_session.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// A 500-operation line as the database tab stores it, and an improved copy in which every
// operation differs in one field, so that detection yields one change per operation.
boost::json::value make_model(int n, bool improved) {
    boost::json::array ops;
    for (int i = 0; i < n; ++i) {
        boost::json::object op;
        op["op_num"] = (i + 1) * 10;
        op["op_name"] = "Operation " + std::to_string(i + 1);
        op["equipment_available"] = 1 + i % 3;
        op["operators_per_equipment"] = 1 + i % 2;
        op["pieces_per_cycle"] = 1;
        // Stored as texts, as the database tab writes most cells.
        op["cycle_time_sec"] = std::to_string(20 + (i * 7) % 40) + ".5";
        op["availability_hours_per_day"] = i % 5 == 0 ? 10.0 : 8.0;
        op["shifts_per_day"] = 1;
        op["setups_per_day"] = i % 3;
        op["minutes_per_setup"] = 15.0;
        op["uptime_pct"] = 0.85 + (i % 10) * 0.01;
        op["scrap_pct"] = 0.01 * (i % 4);
        op["rework_pct"] = 0.005 * (i % 3);
        if (improved) {
            switch (i % 4) {
            case 0:
                op["cycle_time_sec"] = 18.0 + (i * 7) % 40;
                break;
            case 1:
                op["uptime_pct"] = 0.97;
                break;
            case 2:
                op["equipment_available"] = 2 + i % 3;
                break;
            default:
                op["scrap_pct"] = 0.0;
                break;
            }
        }
        ops.push_back(std::move(op));
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

// One full recomputation, as every reorder step of a drag runs it (the window throttles
// those steps to one per 15 ms).
void BM_CumulativeRecomputation(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto baseline = make_model(n, false);
    auto changes = zal::phase::_detect_changes(baseline, make_model(n, true));
    if (static_cast<int>(changes.size()) != n) {
        state.SkipWithError("unexpected number of changes");
        return;
    }
    for (auto _ : state) {
        zal::phase::recompute_cumulative_kpis(&baseline, changes);
        benchmark::DoNotOptimize(changes.back().pcs_per_day);
    }
    state.counters["changes"] = static_cast<double>(changes.size());
}
BENCHMARK(BM_CumulativeRecomputation)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// What `diff` does between two models of n operations that differ in one field of each: read
// both from the workbook, detect the n changes, compute their cumulative KPIs and write the
// list as JSON.
void BM_Diff(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const boost::json::value db = boost::json::object{
        {"models", boost::json::object{{"A", make_model(n, false)}, {"B", make_model(n, true)}}}};
    const std::string baseline = "A";
    const std::string improved = "B";
    std::size_t written = 0;
    for (auto _ : state) {
        zal::phase::PhaseSession s;
        s.baseline_selection = baseline;
        s.improved_selection = improved;
        s.db = db;
        s.models = zal::phase::_extract_models_from_db(s.db);
        zal::phase::generate_changes(s);
        boost::json::array list;
        for (const auto& c : s.changes) {
            list.emplace_back(zal::phase::to_json(c));
        }
        written = boost::json::serialize(list).size();
        if (s.changes.size() != static_cast<std::size_t>(n)) {
            state.SkipWithError("unexpected number of changes");
            return;
        }
    }
    state.counters["JSON_MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_Diff)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DetectChanges(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto baseline = make_model(n, false);
    const auto improved = make_model(n, true);
    for (auto _ : state) {
        auto changes = zal::phase::_detect_changes(baseline, improved);
        benchmark::DoNotOptimize(changes.data());
    }
}
BENCHMARK(BM_DetectChanges)->Arg(500)->Unit(benchmark::kMillisecond);

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double status_mb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

// Open CSV on a saved change list of a million rows (the most a file may hold), as the window
// keeps it: the list, and what tells whether it was changed since. The counters give the
// memory the session holds and the peak while reading, both also over the file's size.
void BM_OpenChangeListCsv(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    constexpr int batch_size = 10000;
    const auto baseline = make_model(batch_size, false);
    auto batch = zal::phase::_detect_changes(baseline, make_model(batch_size, true));
    zal::phase::recompute_cumulative_kpis(&baseline, batch);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zal_change_list_bench." + std::to_string(::getpid()) + ".csv"))
                                 .string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int done = 0; done < rows; done += batch_size) {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                batch[i].seq = done + static_cast<long long>(i) + 1;
                batch[i].phase = std::to_string(1 + (done / batch_size + i) % 5);
            }
            std::string text = zal::phase::changes_to_csv(batch);
            // Only the first batch keeps its header.
            out << (done == 0 ? text : text.substr(text.find("\r\n") + 2));
        }
    }
    const double file_mb = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        const double before = status_mb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        zal::phase::PhaseSession s;
        if (const auto m = zal::phase::open_csv(s, path)) {
            state.SkipWithError(m->text.c_str());
            break;
        }
        benchmark::DoNotOptimize(zal::phase::has_unsaved_edits(s));
        held = status_mb("VmRSS") - before;
        peak = status_mb("VmHWM") - before;
        if (s.changes.size() != static_cast<std::size_t>(rows)) {
            state.SkipWithError("unexpected number of changes");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["file_MB"] = file_mb;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = peak;
    state.counters["held_per_file"] = held / file_mb;
    state.counters["peak_per_file"] = peak / file_mb;
}
BENCHMARK(BM_OpenChangeListCsv)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
