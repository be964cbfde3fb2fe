#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/logic/kpi_cards.h"
#include "model_tab/logic/sheet_rows.h"
#include "model_tab/model_app.h"
#include "model_tab/parts/process_sheet.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include "support/scripted_dialog_service.h"

#include "support/qt_bench_main.h"
#include "support/varied_line.h"

namespace {

using zal::bench::varied_line;

// The sheet rows of a model's operations, as the tab loads them.
struct SheetRows {
    QList<QStringList> rows;
    QList<zal::RowOrigin> origins;
};

SheetRows sheet_rows(const boost::json::value& model) {
    SheetRows out;
    for (const auto& op : model.at("operations").as_array()) {
        zal::RowOrigin origin;
        out.rows.push_back(zal::row_from_record(op, &origin));
        out.origins.push_back(origin);
    }
    return out;
}

// The computation's inputs of the operations read from a sheet, as a run hands them over.
std::vector<zal::OperationInput> line_inputs(const std::vector<zal::SheetOperation>& ops) {
    std::vector<zal::OperationInput> inputs;
    inputs.reserve(ops.size());
    for (const auto& op : ops) {
        inputs.push_back(zal::to_input(op));
    }
    return inputs;
}

void BM_LoadRows(benchmark::State& state) {
    const auto model = varied_line(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SheetRows loaded = sheet_rows(model);
        benchmark::DoNotOptimize(loaded.rows.size());
    }
}
BENCHMARK(BM_LoadRows)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ReadAndCompute(benchmark::State& state) {
    const SheetRows loaded = sheet_rows(varied_line(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const auto ops = zal::read_sheet_operations(loaded.rows, loaded.origins);
        auto r = zal::compute_serial_line(line_inputs(ops), 5.0);
        benchmark::DoNotOptimize(r.line_throughput_horizon);
    }
}
BENCHMARK(BM_ReadAndCompute)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ChartPlot(benchmark::State& state) {
    zal::ThroughputChart chart;
    chart.resize(zal::ThroughputChart::FIGURE_WIDTH, zal::ThroughputChart::FIGURE_HEIGHT);
    chart.show();
    const auto result =
        zal::compute_serial_line(varied_line(static_cast<int>(state.range(0))), 1.0);
    for (auto _ : state) {
        chart.plot(result); // clears, lays out and draws into the paint buffers
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ChartPlot)->Arg(3)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ChartPng180(benchmark::State& state) {
    zal::ThroughputChart chart;
    chart.resize(zal::ThroughputChart::FIGURE_WIDTH, zal::ThroughputChart::FIGURE_HEIGHT);
    chart.show();
    chart.plot(zal::compute_serial_line(varied_line(static_cast<int>(state.range(0))), 1.0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.render_image(180.0).width());
    }
}
BENCHMARK(BM_ChartPng180)->Arg(3)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SheetLoad(benchmark::State& state) {
    zal::ProcessSheet sheet;
    sheet.resize(1500, 500);
    sheet.show();
    const auto model = varied_line(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sheet.load_operations(&model.at("operations").as_array());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SheetLoad)->Arg(5000)->Unit(benchmark::kMillisecond);

// The steps of one simulation run on a loaded sheet: capacity column, reading, computing,
// bottleneck mark and chart.
void BM_SheetRun(benchmark::State& state) {
    zal::ProcessSheet sheet;
    sheet.resize(1500, 500);
    sheet.show();
    zal::ThroughputChart chart;
    chart.resize(zal::ThroughputChart::FIGURE_WIDTH, zal::ThroughputChart::FIGURE_HEIGHT);
    chart.show();
    const auto model = varied_line(static_cast<int>(state.range(0)));
    sheet.load_operations(&model.at("operations").as_array());
    for (auto _ : state) {
        sheet.refresh_installed_capacity();
        const auto r = zal::compute_serial_line(line_inputs(sheet.read_operations()), 1.0);
        benchmark::DoNotOptimize(zal::kpi_texts(r, 0.0));
        sheet.highlight_bottleneck(r.bottleneck ? std::optional<long long>(r.bottleneck->op_num)
                                                : std::nullopt);
        chart.plot(r);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SheetRun)->Arg(3)->Arg(5000)->Unit(benchmark::kMillisecond);

// A tab on a workbook holding a short and a long model, the long one selected first.
struct TabOnWorkbook {
    explicit TabOnWorkbook(int long_line) {
        boost::json::object models;
        models["A long line"] = varied_line(long_line);
        models["B short line"] = varied_line(3);
        boost::json::object book;
        book["models"] = std::move(models);
        path = QDir(dir.path()).filePath(QStringLiteral("book.zal"));
        zal::save_json_file(path.toStdString(), book);
        tab = std::make_unique<zal::ModelApp>(dialogs, path);
        tab->resize(1550, 900);
        tab->show();
        QApplication::processEvents();
    }
    void select(const QString& name) {
        tab->process_selector()->setCurrentText(name);
        tab->on_select_model();
    }
    QTemporaryDir dir;
    QString path;
    zal::ScriptedDialogService dialogs;
    std::unique_ptr<zal::ModelApp> tab;
};

// Choosing a model in the selector: baseline copy, sheet load and the first run.
void BM_TabSelectModel(benchmark::State& state) {
    TabOnWorkbook w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.select(QStringLiteral("B short line"));
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
        w.select(QStringLiteral("A long line"));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TabSelectModel)->Arg(5000)->Unit(benchmark::kMillisecond);

// Opening the tab on the file: reading the workbook, building the tab, loading the first
// model (the long one) and its first run.
void BM_TabOpen(benchmark::State& state) {
    TabOnWorkbook w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto tab = std::make_unique<zal::ModelApp>(w.dialogs, w.path);
        tab->resize(1550, 900);
        tab->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(tab->process_sheet()->row_count());
        state.PauseTiming();
        tab.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabOpen)->Arg(5000)->Unit(benchmark::kMillisecond);

// One run: capacity column, reading, computing, cards, trends, highlight and chart, with
// the repaint that follows.
void BM_TabRunSimulation(benchmark::State& state) {
    TabOnWorkbook w(5000);
    if (state.range(0) == 3) {
        w.select(QStringLiteral("B short line"));
    }
    for (auto _ : state) {
        w.tab->run_simulation();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TabRunSimulation)->Arg(3)->Arg(5000)->Unit(benchmark::kMillisecond);

// Export to PDF after the file dialog: the fresh run, the chart's 180-dpi PNG, the layout of
// the whole report and the file written in place.
void BM_TabExportPdf(benchmark::State& state) {
    TabOnWorkbook w(5000);
    if (state.range(0) == 3) {
        w.select(QStringLiteral("B short line"));
    }
    const QString pdf = w.dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        w.dialogs.clear();
        w.dialogs.queue_path(pdf);
        w.tab->export_to_pdf();
        state.PauseTiming();
        const auto shown = w.dialogs.records_of(QStringLiteral("message_dialog"));
        if (shown.size() != 1 || shown[0].title != QStringLiteral("Done")) {
            state.SkipWithError("the export failed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabExportPdf)->Arg(3)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
