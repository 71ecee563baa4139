// The runner of the frame benchmark's WebAssembly build (benchmark/benchmark.h):
// runs each registered benchmark whose name matches --benchmark_filter (a
// regular expression) for at least --benchmark_min_time seconds of timed
// work and prints the times per iteration. Before that, the native build's
// run directory (V3_RUN_DIR, with the art and the sounds) is reached from
// the program's file system, which is otherwise the page's: in memory.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

namespace benchmark {

namespace {

// Process CPU time in seconds, as node counts it.
// clang-format off
EM_JS(double, NodeCpuSeconds, (), {
    const used = process.cpuUsage();
    return (used.user + used.system) / 1e6;
});

// Makes the directory at path on disk reachable at the same path.
EM_JS(void, MountFromDisk, (const char* path), {
    const dir = UTF8ToString(path);
    FS.mkdirTree(dir);
    FS.mount(NODEFS, {root: dir}, dir);
});
// clang-format on

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::unique_ptr<Benchmark>>& Registered() {
    static std::vector<std::unique_ptr<Benchmark>> all;
    return all;
}

}  // namespace

State::State(std::vector<int64_t> ranges, int64_t maxIterations)
    : ranges_(std::move(ranges)), iterations_(maxIterations) {}

State::Iterator State::begin() {
    ResumeTiming();
    return Iterator{this, iterations_};
}

void State::PauseTiming() {
    if (!running_) return;
    wallSeconds += WallSeconds() - wallStart_;
    cpuSeconds += NodeCpuSeconds() - cpuStart_;
    running_ = false;
}

void State::ResumeTiming() {
    if (running_) return;
    wallStart_ = WallSeconds();
    cpuStart_ = NodeCpuSeconds();
    running_ = true;
}

void State::SkipWithError(const char* message) {
    skipped_ = true;
    error_ = message;
}

void State::Finish() { PauseTiming(); }

Benchmark* RegisterBenchmark(const char* name, void (*run)(State&)) {
    Registered().push_back(std::make_unique<Benchmark>(name, run));
    return Registered().back().get();
}

}  // namespace benchmark

int main(int argc, char** argv) {
    using benchmark::Benchmark;
    std::string filter = ".";
    double minTime = 0.5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_filter=", 0) == 0)
            filter = arg.substr(19);
        else if (arg.rfind("--benchmark_min_time=", 0) == 0)
            minTime = std::atof(arg.c_str() + 21);
        else {
            std::fprintf(stderr, "vantora3: unknown option %s (--benchmark_filter=RE, --benchmark_min_time=S)\n",
                         arg.c_str());
            return 2;
        }
    }
    benchmark::MountFromDisk(V3_RUN_DIR);
    const std::regex wanted(filter);
    std::printf("%-40s %13s %13s %12s\n", "Benchmark", "Time", "CPU", "Iterations");
    int failures = 0;
    for (const auto& bench : benchmark::Registered()) {
        std::vector<std::vector<int64_t>> sets = bench->argSets();
        if (sets.empty()) sets.push_back({});
        for (const auto& args : sets) {
            std::string name = bench->name();
            for (size_t k = 0; k < args.size(); ++k) {
                name += "/";
                if (k < bench->argNames().size()) name += bench->argNames()[k] + ":";
                name += std::to_string(args[k]);
            }
            if (!std::regex_search(name, wanted)) continue;
            // Grow the iterations until the timed work lasts minTime, as
            // Google Benchmark does.
            int64_t iterations = 1;
            for (;;) {
                benchmark::State state(args, iterations);
                bench->run()(state);
                state.Finish();
                if (state.skipped()) {
                    std::printf("%-40s ERROR OCCURRED: '%s'\n", name.c_str(), state.error().c_str());
                    ++failures;
                    break;
                }
                const double wall = state.wallSeconds;
                if (wall >= minTime || iterations >= 1000000000) {
                    const double scale = bench->unit() == benchmark::kMicrosecond   ? 1e6
                                         : bench->unit() == benchmark::kMillisecond ? 1e3
                                                                                    : 1e9;
                    const char* unit = bench->unit() == benchmark::kMicrosecond   ? "us"
                                       : bench->unit() == benchmark::kMillisecond ? "ms"
                                                                                  : "ns";
                    std::printf("%-40s %10.2f %-2s %10.2f %-2s %12lld\n", name.c_str(),
                                wall * scale / static_cast<double>(iterations), unit,
                                state.cpuSeconds * scale / static_cast<double>(iterations), unit,
                                static_cast<long long>(iterations));
                    break;
                }
                const double grow = wall > 0 ? minTime * 1.4 / wall : 10.0;
                iterations =
                    static_cast<int64_t>(static_cast<double>(iterations) * std::min(std::max(grow, 2.0), 10.0));
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
