// Watching a replay as `vantora3 --replay FILE` does, on the headless
// backend: a run of two games recorded through the program's own wiring (in
// a child process: the game's globals serve one run) leaves a file per
// game; each watched from its file shows exactly the frames of its game,
// writes the same log from the game's start and ends with the same score
// and status 0, leaving the run's log and replays as they were. The
// viewer's keys: Escape leaves with status 0, every pause key (P, Pause, a
// pad's Start) holds the replay (no frames meanwhile) and resumes it, Right
// and Left set the speed (8x shows one frame in eight, with its sounds
// only, and ends alike). Bad
// files, and a game that goes apart from its checks: one line naming the
// file and what is wrong, status 1, before any frame where the file is bad.
// The command line read the same way by the three programs.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/replay_program.h"
#include "app/replay_queries.h"
#include "app/rules_version.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/api/sound_output.h"
#include "replay/replay_file.h"

namespace {

namespace fs = std::filesystem;

uint64_t FrameHash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

// What the recording run leaves beside its replays, in the run directory.
constexpr char kRecordedFrames[] = "/recorded-frames.txt";  // a hash per frame presented
constexpr char kScores[] = "/recorded-scores.txt";          // each game's final score
constexpr char kRecordedSounds[] = "/recorded-sounds.txt";  // the sounds started in each frame, a line a frame

class ReplayViewerTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::SetPlayQuery(&IsGamePlayed);
    }

    // Records two games in a child, as the program does: the first played
    // to its end on the hardest setting, the second left with Escape 300
    // frames in.
    void RecordTwoGames() {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) _exit(RecordTwoGamesHere());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the recording child died";
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the recording child failed";
    }

    int RecordTwoGamesHere() {
        std::vector<uint64_t> frames;
        std::vector<int> scores;
        std::vector<uint64_t> firsts;
        std::mt19937 keys(20261214);
        const int sideways[] = {VK_LEFT, VK_RIGHT, 0};
        int held = 0;
        uint64_t firstOver = 0, secondStart = 0;
        DriveFrames([&](uint64_t frame) {
            frames.push_back(FrameHash(backend->LastFrame()));
            if (frame == 3) backend->QueueKeyDown(VK_DOWN);  // the hardest setting: games are short
            if (frame == 5) {
                backend->QueueKeyDown(VK_SPACE);
                firsts.push_back(frame + 1);
            }
            const bool playing = !game.IsGameOver();
            if (playing) {
                backend->SetKeyHeld(VK_SPACE, true);
                if (frame % 40 == 0) {
                    if (held != 0) backend->SetKeyHeld(held, false);
                    held = sideways[keys() % 3];
                    if (held != 0) backend->SetKeyHeld(held, true);
                }
            } else if (frame > 5 && firstOver == 0) {
                firstOver = frame;
                scores.push_back(game.GetScore());
                for (int vk : {VK_SPACE, VK_LEFT, VK_RIGHT}) backend->SetKeyHeld(vk, false);
            }
            if (firstOver != 0 && frame == firstOver + 30) {
                backend->QueueKeyDown(VK_SPACE);
                secondStart = frame;
                firsts.push_back(frame + 1);
            }
            if ((secondStart != 0 && frame == secondStart + 300) || frame == 30000) {
                scores.push_back(game.GetScore());
                backend->QueueKeyDown(VK_ESCAPE);
            }
        });
        if (PlayAndRecord(backend, &RunGame) != 0 || scores.size() != 2) return 2;
        std::ofstream out(root + kRecordedFrames);
        for (uint64_t h : frames) out << h << '\n';
        std::ofstream sounds(root + kRecordedSounds);
        for (uint64_t frame = 0; frame < frames.size(); ++frame) {
            for (platform::Sound sound : backend->SoundRecord().SoundsOfFrame(frame))
                sounds << static_cast<int>(sound) << ' ';
            sounds << '\n';
        }
        std::ofstream(root + kScores) << scores[0] << ' ' << scores[1] << ' ' << firsts[0] << ' ' << firstOver << ' '
                                      << firsts[1] << ' ' << secondStart + 300 << '\n';
        fs::copy_file(root + "/log/log.txt", root + "/recorded-log.txt");
        return out ? 0 : 3;
    }

    std::vector<uint64_t> RecordedFrames() const {
        std::vector<uint64_t> frames;
        std::ifstream in(root + kRecordedFrames);
        for (uint64_t h = 0; in >> h;) frames.push_back(h);
        return frames;
    }
    // The sounds started in each frame presented, by its index in the run
    // (from 0), as numbers.
    std::vector<std::vector<int>> RecordedSounds() const {
        std::vector<std::vector<int>> sounds;
        std::ifstream in(root + kRecordedSounds);
        for (std::string line; std::getline(in, line);) {
            std::istringstream numbers(line);
            sounds.emplace_back(std::istream_iterator<int>(numbers), std::istream_iterator<int>());
        }
        return sounds;
    }
    std::vector<int> RecordedScores() const {
        std::vector<int> scores(2, -1);
        std::ifstream(root + kScores) >> scores[0] >> scores[1];
        return scores;
    }
    // Each game's first frame and last frame (counted from 1 in the run).
    std::vector<std::pair<uint64_t, uint64_t>> RecordedGames() const {
        int score = 0;
        std::vector<std::pair<uint64_t, uint64_t>> games(2);
        std::ifstream(root + kScores) >> score >> score >> games[0].first >> games[0].second >> games[1].first >>
            games[1].second;
        return games;
    }
    std::string ReplayPath(int score) const { return root + "/REPLAYS/replay" + std::to_string(score) + ".v3replay"; }

    // Every file of the replays and the log folders, with its bytes.
    std::map<std::string, std::string> RunFiles() const {
        std::map<std::string, std::string> files;
        for (const char* folder : {"/REPLAYS", "/log"}) {
            for (const auto& entry : fs::directory_iterator(root + folder)) {
                files[entry.path().string()] = ReadText(entry.path().string());
            }
        }
        return files;
    }

    // Watches path on the headless backend; every presented frame's hash
    // goes to *shown, and script(present) runs after each present.
    int Watch(const std::string& path, std::vector<uint64_t>* shown, std::function<void(uint64_t)> script = nullptr) {
        backend->SetFrameHook([shown, script](platform::HeadlessBackend& b, uint64_t index) {
            if (shown != nullptr) shown->push_back(FrameHash(b.LastFrame()));
            if (script) script(index + 1);
        });
        return WatchReplay(path, backend, &RunGame);
    }
};

