// What replays cost, each figure beside its floor in the same run:
// - recording: the recorder's work per play frame on the game's thread (the
//   game's inputs noted and coded) beside the play frame itself, and the
//   coding of the chunks (the writer's thread) per frame beside it too;
// - size: ten minutes of scripted play (ScriptedPlayer; a new game after
//   each game over, each game a file of its own), on the driven clock and
//   on a real machine's;
// - checking: `vantora3 --check` of the longest and the shortest of those
//   games, its CPU time (the child's own, from the system) per game frame,
//   beside the play frame and the game's update alone (the floor: the frame
//   clock's tick and the world's update, nothing drawn), and scaled to ten
//   minutes of play beside the goal of one second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "app/globals.h"
#include "app/replay_queries.h"
#include "app/win_main.h"
#include "base/log.h"
#include "bench_game.h"
#include "platform/api/game_inputs.h"
#include "platform/api/pause.h"
#include "platform/api/system_clock.h"
#include "platform/replay/game_recorder.h"
#include "replay/replay_file.h"

namespace {

using bench::NextFrameTime;
using bench::StartGameOnce;

// Keeps every game's file in memory, as the writer would write it, with
// the plain bytes' time to code.
class MemorySink : public platform::RecordingSink {
public:
    void Begin(const replay::Beginning& beginning) override {
        files.emplace_back(replay::FileHeader(1));
        context = std::make_unique<RangeCoder::Context>();
        Append(replay::BeginningChunk(beginning));
    }
    void Inputs(std::vector<uint8_t> plain, int score) override {
        const auto start = std::chrono::steady_clock::now();
        Append(replay::InputsChunk(plain, score, *context));
        coding += std::chrono::steady_clock::now() - start;
    }
    void End(int /*score*/) override { Append(replay::EndChunk(replay::kEnded)); }

    std::vector<std::vector<uint8_t>> files;
    std::chrono::steady_clock::duration coding{};
    std::unique_ptr<RangeCoder::Context> context;

private:
    void Append(const std::vector<uint8_t>& more) { files.back().insert(files.back().end(), more.begin(), more.end()); }
};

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
// second frame) while it is held; Space again a second after each game over.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(platform::HeadlessBackend* screen) : screen_(screen) {}

    void Frame() {
        if (game.IsGameOver() != 0) {
            if (++overFrames_ == 60) {
                screen_->QueueKeyDown(VK_SPACE);
                overFrames_ = 0;
            }
            return;
        }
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
    int overFrames_ = 0;
};

constexpr uint64_t kTenMinutes = 10 * 60 * 60;

// Ten minutes of the scripted player's play as the program's loop runs it,
// recorded through the game's inputs into sink; the play frames' time.
std::chrono::steady_clock::duration PlayRecorded(platform::HeadlessBackend& screen, MemorySink& sink, int64_t jitterUs,
                                                 uint64_t frames) {
    auto recorder = std::make_shared<platform::GameRecorder>(
        platform::RecordedGame{&SaveGameState, &ReplayStateHash, &ReplayScore},
        std::shared_ptr<platform::RecordingSink>(&sink, [](platform::RecordingSink*) {}));
    platform::InstallGameInputs(recorder);
    FrameClock clock(jitterUs);
    ScriptedPlayer hands(&screen);
    std::chrono::steady_clock::duration play{};
    for (uint64_t frame = 1; frame <= frames; ++frame) {
        screen.SetCounter(clock.Next());
        hands.Frame();
        const auto start = std::chrono::steady_clock::now();
        // The message loop's turn: every message waiting, then the frame.
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        RunFrame();
        play += std::chrono::steady_clock::now() - start;
    }
    recorder->WindowDestroyed();
    platform::InstallGameInputs(nullptr);
    return play;
}

bool Prepare() {
    if (!StartGameOnce()) return false;
    platform::SetPlayQuery(&IsGamePlayed);
    SetLogPath("");
    return true;
}

// A play frame (RunFrame on the headless backend) and the recorder's work
// for one (what a play frame's loop and game ask: the loop's turn, the
// clock and the five keys, noted and coded), timed in turn in the same run:
// record_over_play is the recording's cost on the game's thread as a share
// of a frame; code_over_play, the chunks' coding on the writer's thread.
void BM_RecordingCost(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("start-up failed");
        return;
    }
    game.Reset(player);
    game.SetGameOver(0);
    MemorySink sink;
    platform::GameRecorder recorder(platform::RecordedGame{&SaveGameState, &ReplayStateHash, &ReplayScore},
                                    std::shared_ptr<platform::RecordingSink>(&sink, [](platform::RecordingSink*) {}));
    // The game began with a key, as a player's does.
    MSG msg{mainWindow, WM_KEYDOWN, VK_SPACE, 1, 0, {}};
    recorder.LoopMessage(true, &msg, mainWindow);
    recorder.LoopMessage(false, &msg, mainWindow);
    const int keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE};
    uint64_t frame = 0;
    int64_t counter = 0;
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
        benchmark::DoNotOptimize(recorder.LoopMessage(false, &msg, mainWindow));
        benchmark::DoNotOptimize(recorder.Counter(counter += bench::kFrameNs));
        // The ship turns now and then, as a player's does.
        const bool left = (++frame / 40) % 2 == 0;
        for (int vk : keys) {
            const SHORT live = (vk == VK_LEFT && left) || vk == VK_SPACE ? static_cast<SHORT>(0x8000) : 0;
            benchmark::DoNotOptimize(recorder.KeyState(vk, live));
        }
        record += std::chrono::steady_clock::now() - played;
        play += played - start;
    }
    const auto frames = static_cast<double>(state.iterations());
    const double playUs = std::chrono::duration<double, std::micro>(play).count() / frames;
    const double recordUs = std::chrono::duration<double, std::micro>(record).count() / frames;
    const double codeUs = std::chrono::duration<double, std::micro>(sink.coding).count() / frames;
    state.counters["play_us"] = playUs;
    state.counters["record_us"] = recordUs;
    state.counters["record_over_play"] = recordUs / playUs;
    state.counters["code_us"] = codeUs;
    state.counters["code_over_play"] = codeUs / playUs;
}
BENCHMARK(BM_RecordingCost)->Unit(benchmark::kMicrosecond);

