/*
 * Times how long a capacity window takes to bring its results up to date after one input field
 * changes. Each benchmark writes a generated line as the model "Line" into a workbook in a
 * temporary folder, opens a window on that file and shows it, all before the timed loop. A timed
 * pass sets the field, calls recompute_now and runs the pending events. The field alternates
 * between two values, so no pass repeats the input of the one before.
 */
#include "report_windows/capacity/capacity_window.h"

#include "engine/json_writer.h"
#include "engine/line_computation.h"
#include "support/scripted_dialog_service.h"

#include "support/qt_bench_main.h"
#include "support/varied_line.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>

namespace {

// What the user waits for after typing a demand: the plan rerun, the tables and the chart.
void BM_CapacityWindowDemandRecompute(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zal"));
    const auto model = zal::bench::varied_line(static_cast<int>(state.range(0)));
    const double today = zal::compute_serial_line(model, 1.0).line_throughput_horizon;
    {
        // The inner scope closes the stream, so the whole workbook is on disk before the window is
        // given its path.
        std::ofstream out(path.toStdString());
        out << zal::write_json(boost::json::object{{"models", {{"Line", model}}}});
    }
    // Declared before the window that receives it, and therefore destroyed after it.
    zal::ScriptedDialogService dialogs;
    zal::capacity::CapacityWindow w(dialogs, path);
    w.resize(1280, 900);
    w.show();
    // Handles the events of the first show here, to keep them out of the first timed pass.
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        // Alternate two demands 50 % and 60 % above today's throughput.
        w.demand_field()->setText(QString::number(today * (++k % 2 ? 1.5 : 1.6), 'f', 1));
        w.recompute_now();
        // Runs the queued events, such as posted repaints, inside the measured time.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CapacityWindowDemandRecompute)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Choosing another model or horizon reruns the levers too.
void BM_CapacityWindowDaysRecompute(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zal"));
    {
        std::ofstream out(path.toStdString());
        out << zal::write_json(boost::json::object{
            {"models", {{"Line", zal::bench::varied_line(static_cast<int>(state.range(0)))}}}});
    }
    zal::ScriptedDialogService dialogs;
    zal::capacity::CapacityWindow w(dialogs, path);
    w.resize(1280, 900);
    w.show();
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        // The first pass has k = 1 and sets "5", the second sets "1", and so on.
        w.days_field()->setText(++k % 2 ? QStringLiteral("5") : QStringLiteral("1"));
        w.recompute_now();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CapacityWindowDaysRecompute)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same with scrap at every operation and a demand 50 % above today's, so that the levers
// and the plan are both rerun on every change of the days.
void BM_CapacityWindowDaysRecomputeScrapEverywhere(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zal"));
    auto model = zal::bench::varied_line(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto& op : model.at("operations").as_array()) {
        // Gives 0.001, 0.0015, 0.002, 0.0025 and then 0.001 again, so no operation is left at
        // zero.
        op.as_object()["scrap_pct"] = 0.001 + 0.0005 * (i++ % 4);
    }
    // Computed after the scrap is set, so the demand below is 1.5 times what the line yields with
    // its scrap.
    const double today = zal::compute_serial_line(model, 1.0).line_throughput_horizon;
    {
        std::ofstream out(path.toStdString());
        out << zal::write_json(boost::json::object{{"models", {{"Line", model}}}});
    }
    zal::ScriptedDialogService dialogs;
    zal::capacity::CapacityWindow w(dialogs, path);
    w.resize(1280, 900);
    w.show();
    // Set and recomputed once before the loop, so the timed passes change only the days.
    w.demand_field()->setText(QString::number(today * 1.5, 'f', 1));
    w.recompute_now();
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        w.days_field()->setText(++k % 2 ? QStringLiteral("5") : QStringLiteral("1"));
        w.recompute_now();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CapacityWindowDaysRecomputeScrapEverywhere)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Widgets need a QApplication; a QGuiApplication would not do.
int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
