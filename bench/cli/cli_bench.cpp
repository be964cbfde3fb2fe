// zalvenn-cli against the same work done with Python's json module, run in pairs in one run.
// Each figure is the median of five pairs; peak memory is the child's maximum resident size.

#include "support/big_workbook.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using zal::bench::TempFolder;

struct Run {
    double ms = 0.0;
    double peak_mb = 0.0;
};

// Runs argv with stdout to /dev/null; throws when it does not exit with 0.
Run run_process(const std::vector<std::string>& argv) {
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        cargv.push_back(const_cast<char*>(a.c_str()));
    }
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(ru.ru_maxrss) / 1024.0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program under test: zalvenn-cli of this build, or another one named by ZAL_CLI (to
// time an earlier build against the same fixtures).
std::string cli() {
    const char* other = std::getenv("ZAL_CLI");
    return other && *other ? other : ZAL_CLI_PATH;
}

std::string python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct Fixtures {
    TempFolder dir{"zal_cli_bench"};
    std::string workbook = dir.file("big.zal");
    std::string line = dir.file("line.zal");
    double workbook_mb = 0.0;
    Fixtures() {
        // Written by a child process: a spawned program's peak memory counts the memory of
        // this process at the moment of the spawn, which must stay small.
        const pid_t pid = fork();
        if (pid == 0) {
            zal::bench::write_big_workbook(workbook);
            zal::bench::write_long_line(line);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        workbook_mb = static_cast<double>(std::filesystem::file_size(workbook)) / 1e6;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// `work(copyPath)` gives the two command lines (zalvenn-cli, python) for one pair.
template <typename Work> void side_by_side(benchmark::State& state, Work work, bool fresh_copy) {
    auto& fx = fixtures();
    std::vector<double> cli, py, peak, py_peak;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            const std::string a = fx.dir.file("a.zal");
            const std::string b = fx.dir.file("b.zal");
            if (fresh_copy) {
                std::filesystem::copy_file(fx.workbook, a,
                                           std::filesystem::copy_options::overwrite_existing);
                std::filesystem::copy_file(fx.workbook, b,
                                           std::filesystem::copy_options::overwrite_existing);
            }
            const auto [cliArgs, pyArgs] = work(fx, a, b);
            const Run c = run_process(cliArgs);
            const Run p = run_process(pyArgs);
            cli.push_back(c.ms);
            peak.push_back(c.peak_mb);
            py.push_back(p.ms);
            py_peak.push_back(p.peak_mb);
        }
    }
    state.counters["cli_ms"] = median(cli);
    state.counters["cli_peak_MB"] = median(peak);
    state.counters["python_ms"] = median(py);
    state.counters["python_peak_MB"] = median(py_peak);
    state.counters["ratio"] = median(py) / median(cli);
    state.counters["file_MB"] = fx.workbook_mb;
}

using Args = std::vector<std::string>;

void BM_Copy(benchmark::State& state) {
    side_by_side(
        state,
        [](Fixtures&, const std::string& a, const std::string& b) {
            return std::pair{Args{cli(), "copy", a, "Model 3", "Model copy"},
                             Args{python(), ZAL_SAME_WORK_PY, "copy", b, "Model 3", "Model copy"}};
        },
        true);
}
BENCHMARK(BM_Copy)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ComputeLongLine(benchmark::State& state) {
    side_by_side(
        state,
        [](Fixtures& fx, const std::string&, const std::string&) {
            return std::pair{Args{cli(), "compute", fx.line},
                             Args{python(), ZAL_SAME_WORK_PY, "compute", fx.line}};
        },
        false);
}
BENCHMARK(BM_ComputeLongLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Models(benchmark::State& state) {
    side_by_side(
        state,
        [](Fixtures& fx, const std::string&, const std::string&) {
            return std::pair{Args{cli(), "models", fx.workbook},
                             Args{python(), ZAL_SAME_WORK_PY, "models", fx.workbook}};
        },
        false);
}
BENCHMARK(BM_Models)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
