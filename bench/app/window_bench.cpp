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

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