// The frames of a replay's game.
uint64_t FramesIn(const std::vector<uint8_t>& bytes) {
    replay::File file;
    if (!replay::File::Read(bytes.data(), bytes.size(), 1, &file, nullptr)) return 0;
    replay::InputStream stream(file);
    uint64_t frames = 0;
    for (replay::Input input; stream.Next(&input);) frames += input.kind == replay::Input::Kind::Frame ? 1 : 0;
    return frames;
}

// Ten minutes of scripted play recorded on the clock FrameClock(range(0))
// makes: the files' bytes for the ten minutes (games and their states).
void BM_ReplaySize(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("start-up failed");
        return;
    }
    MemorySink sink;
    for (auto _ : state) PlayRecorded(*bench::Backend(), sink, state.range(0), kTenMinutes);
    size_t bytes = 0;
    const std::vector<uint8_t>* longest = nullptr;
    for (const auto& file : sink.files) {
        bytes += file.size();
        if (longest == nullptr || FramesIn(file) > FramesIn(*longest)) longest = &file;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["games"] = static_cast<double>(sink.files.size());
    // The longest game, and its rate scaled to ten minutes of one game.
    const auto frames = static_cast<double>(FramesIn(*longest));
    state.counters["longest_game_s"] = frames / 60.0;
    state.counters["longest_game_bytes"] = static_cast<double>(longest->size());
    state.counters["ten_minutes_at_its_rate"] = static_cast<double>(longest->size()) * 36000.0 / frames;
}
BENCHMARK(BM_ReplaySize)->ArgName("jitter_us")->Arg(0)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// The CPU time (user and system) of `vantora3 --check path`, run in the
// run directory's bin/; negative when it did not verify.
double CheckSeconds(const std::string& path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(V3_GAME_EXE, V3_GAME_EXE, "--check", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `vantora3 --check` of the longest game of ten minutes' scripted play and
// of the shortest, so that the program's start-up (the images decoded, the
// same for any file) and the cost per game frame come apart: check_us, the
// latter, beside the play frame and the update alone (the floor), per game
// frame; check_10min_s scales it to ten minutes of play (36000 frames) with
// one start-up, beside the goal of one second of one core.
void BM_Check(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const auto screen = bench::Backend();
    MemorySink sink;
    const double playUs =
        std::chrono::duration<double, std::micro>(PlayRecorded(*screen, sink, 50, kTenMinutes)).count() /
        static_cast<double>(kTenMinutes);
    const std::vector<uint8_t>* longest = nullptr;
    const std::vector<uint8_t>* shortest = nullptr;
    for (const auto& file : sink.files) {
        if (longest == nullptr || FramesIn(file) > FramesIn(*longest)) longest = &file;
        if (shortest == nullptr || FramesIn(file) < FramesIn(*shortest)) shortest = &file;
    }
    auto save = [](const std::vector<uint8_t>& bytes, const char* name) {
        const std::string path = bench::RunRoot() + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const std::string longPath = save(*longest, "longest.v3replay");
    const std::string shortPath = save(*shortest, "shortest.v3replay");
    const auto longFrames = static_cast<double>(FramesIn(*longest));
    const auto shortFrames = static_cast<double>(FramesIn(*shortest));
    // The floor: the game's update alone, in a game of as many frames.
    game.Reset(player);
    game.SetGameOver(0);
    const auto start = std::chrono::steady_clock::now();
    for (double i = 0; i < longFrames; ++i) {
        NextFrameTime();
        resManager.Tick();
        game.Update(player);
        if (game.IsGameOver() != 0) {
            game.Reset(player);
            game.SetGameOver(0);
        }
    }
    const double updateUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / longFrames;
    double longCpu = 0, shortCpu = 0;
    for (auto _ : state) {
        const double l = CheckSeconds(longPath);
        const double s = CheckSeconds(shortPath);
        if (l < 0 || s < 0) {
            state.SkipWithError("the check did not verify a replay");
            return;
        }
        longCpu += l;
        shortCpu += s;
    }
    const auto runs = static_cast<double>(state.iterations());
    const double checkUs = (longCpu - shortCpu) / runs * 1e6 / (longFrames - shortFrames);
    const double startupS = shortCpu / runs - checkUs * shortFrames / 1e6;
    state.counters["game_frames"] = longFrames;
    state.counters["check_s"] = longCpu / runs;
    state.counters["startup_s"] = startupS;
    state.counters["check_us"] = checkUs;
    state.counters["play_us"] = playUs;
    state.counters["update_us"] = updateUs;
    state.counters["check_over_update"] = checkUs / updateUs;
    state.counters["play_over_check"] = playUs / checkUs;
    state.counters["check_10min_s"] = startupS + checkUs * static_cast<double>(kTenMinutes) / 1e6;
}
BENCHMARK(BM_Check)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
