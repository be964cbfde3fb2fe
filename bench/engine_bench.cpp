/*
 * Times the serial-line calculation on the same generated lines in five forms, from a parsed JSON
 * model down to bare totals, so that the gap between two forms shows what one of them saves. The
 * typed forms share one preparation: the line is written to text, parsed, and each operation
 * passed through read_operation. Input is built before the timed loop, and a figure of each result
 * goes to DoNotOptimize so that the compiler cannot drop the work. The other benchmarks load and
 * save a workbook file through the store, and run the typed reader over workbook text held in
 * memory.
 */
#include "engine/json_writer.h"
#include "engine/line_computation.h"
#include "engine/workbook.h"
#include "engine/workbook_lines.h"
#include "engine/workbook_store.h"

#include "support/varied_line.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <filesystem>

namespace {

using zal::bench::varied_line;

void BM_ComputeSerialLine(benchmark::State& state) {
    // Parsed from its file text, as every caller gets a model.
    const auto model = zal::parse_json(
        zal::write_json(varied_line(static_cast<int>(state.range(0)), state.range(1) != 0)));
    for (auto _ : state) {
        auto r = zal::compute_serial_line(model, 5.0);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    // Counts operations, not calls, so the reported rate per second can be compared between 5,000
    // and 100,000 operations.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(state.range(1) ? "text values" : "number values");
}
// The second argument picks how the figures are stored: 0 for numbers, 1 for text.
BENCHMARK(BM_ComputeSerialLine)
    ->Args({5000, 0})
    ->Args({100000, 0})
    ->Args({5000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// The computation alone, on operations already read into their typed form.
void BM_ComputeSerialLineTyped(benchmark::State& state) {
    const auto model =
        zal::parse_json(zal::write_json(varied_line(static_cast<int>(state.range(0)))));
    std::vector<zal::OperationInput> ops;
    // Reading the operations stays outside the loop. Set against BM_ComputeSerialLine with number
    // values at the same size, the difference is the cost of getting typed inputs out of the JSON.
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    for (auto _ : state) {
        auto r = zal::compute_serial_line(ops, 5.0);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeSerialLineTyped)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same into a held result, as a caller that reruns one line does: no allocation per run.
void BM_ComputeSerialLineTypedInto(benchmark::State& state) {
    const auto model =
        zal::parse_json(zal::write_json(varied_line(static_cast<int>(state.range(0)))));
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    // Must stay outside the loop: the result keeps its storage from one pass to the next, and a
    // new one in each pass would bring the allocations back.
    zal::LineResult r;
    for (auto _ : state) {
        zal::compute_serial_line(ops, 5.0, r);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeSerialLineTypedInto)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Figures by place into a held result: nothing is copied from the input, nothing allocated.
void BM_ComputeSerialLineFigures(benchmark::State& state) {
    const auto model =
        zal::parse_json(zal::write_json(varied_line(static_cast<int>(state.range(0)))));
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    zal::LineFigures r;
    for (auto _ : state) {
        // Takes the same operations and the same 5.0 as the forms above; only the kind of result
        // differs, so the times can be set side by side.
        zal::compute_serial_line_figures(ops, 5.0, r);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeSerialLineFigures)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The line totals alone.
void BM_ComputeSerialLineTotals(benchmark::State& state) {
    const auto model =
        zal::parse_json(zal::write_json(varied_line(static_cast<int>(state.range(0)))));
    std::vector<zal::OperationInput> ops;
    for (const auto& op : model.at("operations").as_array()) {
        ops.push_back(zal::read_operation(op));
    }
    for (auto _ : state) {
        auto r = zal::compute_serial_line_totals(ops, 5.0);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeSerialLineTotals)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100 models x 1,000 operations, about 47 MB on disk.
void BM_WorkbookLoadSave(benchmark::State& state) {
    // The whole folder is deleted at the end, so nothing else may be kept in it.
    const auto dir = std::filesystem::temp_directory_path() / "zal_bench_workbook";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "big.zal").string();
    {
        // The inner block frees the built models before the timed loop, so their memory is not
        // held while the store loads its own copy.
        boost::json::object models;
        for (int m = 0; m < 100; ++m) {
            // Odd-numbered models hold text values and even ones numbers, 50 of each, so one load
            // meets both forms.
            auto model = varied_line(1000, m % 2 == 1).as_object();
            boost::json::object rec;
            rec["line_name"] = "Model " + std::to_string(m);
            rec["operations"] = std::move(model["operations"]);
            models["Model " + std::to_string(m)] = std::move(rec);
        }
        zal::save_json_file(path, boost::json::object{{"models", std::move(models)}});
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    for (auto _ : state) {
        // A new store in each pass makes the file be read again; its destruction falls inside the
        // timed loop too.
        zal::WorkbookStore store(path);
        benchmark::DoNotOptimize(store.save().ok());
    }
    std::filesystem::remove_all(dir);
}
// With a fixed count the library does not call the function again with growing counts to find one,
// which would build and write the workbook anew each time.
BENCHMARK(BM_WorkbookLoadSave)->Unit(benchmark::kMillisecond)->Iterations(5);

// A workbook of n models holding one operation each, as the typed reader of `compute` reads it.
std::string one_operation_models(int n) {
    std::string text = "{\n  \"models\": {";
    for (int m = 0; m < n; ++m) {
        // The comma goes before each model but the first, so the text is valid JSON for any n,
        // with an empty "models" object for 0. The number makes each key unique.
        text += m ? ",\n    \"Model " : "\n    \"Model ";
        text += std::to_string(m);
        text += R"(": {"line_name": "L", "operations": [{"op_num": 10, "op_name": "Cut", )"
                R"("equipment_available": 1, "cycle_time_sec": 30, "uptime_pct": 95}]})";
    }
    return text + "\n  }\n}\n";
}

void BM_ReadWorkbookLinesManyModels(benchmark::State& state) {
    const std::string text = one_operation_models(static_cast<int>(state.range(0)));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zal::read_workbook_lines(text).models.size());
    }
}
// The second size is twice the first, so a time that grows much more than twofold means the
// reader's cost per model rises with their number.
BENCHMARK(BM_ReadWorkbookLinesManyModels)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same file read for one model named near its end: the others are skipped unread.
void BM_ReadWorkbookLinesOneModel(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const std::string text = one_operation_models(n);
    // The last key in the text: for 200,000 models it is "Model 199999", so the reader has to get
    // past 199,999 others before it finds the one asked for.
    const std::string name = "Model " + std::to_string(n - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zal::read_workbook_lines(text, name).models.size());
    }
}
BENCHMARK(BM_ReadWorkbookLinesOneModel)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
