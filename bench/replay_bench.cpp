// What recording a replay costs: the recorder's work per frame beside the
// game's own play frame, and the file's size for ten minutes of scripted
// play (ScriptedPlayer; a new game at each game over) on the driven clock
// and on a real machine's, each beside the goal of 20 KB and beside a raw
// record of the same answers (every answer in full: a kind byte, a clock's
// eight bytes, a key's code and two-byte state, an event's three bytes, a
// check's four).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "app/globals.h"
#include "app/win_main.h"
#include "base/log.h"
#include "bench_game.h"
#include "platform/api/system_clock.h"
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

// A play frame (RunFrame on the headless backend) and the recorder's work
// for one (the calls a play frame makes of the platform, a pump, the clock
// and the five keys, through the recording backend, and the frame's end),
// timed in turn in the same run: record_over_play is the recording's cost
// as a share of a frame (the goal: under 0.01).
void BM_RecordingCost(benchmark::State& state) {
    if (!StartGameOnce()) {
        state.SkipWithError("start-up failed");
        return;
    }
    SetLogPath("..//no-such-directory//log.txt");
    game.Reset(player);
    game.SetGameOver(0);
    auto screen = std::make_shared<platform::HeadlessBackend>();
    screen->SetCounter(0);
    platform::RecordingBackend recorder(screen, [] { return 0x5EED5EEDu; });
    const int keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE};
    std::vector<platform::NativeEvent> events;
    uint64_t frame = 0;
    std::chrono::steady_clock::duration play{}, record{};
    for (auto _ : state) {
        NextFrameTime();
        if (game.IsGameOver() != 0) {
            game.Reset(player);
            game.SetGameOver(0);
        }
        const auto start = std::chrono::steady_clock::now();
        RunFrame();
        const auto played = std::chrono::steady_clock::now();
        events.clear();
        recorder.PumpEvents(&events);
        screen->AdvanceCounter(bench::kFrameNs);
        benchmark::DoNotOptimize(recorder.CounterNanoseconds());
        // The ship turns now and then, as a player's does.
        if (++frame % 40 == 0) screen->SetKeyHeld(VK_LEFT, (frame / 40) % 2 == 0);
        for (int vk : keys) benchmark::DoNotOptimize(recorder.QueryKeyState(vk));
        recorder.EndFrame();
        record += std::chrono::steady_clock::now() - played;
        play += played - start;
    }
    const auto frames = static_cast<double>(state.iterations());
    const double playUs = std::chrono::duration<double, std::micro>(play).count() / frames;
    const double recordUs = std::chrono::duration<double, std::micro>(record).count() / frames;
    state.counters["play_us"] = playUs;
    state.counters["record_us"] = recordUs;
    state.counters["record_over_play"] = recordUs / playUs;
    SetLogPath("..//log//log.txt");
}
BENCHMARK(BM_RecordingCost)->Unit(benchmark::kMicrosecond);

// The clock a replay records: range(1) == 0, the headless backend's driven
// 60 Hz steps (16666667 ns); otherwise a real machine's, as every real
// backend hands it to the game: 60 Hz vsync, each frame's start off by up
// to range(1) microseconds either way, now and then a long frame (one in
// 500 takes two or three refreshes), read in whole milliseconds.
class FrameClock {
public:
    explicit FrameClock(int64_t jitterUs) : jitterNs_(jitterUs * 1000), stray_(-jitterNs_, jitterNs_) {}

    // The counter at the next frame.
    int64_t Next() {
        if (jitterNs_ == 0) return vsync_ += bench::kFrameNs;
        vsync_ += bench::kFrameNs * (random_() % 500 == 0 ? 2 + random_() % 2 : 1);
        return platform::CoarseCounterNanoseconds(vsync_ + stray_(random_));
    }

private:
    int64_t jitterNs_;
    std::uniform_int_distribution<int64_t> stray_;
    std::mt19937 random_{1214};
    int64_t vsync_ = int64_t{123456} * 1000000000;  // some uptime
};

