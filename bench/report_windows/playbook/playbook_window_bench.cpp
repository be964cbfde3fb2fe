#include "report_windows/playbook/playbook_report_window.h"

#include "support/scripted_dialog_service.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_bench_main.h"

namespace {

// Operations of 1.5 operators each: 500 give 1,000 lines, half of them part-time, and 750
// operators, so every part-time drop-down offers 250 operators.
boost::json::value long_model(int operations) {
    boost::json::array ops;
    for (int i = 0; i < operations; ++i) {
        ops.push_back(boost::json::object{
            {"op_num", (i + 1) * 10},
            {"op_name", "Operation " + std::to_string(i + 1) + " - fit, fasten and inspect"},
            {"equipment_available", 1.5},
            {"cycle_time_sec", 30.0}});
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

struct OpenWindow {
    QTemporaryDir dir;
    zal::ScriptedDialogService dialogs;
    std::unique_ptr<zal::PlaybookReportWindow> window;

    explicit OpenWindow(int operations) {
        const QString path = dir.filePath(QStringLiteral("book.zal"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const boost::json::value book = boost::json::object{
            {"models", boost::json::object{{"Line A", long_model(operations)},
                                           {"Line B", long_model(operations)}}}};
        f.write(QByteArray::fromStdString(boost::json::serialize(book)));
        f.close();
        window = std::make_unique<zal::PlaybookReportWindow>(dialogs, nullptr, path);
        window->show();
        settle();
    }

    // Layout and show run as they would before the user sees the rows, and the whole window
    // is painted.
    void settle() {
        QApplication::processEvents();
        window->repaint();
    }
};

// Choosing a model: its lines built and the rows in view laid out and painted. 500 operations
// give 1,000 lines; 50,000 give 100,000, the most a playbook holds.
void BM_ChooseLongModel(benchmark::State& state) {
    const int operations = static_cast<int>(state.range(0));
    OpenWindow w(operations);
    int k = 0;
    for (auto _ : state) {
        w.window->_on_model_change(k++ % 2 ? QStringLiteral("Line A") : QStringLiteral("Line B"));
        w.settle();
    }
    if (w.window->row_list()->line_count() != 2 * static_cast<std::size_t>(operations) ||
        w.window->rows().empty()) {
        state.SkipWithError("the lines are not shown");
    }
}
BENCHMARK(BM_ChooseLongModel)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond);

// One operator choice on the 1,000 lines: the choices of all 500 part-time lines checked, the
// rows in view shown again and repainted.
void BM_OneOperatorChoice(benchmark::State& state) {
    OpenWindow w(500);
    const auto rows = w.window->rows();
    int letter = 1;
    std::size_t k = 0;
    for (auto _ : state) {
        QComboBox* c = nullptr;
        while (!c) {
            c = rows[k++ % rows.size()]->operator_combo();
        }
        c->setCurrentIndex(letter);
        Q_EMIT c->activated(letter);
        w.settle();
        letter = letter % 250 + 1;
    }
    if (w.window->session().lines[1].operator_name.empty()) {
        state.SkipWithError("the choice was not kept");
    }
}
BENCHMARK(BM_OneOperatorChoice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
