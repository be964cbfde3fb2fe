// Writing the report PDFs: a Phase Report of 1,000 changes and a Playbook of 500 operators, each
// wanted in under a second (the user waits for them after choosing the file), and the model
// report of a long line, whose pages are written as its table flows: its peak memory, printed as
// "peak_MB" (the process's high-water mark, so run one size per process to read it), stays under
// 150 MB at 10,000 rows and under 300 MB at 100,000.
#include "model_tab/report/model_report_pdf.h"
#include "pdf/pdf_writer.h"
#include "report_pdf/phase_report_pdf.h"
#include "report_pdf/playbook_pdf.h"
#include "reports/phase/phase_plan.h"

#include "support/qt_bench_main.h"
#include "support/varied_line.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace {

boost::json::value make_model(int n, bool improved) {
    boost::json::array ops;
    for (int i = 0; i < n; ++i) {
        boost::json::object op;
        op["op_num"] = (i + 1) * 10;
        op["op_name"] = "Operation " + std::to_string(i + 1) + " & assembly <line>";
        op["equipment_available"] = 1 + i % 3;
        op["operators_per_equipment"] = 1;
        op["cycle_time_sec"] = 20.0 + (i * 7) % 40;
        op["availability_hours_per_day"] = 8.0;
        op["uptime_pct"] = 0.85;
        if (improved) {
            op["cycle_time_sec"] = 18.0 + (i * 7) % 40;
        }
        ops.push_back(std::move(op));
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

void BM_PhaseReportPdf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    zal::phase::PhaseSession s;
    s.baseline_selection = "Baseline";
    s.improved_selection = "Improved";
    s.baseline_snapshot = make_model(n, false);
    s.changes = zal::phase::_detect_changes(*s.baseline_snapshot, make_model(n, true));
    for (std::size_t i = 0; i < s.changes.size(); ++i) {
        // Five phases and an unassigned rest; every third change carries a note.
        s.changes[i].phase = i % 6 == 5 ? std::string() : std::to_string(i % 6 + 1);
        if (i % 3 == 0) {
            s.changes[i].notes = "Check the fixture & the gauge before the trial run";
        }
    }
    zal::phase::recompute_cumulative_kpis(s.snapshot(), s.changes);
    if (static_cast<int>(s.changes.size()) != n) {
        state.SkipWithError("unexpected number of changes");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phase.pdf"));
    for (auto _ : state) {
        const QString error = zal::phase::_export_phase_report_pdf(s, path, QString());
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["changes"] = n;
}
BENCHMARK(BM_PhaseReportPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PlaybookPdf(benchmark::State& state) {
    const int operators = static_cast<int>(state.range(0));
    // Operations of two operators each and a half-time one every tenth operation, each half
    // assigned to one of the fractional letters.
    boost::json::array ops;
    int headcount2 = 0; // twice the headcount, to stay in whole numbers
    for (int i = 0; headcount2 < 2 * operators; ++i) {
        const bool half = i % 10 == 9;
        ops.push_back(boost::json::object{
            {"op_num", (i + 1) * 10},
            {"op_name", "Operation " + std::to_string(i + 1) + " - fit, fasten and inspect"},
            {"equipment_available", half ? 0.5 : 2.0},
            {"cycle_time_sec", 30.0}});
        headcount2 += half ? 1 : 4;
    }
    const boost::json::value model = boost::json::object{{"operations", std::move(ops)}};
    auto lines = zal::playbook::_build_lines_from_model(model);
    const auto sets = zal::playbook::_operator_letter_sets(lines);
    std::size_t k = 0;
    for (auto& l : lines) {
        if (!zal::playbook::is_full_line(l) && !sets.fractional_letters.empty()) {
            l.operator_name = std::string("Operator ") +
                              sets.fractional_letters[k++ % sets.fractional_letters.size()];
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("playbook.pdf"));
    for (auto _ : state) {
        const QString error = zal::playbook::_export_pdf(path, "Line A", model, lines);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_PlaybookPdf)->Arg(500)->Unit(benchmark::kMillisecond);

// The process's peak resident memory in MB, from /proc (0 where it cannot be read).
double peak_megabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0.0;
}

void BM_ModelReportPdf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    zal::ModelReport report =
        zal::stored_model_report(QStringLiteral("Line"), zal::bench::varied_line(n),
                                 QStringLiteral("1"), QStringLiteral("0"), nullptr);
    report.chart = QImage(1200, 308, QImage::Format_RGB32);
    report.chart.fill(Qt::white);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.pdf"));
    for (auto _ : state) {
        const auto r = zal::pdf::write_pdf_file(zal::model_report_document(report), path);
        if (!r.ok()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(r.pages);
    }
    state.counters["rows"] = n;
    state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_ModelReportPdf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QGuiApplication>(argc, argv);
}
