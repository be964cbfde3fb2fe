// Opening a window on the large workbook: both tabs read the file, the model tab shows the
// first model and runs it. Offscreen, so no display is needed.

#include "app/app_manager.h"
#include "app/workbook_window.h"
#include "model_tab/model_app.h"
#include "support/scripted_dialog_service.h"
#include "widgets/app_paths.h"

#include "support/big_workbook.h"
#include "support/qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void BM_OpenWindowOnLargeWorkbook(benchmark::State& state) {
    zal::bench::TempFolder dir("zal_window_bench");
    const std::string path = dir.file("big.zal");
    zal::bench::write_big_workbook(path);
    std::filesystem::create_directories(dir.file("res"));
    zal::set_resource_dir(QString::fromStdString(dir.file("res")));
    {
        zal::ScriptedDialogService dialogs;
        zal::AppManager manager(dialogs, std::nullopt);
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            zal::WorkbookWindow* w = manager.open_workbook(QString::fromStdString(path));
            if (!w || !w->model_app()->current_model_name()) {
                state.SkipWithError("the window did not show a model");
                break;
            }
            QCoreApplication::processEvents();
            state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
            w->_on_close();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        manager.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    zal::set_resource_dir({});
}
BENCHMARK(BM_OpenWindowOnLargeWorkbook)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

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

// The workbook of one long line: 105,000 operations, about 50 MB.
constexpr int LONG_LINE_OPS = 105000;

// Opening a window on one 105,000-operation model, as a user does after the start page: the
// check of the file, both tabs and the model tab's first run. The counters give the resident
// memory the open window holds and the peak while it was built, both over the file's size.
void BM_OpenWindowOnLongLine(benchmark::State& state) {
    zal::bench::TempFolder dir("zal_window_long_bench");
    const std::string path = dir.file("long.zal");
    zal::bench::write_long_line(path, LONG_LINE_OPS);
    std::filesystem::create_directories(dir.file("res"));
    zal::set_resource_dir(QString::fromStdString(dir.file("res")));
    const double file_mb = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
    double held = 0;
    double peak = 0;
    {
        zal::ScriptedDialogService dialogs;
        zal::AppManager manager(dialogs, std::nullopt);
        for (auto _ : state) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double before = status_mb("VmRSS");
            // Starts the peak afresh at what is resident now.
            std::ofstream("/proc/self/clear_refs") << "5";
            QElapsedTimer t;
            t.start();
            zal::WorkbookWindow* w = manager.open_workbook(QString::fromStdString(path));
            if (!w || !w->model_app()->current_model_name()) {
                state.SkipWithError("the window did not show a model");
                break;
            }
            QCoreApplication::processEvents();
            state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
            // The first window only: later ones reuse memory the earlier ones gave back.
            if (held == 0) {
                held = status_mb("VmRSS") - before;
                peak = status_mb("VmHWM") - before;
            }
            w->_on_close();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        manager.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["file_MB"] = file_mb;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = peak;
    state.counters["held_per_file"] = held / file_mb;
    zal::set_resource_dir({});
}
BENCHMARK(BM_OpenWindowOnLongLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
