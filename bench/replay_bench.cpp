// What recording a replay costs. Beside the game's own play frame
// (RunFrame on the headless backend), the recorder's work for one frame:
// the calls a play frame makes of the platform (a pump, the clock, the five
// keys) through the recording backend and the frame's end. And the size of
// the file per minute of a scripted game (the ship steered at random and
// always firing, a new game at each game over), beside a raw record of the
// same calls (every answer in full: a kind byte, a clock's eight bytes, a
// key's code and two-byte state, an event's three bytes, a check's four).
#include <benchmark/benchmark.h>

#include <random>

#include "app/globals.h"
#include "app/win_main.h"
#include "base/log.h"
#include "bench_game.h"
#include "platform/replay/recording_backend.h"

namespace {

using bench::NextFrameTime;
using bench::StartGameOnce;

uint64_t RawSize(const platform::ReplayFile& replay) {
    uint64_t size = 0;
    for (const platform::ReplayFile::Frames& run : replay.FrameRuns()) {
        uint64_t frame = 0;
        for (const platform::ReplayCall& call : replay.CallsOf(run)) {
            switch (call.kind) {
                case platform::ReplayCall::Kind::KeyState: frame += 4; break;
                case platform::ReplayCall::Kind::Pump:
                case platform::ReplayCall::Kind::Wait: frame += 2 + 3 * call.events.size(); break;
                default: frame += 9; break;
            }
        }
        size += frame * run.count;
    }
    return size + 4 * replay.Checks().size();
}

// The game's play frame, without recording.
void BM_PlayFrame(benchmark::State& state) {
    if (!StartGameOnce()) {
        state.SkipWithError("start-up failed");
        return;
    }
    SetLogPath("..//no-such-directory//log.txt");
    game.Reset(player);
    game.SetGameOver(0);
    for (auto _ : state) {
        state.PauseTiming();
        NextFrameTime();
        if (game.IsGameOver() != 0) {
            game.Reset(player);
            game.SetGameOver(0);
        }
        state.ResumeTiming();
        RunFrame();
    }
    SetLogPath("..//log//log.txt");
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

// The recorder's work for one play frame: its calls and its end.
void BM_RecordFrame(benchmark::State& state) {
    auto screen = std::make_shared<platform::HeadlessBackend>();
    screen->SetCounter(0);
    platform::RecordingBackend recorder(screen, [] { return 0x5EED5EEDu; });
    const int keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE};
    std::vector<platform::NativeEvent> events;
    uint64_t frame = 0;
    for (auto _ : state) {
        events.clear();
        recorder.PumpEvents(&events);
        screen->AdvanceCounter(bench::kFrameNs);
        benchmark::DoNotOptimize(recorder.CounterNanoseconds());
        // The ship turns now and then, as a player's does.
        if (++frame % 40 == 0) screen->SetKeyHeld(VK_LEFT, (frame / 40) % 2 == 0);
        for (int vk : keys) benchmark::DoNotOptimize(recorder.QueryKeyState(vk));
        recorder.EndFrame();
    }
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

// The file's size for range(0) minutes of play at 60 frames a second, on
// the driven clock's exact steps, or (range(1) > 0) on a clock whose every
// step strays by up to that many microseconds, as a real machine's does.
void BM_ReplaySize(benchmark::State& state) {
    if (!StartGameOnce()) {
        state.SkipWithError("start-up failed");
        return;
    }
    SetLogPath("..//no-such-directory//log.txt");
    const auto screen = bench::Backend();
    auto recorder = std::make_shared<platform::RecordingBackend>(
        screen, [] { return static_cast<uint32_t>(game.GetScore() * 31 + game.GetHealth()); });
    // Key queries and the clock now go through the recorder; the window's
    // present does not, so the frame's end is called here.
    platform::InstallBackend(recorder);
    const uint64_t frames = static_cast<uint64_t>(state.range(0)) * 3600;
    std::mt19937 random(20261214);
    const int sideways[] = {VK_LEFT, VK_RIGHT, 0};
    int held = 0;
    const int64_t jitterNs = state.range(1) * 1000;
    std::uniform_int_distribution<int64_t> stray(-jitterNs, jitterNs);
    for (auto _ : state) {
        game.Reset(player);
        game.SetGameOver(0);
        screen->SetKeyHeld(VK_SPACE, true);
        for (uint64_t frame = 1; frame <= frames; ++frame) {
            NextFrameTime();
            if (jitterNs > 0) screen->AdvanceCounter(stray(random));
            if (frame % 40 == 0) {
                if (held != 0) screen->SetKeyHeld(held, false);
                held = sideways[random() % 3];
                if (held != 0) screen->SetKeyHeld(held, true);
            }
            if (game.IsGameOver() != 0) {
                game.Reset(player);
                game.SetGameOver(0);
            }
            RunFrame();
            recorder->EndFrame();
        }
    }
    const platform::ReplayFile replay = recorder->Recording();
    const double minutes = static_cast<double>(replay.FrameCount()) / 3600.0;
    state.counters["bytes_per_minute"] = static_cast<double>(replay.Encode().size()) / minutes;
    state.counters["raw_bytes_per_minute"] = static_cast<double>(RawSize(replay)) / minutes;
    state.counters["bytes"] = static_cast<double>(replay.Encode().size());
    platform::InstallBackend(screen);
    SetLogPath("..//log//log.txt");
}
BENCHMARK(BM_ReplaySize)
    ->ArgNames({"minutes", "jitter_us"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 50})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
