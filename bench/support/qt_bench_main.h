#pragma once

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace zal::bench {

// The main() of a benchmark program that needs a Qt application: `App` is QGuiApplication
// where fonts and the PDF writer are enough, QApplication for widgets. It runs on the offscreen
// platform, so no display is needed, unless the environment asks for another.
template <typename App> int run_benchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zal::bench
