#include "report_windows/phase/change_list_view.h"
#include "report_windows/phase/change_rows.h"
#include "report_windows/phase/compare_models_report_window.h"
#include "support/scripted_dialog_service.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <unistd.h>

#include "support/qt_bench_main.h"
#include "support/varied_line.h"

namespace {

using zal::phase_window::CompareModelsReportWindow;

// The list of the memory and showing figures, and the long line of generation and dragging.
constexpr int N = 500;
constexpr int LONG = 5000;

// A workbook with an n-operation baseline "A" and an improved "B" that differs in one field
// of every operation, so the report lists n changes.
QString write_book(const QTemporaryDir& dir, int n) {
    auto baseline = zal::bench::varied_line(n);
    auto improved = baseline;
    auto& ops = improved.as_object()["operations"].as_array();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        auto& op = ops[i].as_object();
        if (i % 2 == 0) {
            op["cycle_time_sec"] = op["cycle_time_sec"].as_double() - 1.5;
        } else {
            op["uptime_pct"] = 0.97;
        }
    }
    boost::json::object book;
    book["models"] = boost::json::object{{"A", baseline}, {"B", improved}};
    QString path = dir.filePath(QStringLiteral("book.zal"));
    std::ofstream(path.toStdString()) << boost::json::serialize(book);
    return path;
}

double rss_mb() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

struct Fixture {
    QTemporaryDir dir;
    zal::ScriptedDialogService dialogs;
    std::unique_ptr<CompareModelsReportWindow> window;

    explicit Fixture(int n = N) {
        window = std::make_unique<CompareModelsReportWindow>(nullptr, write_book(dir, n), dialogs);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QApplication::processEvents();
        window->_generate_changes();
        QApplication::processEvents();
    }
};

// Memory the window holds with 500 changes shown: resident size before it was built and after.
void BM_WindowMemory(benchmark::State& state) {
    double grown = 0;
    for (auto _ : state) {
        const double before = rss_mb();
        {
            Fixture f;
            f.window->list_view()->viewport()->repaint();
            grown = rss_mb() - before;
        }
        QApplication::processEvents();
    }
    state.counters["window_MB"] = grown;
}
BENCHMARK(BM_WindowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Showing the list: every row built and its clipped cells measured, then the list drawn.
void BM_ShowChangeList(benchmark::State& state) {
    Fixture f;
    if (f.window->change_model().rowCount() != N) {
        state.SkipWithError("unexpected number of changes");
        return;
    }
    for (auto _ : state) {
        f.window->_render_changes();
        f.window->list_view()->viewport()->repaint();
    }
    state.counters["rows"] = f.window->change_model().rowCount();
}
BENCHMARK(BM_ShowChangeList)->Unit(benchmark::kMillisecond);

// "Generate Rebalance Actions" as a whole on 5,000 operations: detection, the cumulative KPIs
// and showing the list.
void BM_GenerateAndShow(benchmark::State& state) {
    Fixture f(LONG);
    for (auto _ : state) {
        f.window->_generate_changes();
        f.window->list_view()->viewport()->repaint();
    }
}
BENCHMARK(BM_GenerateAndShow)->Unit(benchmark::kMillisecond);

// One reorder step while a row in the middle is dragged: move, renumber, recompute the
// cumulative KPIs of all 5,000 changes and redraw the visible rows.
void BM_ReorderStep(benchmark::State& state) {
    Fixture f(LONG);
    if (f.window->change_model().rowCount() != LONG) {
        state.SkipWithError("unexpected number of changes");
        return;
    }
    auto* view = f.window->list_view();
    const int row = LONG / 2;
    // The dragged row in the middle of the list, away from the auto-scroll edges.
    view->scrollTo(f.window->change_model().index(row, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    const int x = view->viewport()->mapToGlobal(QPoint(20, 0)).x();
    f.window->on_drag_start(row, QPoint(x, view->row_middle_global(row)));
    int target = row - 1;
    for (auto _ : state) {
        f.window->on_drag_motion(QPoint(x, view->row_middle_global(target)));
        f.window->reorder_step();
        view->viewport()->repaint();
        QApplication::processEvents(); // the ghost's move
        target = target == row - 1 ? row + 1 : row - 1;
    }
    f.window->on_drag_release();
}
BENCHMARK(BM_ReorderStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
