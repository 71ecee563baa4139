// The few parts of Google Benchmark's interface the frame benchmark uses,
// for its build in WebAssembly (tests/wasm/), which has no Google Benchmark:
// State with its loop, pauses and ranges, BENCHMARK with Args, ArgNames and
// Unit, and main (wasm_benchmark_main.cpp) with --benchmark_filter and
// --benchmark_min_time. It prints each benchmark's name, its wall time and
// its process CPU time per iteration (node's, which the page has too), in
// Google Benchmark's console layout, so that one reader takes both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond };

class State {
public:
    State(std::vector<int64_t> ranges, int64_t maxIterations);

    // The loop: `for (auto _ : state)` runs maxIterations times unless
    // SkipWithError stops it.
    // What the loop's variable holds: nothing (a destructor of its own
    // keeps the compiler from calling the variable unused).
    struct Value {
        ~Value() {}
    };
    struct Iterator {
        State* state;
        int64_t left;
        bool operator!=(const Iterator&) const { return left > 0 && !state->skipped_; }
        void operator++() { --left; }
        Value operator*() const { return {}; }
    };
    Iterator begin();
    Iterator end() { return Iterator{this, 0}; }

    int64_t range(size_t index) const { return ranges_.at(index); }
    void PauseTiming();
    void ResumeTiming();
    void SkipWithError(const char* message);
    int64_t iterations() const { return iterations_; }
    void SetBytesProcessed(int64_t) {}

    // For main: the time the loop took, less the pauses, and the error.
    double wallSeconds = 0, cpuSeconds = 0;
    bool skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    void Finish();

private:
    std::vector<int64_t> ranges_;
    int64_t iterations_;
    bool skipped_ = false;
    bool running_ = false;
    std::string error_;
    double wallStart_ = 0, cpuStart_ = 0;
};

// One registered benchmark and its argument sets.
class Benchmark {
public:
    Benchmark(std::string name, void (*run)(State&)) : name_(std::move(name)), run_(run) {}
    Benchmark* Args(std::vector<int64_t> args) {
        argSets_.push_back(std::move(args));
        return this;
    }
    Benchmark* ArgNames(std::vector<std::string> names) {
        argNames_ = std::move(names);
        return this;
    }
    Benchmark* Unit(TimeUnit unit) {
        unit_ = unit;
        return this;
    }

    const std::string& name() const { return name_; }
    void (*run() const)(State&) { return run_; }
    const std::vector<std::vector<int64_t>>& argSets() const { return argSets_; }
    const std::vector<std::string>& argNames() const { return argNames_; }
    TimeUnit unit() const { return unit_; }

private:
    std::string name_;
    void (*run_)(State&);
    std::vector<std::vector<int64_t>> argSets_;
    std::vector<std::string> argNames_;
    TimeUnit unit_ = kNanosecond;
};

// Registers a benchmark (the BENCHMARK macro's work).
Benchmark* RegisterBenchmark(const char* name, void (*run)(State&));

template <class T>
inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark

#define V3_BENCHMARK_CONCAT2(a, b) a##b
#define V3_BENCHMARK_CONCAT(a, b) V3_BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(function)                                                                        \
    static ::benchmark::Benchmark* V3_BENCHMARK_CONCAT(v3_benchmark_, __LINE__) [[maybe_unused]] = \
        ::benchmark::RegisterBenchmark(#function, function)
