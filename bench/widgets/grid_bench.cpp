// Targets, 5,000 rows x 14 columns, each figure including the repaint that follows: replacing
// the whole content under 50 ms, rewriting every cell in place under 30 ms, and scrolling a
// page in well under a 16 ms frame.
#include "widgets/grid/sheet_grid.h"

#include "support/qt_bench_main.h"

#include <QApplication>
#include <QScrollBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr int ROWS = 5000;
constexpr int COLUMNS = 14;

QStringList titles() {
    QStringList t;
    for (int c = 0; c < COLUMNS; ++c) {
        t.append(QStringLiteral("Column\n%1").arg(c + 1));
    }
    return t;
}

// Display texts like the tabs' sheets hold; variant shifts every value so that two contents
// differ in every cell.
QList<QStringList> make_rows(int variant) {
    QList<QStringList> rows;
    rows.reserve(ROWS);
    for (int r = 0; r < ROWS; ++r) {
        QStringList row;
        row.reserve(COLUMNS);
        row.append(QString::number((r + 1) * 10 + variant));
        row.append(QStringLiteral("Operation %1").arg(r + variant));
        for (int c = 2; c < COLUMNS; ++c) {
            row.append(QString::number((r * 7 + c * 3 + variant) % 1000 / 10.0, 'f', 2));
        }
        rows.append(row);
    }
    return rows;
}

QList<zal::CellChange> changes_from(const QList<QStringList>& rows) {
    QList<zal::CellChange> changes;
    changes.reserve(qsizetype{ROWS} * COLUMNS);
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            changes.append(zal::CellChange{r, c, rows[r][c]});
        }
    }
    return changes;
}

// A grid in a shown window, laid out like a tab's sheet.
struct ShownGrid {
    ShownGrid() {
        grid.set_column_titles(titles());
        grid.set_header_height(50);
        grid.set_all_columns_alignment(Qt::AlignCenter);
        grid.set_column_alignment(1, Qt::AlignLeft);
        grid.resize(1400, 700);
        grid.set_rows(make_rows(0));
        grid.show();
        paint();
    }
    void paint() {
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
    }
    zal::SheetGrid grid;
};

// The new content laid out and drawn, as the user sees it after loading a model.
void BM_ReplaceContent(benchmark::State& state) {
    ShownGrid shown;
    const QList<QStringList> contents[] = {make_rows(1), make_rows(2)};
    int i = 0;
    for (auto _ : state) {
        shown.grid.set_rows(contents[i++ % 2]);
        shown.paint();
    }
}
BENCHMARK(BM_ReplaceContent)->Unit(benchmark::kMillisecond);

// Every cell written in place in one batch, as a normalisation pass that changes everything.
void BM_RewriteEveryCell(benchmark::State& state) {
    ShownGrid shown;
    const QList<zal::CellChange> changes[] = {changes_from(make_rows(1)),
                                              changes_from(make_rows(2))};
    const auto mode = static_cast<zal::UndoMode>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        shown.grid.set_cells(changes[i++ % 2], mode);
        shown.paint();
        state.PauseTiming();
        shown.grid.undo_stack()->clear();
        state.ResumeTiming();
    }
    state.SetLabel(mode == zal::UndoMode::record ? "one undo step" : "no undo");
}
BENCHMARK(BM_RewriteEveryCell)
    ->Arg(static_cast<int>(zal::UndoMode::record))
    ->Arg(static_cast<int>(zal::UndoMode::none))
    ->Unit(benchmark::kMillisecond);

// The same rewrite one call per cell, joined to the last edit as a tab's clean-up pass does.
void BM_RewriteEveryCellOneByOne(benchmark::State& state) {
    ShownGrid shown;
    const QList<QStringList> contents[] = {make_rows(1), make_rows(2)};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.grid.undo_stack()->clear();
        shown.grid.set_cell(0, 0, QStringLiteral("edit"));
        state.ResumeTiming();
        const QList<QStringList>& rows = contents[i++ % 2];
        {
            std::optional<zal::SheetUpdatePass> pass;
            if (state.range(0) != 0) {
                pass.emplace(shown.grid.sheet_model());
            }
            for (int r = 0; r < ROWS; ++r) {
                for (int c = 0; c < COLUMNS; ++c) {
                    shown.grid.set_cell(r, c, rows[r][c], zal::UndoMode::join_last);
                }
            }
        }
        shown.paint();
    }
    state.SetLabel(state.range(0) != 0 ? "in an update pass" : "each cell notified");
}
BENCHMARK(BM_RewriteEveryCellOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One page down and its repaint; wraps to the top at the end.
void BM_ScrollPage(benchmark::State& state) {
    ShownGrid shown;
    QScrollBar* bar = shown.grid.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        shown.paint();
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