// Which game's file is watched: one process watches one game.
class ReplayViewerGameTest : public ReplayViewerTest, public testing::WithParamInterface<int> {};

TEST_P(ReplayViewerGameTest, ShowsItsGameTheLogAndTheScoreAndLeavesTheRunAsItWas) {
    ASSERT_NO_FATAL_FAILURE(RecordTwoGames());
    const std::vector<uint64_t> recorded = RecordedFrames();
    const std::vector<int> scores = RecordedScores();
    const int game = GetParam();
    // Game 1 ended at its game-over screen; game 2 with Escape during play.
    if (game == 0) {
        ASSERT_NE(scores[0], scores[1]) << "the second game's file replaced the first's";
    }
    const std::string path = ReplayPath(scores[game]);
    const auto [first, last] = RecordedGames()[game];
    ASSERT_GE(last, first + 299);
    const std::vector<uint64_t> expected(recorded.begin() + static_cast<std::ptrdiff_t>(first - 1),
                                         recorded.begin() + static_cast<std::ptrdiff_t>(last));
    std::printf("game %d: frames %llu to %llu of %zu, score %d\n", game + 1, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last), recorded.size(), scores[game]);
    const auto before = RunFiles();
    std::vector<uint64_t> shown;
    testing::internal::CaptureStderr();
    const int code = Watch(path, &shown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(::game.GetScore(), scores[game]);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], expected[i]) << "frame " << first + i;
    // The log of what was watched, beside the run's own, which stays.
    const std::vector<std::string> watched =
        loglines::GameLines(loglines::Split(ReadText(root + "/log/replay.txt")), 0);
    std::vector<std::string> original =
        loglines::GameLines(loglines::Split(ReadText(root + "/recorded-log.txt")), game);
    ASSERT_LE(watched.size(), original.size());
    original.resize(watched.size());
    EXPECT_TRUE(watched == original) << "the log watched differs from the game's";
    EXPECT_EQ(std::count(watched.begin(), watched.end(), "Scene ended"), static_cast<std::ptrdiff_t>(expected.size()));
    // The sign went over the screen's pictures; the frames above are the game's own.
    EXPECT_TRUE(backend->ReplaySignShown());
    auto after = RunFiles();
    after.erase(root + "/log/replay.txt");
    EXPECT_TRUE(after == before) << "watching changed the run's log or replays";
}

INSTANTIATE_TEST_SUITE_P(Games, ReplayViewerGameTest, testing::Values(0, 1), [](const auto& info) {
    return info.param == 0 ? std::string("PlayedToItsEnd") : std::string("LeftWithEscape");
});

