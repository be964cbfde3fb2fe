// The DATABASE sheet with large models: showing one, and the normalisation pass that follows
// every edit (it must stay quick enough to run after each key press that commits a cell).
#include "database_tab/db_sheet_editor.h"

#include "widgets/grid/sheet_grid.h"

#include "support/qt_bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

namespace {

// Mixes figures stored as text ("1.00") with real numbers, so that a shown model holds both forms.
// The figures depend on the row alone, so each run gets the same model: the cycle time takes 40
// values from 20.37 to 59.37 and then repeats, and i = 3 gives 20 + 21 + 0.37 = 41.37.
boost::json::value make_model(int n) {
    boost::json::array ops;
    for (int i = 0; i < n; ++i) {
        boost::json::object op;
        op["op_num"] = (i + 1) * 10;
        op["op_name"] = "Operation " + std::to_string(i + 1);
        op["equipment_available"] = "1.00";
        op["operators_per_equipment"] = 1.0 + i % 2;
        op["pieces_per_cycle"] = "1.00";
        op["cycle_time_sec"] = 20.0 + (i * 7) % 40 + 0.37;
        op["availability_hours_per_day"] = "8.00";
        op["shifts_per_day"] = 1 + i % 3;
        op["setups_per_day"] = "0.00";
        op["minutes_per_setup"] = "15.00";
        op["uptime_pct"] = 0.85 + (i % 10) * 0.01;
        op["scrap_pct"] = 0.01 * (i % 4);
        op["rework_pct"] = 0.0;
        ops.push_back(std::move(op));
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

void BM_ShowModel(benchmark::State& state) {
    const auto model = make_model(static_cast<int>(state.range(0)));
    // The editor is given a pointer to the grid, so the grid is declared first and destroyed last.
    zal::SheetGrid grid;
    zal::DbSheetEditor editor(&grid);
    for (auto _ : state) {
        // The first pass fills a new sheet; the later ones show the model over itself.
        editor.show_model(model);
        benchmark::DoNotOptimize(grid.row_count());
    }
}
BENCHMARK(BM_ShowModel)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One committed cell, then the pass over the whole sheet that the tab runs.
void BM_NormaliseAfterEdit(benchmark::State& state) {
    const auto model = make_model(static_cast<int>(state.range(0)));
    zal::SheetGrid grid;
    zal::DbSheetEditor editor(&grid);
    editor.show_model(model);
    int i = 0;
    for (auto _ : state) {
        // The row wraps at the current row count, so it stays inside the sheet however many passes
        // run. The text changes from pass to pass, from 0% to 89%: i = 95 writes 5%.
        grid.sheet_model()->apply_user_changes(
            {{i % grid.row_count(), 11, QString::number(i % 90) + QStringLiteral("%")}},
            QStringLiteral("Edit"));
        editor.normalize();
        ++i;
    }
}
BENCHMARK(BM_NormaliseAfterEdit)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SheetToModel(benchmark::State& state) {
    const auto model = make_model(static_cast<int>(state.range(0)));
    zal::SheetGrid grid;
    zal::DbSheetEditor editor(&grid);
    editor.show_model(model);
    // The sheet is filled before the loop and not edited in it, so the time is that of reading the
    // rows back into a record.
    for (auto _ : state) {
        auto record = editor.to_model_dict("Line");
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SheetToModel)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

// Qt widgets need a living QApplication, so this is the application type handed to the runner.
int main(int argc, char** argv) {
    return zal::bench::run_benchmarks<QApplication>(argc, argv);
}