// A player's hands as the platform sees them: the ship steered by the
// arrows (a new direction, or none, every 10 to 60 frames), fire held for
// stretches and tapped between, each press a key-down message and the key
// held, and the last key pressed repeating (after half a second, every
// second frame) while it is held.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(platform::HeadlessBackend* screen) : screen_(screen) {}

    void Frame() {
        if (--steerLeft_ <= 0) {
            static const int kSteer[][2] = {
                {0, 0},           {VK_LEFT, 0},      {VK_RIGHT, 0},      {VK_UP, 0},         {VK_DOWN, 0},
                {VK_LEFT, VK_UP}, {VK_RIGHT, VK_UP}, {VK_LEFT, VK_DOWN}, {VK_RIGHT, VK_DOWN}};
            const auto& steer = kSteer[random_() % 9];
            for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
                const bool hold = vk == steer[0] || vk == steer[1];
                if (hold && !held_[vk]) Press(vk);
                if (!hold && held_[vk]) Release(vk);
            }
            steerLeft_ = 10 + static_cast<int>(random_() % 51);
        }
        if (--fireLeft_ <= 0) {
            if (held_[VK_SPACE]) {
                Release(VK_SPACE);
                fireLeft_ = 10 + static_cast<int>(random_() % 80);
            } else {
                Press(VK_SPACE);
                // A tap, or fire held for up to five seconds.
                fireLeft_ = random_() % 3 == 0 ? 3 : 30 + static_cast<int>(random_() % 270);
            }
        }
        if (lastPressed_ != 0 && held_[lastPressed_] && ++heldFrames_ > 30 && heldFrames_ % 2 == 0) {
            screen_->QueueKeyRepeat(lastPressed_);
        }
    }

private:
    void Press(int vk) {
        screen_->QueueKeyDown(vk);
        screen_->SetKeyHeld(vk, true);
        held_[vk] = true;
        lastPressed_ = vk;
        heldFrames_ = 0;
    }
    void Release(int vk) {
        screen_->SetKeyHeld(vk, false);
        held_[vk] = false;
    }

    platform::HeadlessBackend* screen_;
    std::mt19937 random_{20261214};
    bool held_[256] = {};
    int lastPressed_ = 0;
    int heldFrames_ = 0;
    int steerLeft_ = 0;
    int fireLeft_ = 0;
};

constexpr double kGoalBytes = 20 * 1024;  // ten minutes of play at most
constexpr uint64_t kTenMinutes = 10 * 60 * 60;

// Ten minutes of scripted play (a new game at each game over) recorded on
// the clock FrameClock(range(0)) makes: the file's size beside the goal
// (goal_ratio <= 1 meets it) and beside a raw per-frame record of the same
// answers, and the time to code the file once at the game's end.
void BM_ReplaySize(benchmark::State& state) {
    if (!StartGameOnce()) {
        state.SkipWithError("start-up failed");
        return;
    }
    SetLogPath("..//no-such-directory//log.txt");
    const auto screen = bench::Backend();
    auto recorder = std::make_shared<platform::RecordingBackend>(
        screen, [] { return static_cast<uint32_t>(game.GetScore() * 31 + game.GetHealth()); });
    // Key queries, events and the clock now go through the recorder; the
    // window's present does not, so the frame's end is called here.
    platform::InstallBackend(recorder);
    FrameClock clock(state.range(0));
    ScriptedPlayer hands(screen.get());
    double encodeMs = 0;
    for (auto _ : state) {
        game.Reset(player);
        game.SetGameOver(0);
        for (uint64_t frame = 1; frame <= kTenMinutes; ++frame) {
            screen->SetCounter(clock.Next());
            hands.Frame();
            if (game.IsGameOver() != 0) {
                game.Reset(player);
                game.SetGameOver(0);
            }
            // The message loop's turn: every message waiting, then the frame.
            MSG msg{};
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            RunFrame();
            recorder->EndFrame();
        }
    }
    const platform::ReplayFile replay = recorder->Recording();
    const auto start = std::chrono::steady_clock::now();
    const double bytes = static_cast<double>(replay.Encode().size());
    encodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double raw = static_cast<double>(RawSize(replay));
    const double minutes = static_cast<double>(replay.FrameCount()) / 3600.0;
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_minute"] = bytes / minutes;
    state.counters["goal_ratio"] = bytes / kGoalBytes;
    state.counters["raw_bytes"] = raw;
    state.counters["raw_goal_ratio"] = raw / kGoalBytes;
    state.counters["raw_over_file"] = raw / bytes;
    state.counters["encode_ms"] = encodeMs;
    platform::InstallBackend(screen);
    SetLogPath("..//log//log.txt");
}
BENCHMARK(BM_ReplaySize)->ArgName("jitter_us")->Arg(0)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