// A whole replay of one short game's frames, as bytes.
std::vector<uint8_t> GoodReplayBytes(uint32_t rules = kRulesVersion) {
    std::vector<uint8_t> bytes = replay::FileHeader(rules);
    auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(replay::BeginningChunk(replay::Beginning{0, 0, {}}));
    RangeCoder::Context context;
    append(replay::InputsChunk({0x01, 0x01}, 0, context));
    append(replay::EndChunk(replay::kEnded));
    return bytes;
}

struct BadFile {
    const char* name;
    std::function<std::string(std::vector<uint8_t>)> bytes;  // from a good file's
    const char* what;                                        // what the message says
};

TEST_F(ReplayViewerTest, BadFileIsOneLineNamingItAndWhatIsWrongWithStatus1) {
    const size_t magic = std::string("VANTORA3 REPLAY\r\n\x1a\n").size();
    const BadFile cases[] = {
        {"not a replay", [](std::vector<uint8_t>) { return std::string("Punkte: 1250\n"); }, "not a replay"},
        {"empty", [](std::vector<uint8_t>) { return std::string(); }, "not a replay"},
        {"cut short in its beginning", [](std::vector<uint8_t> b) { return std::string(b.begin(), b.begin() + 30); },
         "cut short before its game began"},
        {"from a newer format",
         [magic](std::vector<uint8_t> b) {
             b[magic] = 0x7F;
             return std::string(b.begin(), b.end());
         },
         "newer"},
        {"of other rules",
         [](std::vector<uint8_t>) {
             const std::vector<uint8_t> b = GoodReplayBytes(kRulesVersion + 1);
             return std::string(b.begin(), b.end());
         },
         "recorded by version"},
        {"damaged",
         [](std::vector<uint8_t> b) {
             b[b.size() - 12] ^= 0x40;
             return std::string(b.begin(), b.end());
         },
         "damaged"},
        {"its game's state not this game's", [](std::vector<uint8_t> b) { return std::string(b.begin(), b.end()); },
         "damaged (its game's state cannot be taken up)"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/bad file.v3replay";
        std::ofstream(path, std::ios::binary) << c.bytes(GoodReplayBytes());
        testing::internal::CaptureStderr();
        const int code = Watch(path, nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(said.rfind("vantora3: " + path + ": ", 0), 0u) << said;
        EXPECT_NE(said.find(c.what), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Nothing played: not a frame.
        EXPECT_EQ(backend->PresentCount(), 0u);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Watch(root + "/no such file.v3replay", nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantora3: " + root + "/no such file.v3replay: cannot be opened\n");
}

TEST_F(ReplayViewerTest, GameThatGoesApartStopsWithTheSecondAndStatus1) {
    ASSERT_NO_FATAL_FAILURE(RecordTwoGames());
    const std::string path = ReplayPath(RecordedScores()[1]);
    // As a game of other rules: from frame 130 of the game on its ship stands
    // a pixel further right; the check of its third second sees it.
    testing::internal::CaptureStderr();
    const int code = Watch(path, nullptr, [](uint64_t present) {
        if (present == 130) player.SetPosition(player.GetPosition().x + 1.0f, player.GetPosition().y);
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said.rfind("vantora3: " + path + ": ", 0), 0u) << said;
    EXPECT_NE(said.find("after 3 s of play"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Each key or button that pauses play holds the replay, and again resumes it.
class ReplayViewerPauseTest : public ReplayViewerTest, public testing::WithParamInterface<const char*> {
protected:
    void Press(platform::HeadlessBackend& b) {
        const std::string how = GetParam();
        if (how == "P") b.QueueKeyDown('P');
        if (how == "Pause") b.QueueKeyDown(VK_PAUSE);
        if (how == "PadStart") {
            platform::PadReading down;
            down.Set(platform::PadButton::Start, true);
            b.QueuePadReading(0, down);
            b.QueuePadReading(0, platform::PadReading{});
        }
    }
};

TEST_P(ReplayViewerPauseTest, HoldsTheReplayAndEscapeLeavesWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(RecordTwoGames());
    const std::string path = ReplayPath(RecordedScores()[0]);
    // Held at the 20th frame shown, resumed at the third wait, left with
    // Escape at the 40th.
    uint64_t presentsWhenPaused = 0, presentsWhenResumed = 0;
    backend->SetWaitHook([&](platform::HeadlessBackend& b, uint64_t wait) {
        if (wait == 2) {
            presentsWhenResumed = b.PresentCount();
            Press(b);
        }
    });
    std::vector<uint64_t> shown;
    testing::internal::CaptureStderr();
    const int code = Watch(path, &shown, [&](uint64_t present) {
        if (present == 20) {
            presentsWhenPaused = backend->PresentCount();
            Press(*backend);
        }
        if (present == 40) backend->QueueKeyDown(VK_ESCAPE);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown.size(), 40u);
    EXPECT_EQ(presentsWhenResumed, presentsWhenPaused);
    // The screen showed the pause sign and took it down.
    EXPECT_EQ(backend->PauseChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Keys, ReplayViewerPauseTest, testing::Values("P", "Pause", "PadStart"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ReplayViewerTest, At8xOneFrameInEightIsShownAndTheGameEndsAlike) {
    ASSERT_NO_FATAL_FAILURE(RecordTwoGames());
    const std::vector<uint64_t> recorded = RecordedFrames();
    const int score = RecordedScores()[0];
    const auto [first, last] = RecordedGames()[0];
    // Right four times (once more than 8x needs), Left once, Right again.
    std::vector<uint64_t> shown;
    const auto began = std::chrono::steady_clock::now();
    const int code = Watch(ReplayPath(score), &shown, [this](uint64_t present) {
        // The screen's own clock, 50 ms a present: wider than the sounds'
        // shortest repeat, so that every sound of a frame shown is heard.
        backend->AdvanceCounter(50 * 1000000);
        if (present == 1) {
            for (int vk : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_RIGHT}) backend->QueueKeyDown(vk);
        }
    });
    // A measurement, not a limit: the game's frames as fast as they run here.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("watched %llu frames at 8x on the headless backend in %.2f s: %.2f ms a frame\n",
                static_cast<unsigned long long>(last - first + 1), seconds,
                1000.0 * seconds / static_cast<double>(last - first + 1));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(::game.GetScore(), score);
    // The first frame at 1x, then every eighth: first+8, first+16...
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], recorded[first - 1]);
    EXPECT_EQ(shown.size(), 1 + (last - first) / 8);
    for (size_t i = 1; i < shown.size(); ++i) ASSERT_EQ(shown[i], recorded[first - 1 + 8 * i]) << "frame shown " << i;
    // Heard: the sounds of the frames shown, none of those passed over.
    const std::vector<std::vector<int>> sounds = RecordedSounds();
    size_t heard = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        std::vector<int> watched;
        for (platform::Sound sound : backend->SoundRecord().SoundsOfFrame(i))
            watched.push_back(static_cast<int>(sound));
        ASSERT_LT(first - 1 + 8 * i, sounds.size());
        ASSERT_EQ(watched, sounds[first - 1 + 8 * i]) << "frame shown " << i;
        heard += watched.size();
    }
    EXPECT_GT(heard, 0u) << "no sound in the frames shown: the game's shots should be heard";
}

}  // namespace

// The command line as the three programs read it, on a system that starts
// its program with a lone file (Windows) and on one that does not (Linux,
// the page): the options' own file always, a lone file only where asked,
// never an option taken for a file, and anything else the game.
TEST(ReadCommandLine, TheOptionsFileAlwaysALoneFileOnlyWhereTheSystemOpensFilesSo) {
    using Kind = ProgramCommand::Kind;
    struct Case {
        std::vector<const char*> args;
        Kind withLoneFiles;
        Kind withoutLoneFiles;
        const char* file;
    };
    const Case cases[] = {
        {{}, Kind::Play, Kind::Play, ""},
        {{"--replay", "a.v3replay"}, Kind::Watch, Kind::Watch, "a.v3replay"},
        {{"--check", "a.v3replay"}, Kind::Check, Kind::Check, "a.v3replay"},
        {{"a.v3replay"}, Kind::Watch, Kind::Play, "a.v3replay"},
        {{"--replay"}, Kind::Play, Kind::Play, ""},
        {{"--check"}, Kind::Play, Kind::Play, ""},
        {{"a.v3replay", "b.v3replay"}, Kind::Play, Kind::Play, ""},
        {{"--replay", "a.v3replay", "b.v3replay"}, Kind::Play, Kind::Play, ""},
        {{"--other", "a.v3replay"}, Kind::Play, Kind::Play, ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vantora3"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        for (const bool lone : {true, false}) {
            const ProgramCommand got = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), lone);
            const Kind expected = lone ? c.withLoneFiles : c.withoutLoneFiles;
            EXPECT_EQ(got.kind, expected) << "arguments " << c.args.size() << ", lone files " << lone;
            if (got.kind == expected && expected != Kind::Play) {
                EXPECT_EQ(got.file, c.file);
            }
        }
    }
}
