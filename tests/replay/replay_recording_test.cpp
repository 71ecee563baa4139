// Recording as the desktop program does it (every game, written into the
// run directory's replays as it goes on): the golden play comes out byte
// for byte as without recording, its frames, screenshots, exit code and
// log, with the replays folder in its place or broken; its game's file is
// there, named after the score, and holds that game only. The folder keeps
// the newest 100 of its replays and nothing else is touched; a folder that
// cannot be written costs one warning and the replays only. A program
// killed in play leaves its game's replay up to its last seconds, which
// the next start makes a replay that plays to where it stopped and says
// so; an hour on the start screen before a game adds nothing to its file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/replay_folder.h"
#include "app/replay_program.h"
#include "app/replay_queries.h"
#include "app/rules_version.h"
#include "app/win_main.h"
#include "base/log.h"
#include "platform/api/game_inputs.h"
#include "platform/api/pause.h"
#include "replay/replay_file.h"
#include "windows/golden_play.h"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process (the game's globals serve one run) and
// returns its exit status; -1 when it died, -SIGNAL when a signal ended it.
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == -1) return -1;
    if (child == 0) _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two records alike, or where they first differ (never gtest's diff of the
// whole: its table of two long texts takes gigabytes).
void ExpectSameRecord(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const size_t line =
        static_cast<size_t>(std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    const size_t from = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = from == std::string::npos ? 0 : from + 1;
    ADD_FAILURE() << "the records differ from line " << line << ": expected \"" << expected.substr(start, 80)
                  << "\", got \"" << actual.substr(start, 80) << "\"";
}

// Records every game on screen into the folder, as the program does; the
// folder, to wait for its writing.
std::shared_ptr<ReplayFolder> StartRecording(std::shared_ptr<platform::Backend> screen,
                                             const std::string& folder = kReplayFolder) {
    platform::InstallBackend(std::move(screen));
    auto replays = std::make_shared<ReplayFolder>(folder);
    replays->FinishLeftovers();
    platform::InstallGameInputs(std::make_shared<platform::GameRecorder>(
        platform::RecordedGame{&SaveGameState, &ReplayStateHash, &ReplayScore}, replays));
    return replays;
}

// The frames a replay's game ran.
uint64_t FramesIn(const replay::File& file) {
    replay::InputStream stream(file);
    uint64_t frames = 0;
    for (replay::Input input; stream.Next(&input);) frames += input.kind == replay::Input::Kind::Frame ? 1 : 0;
    return frames;
}

// A small game's replay, as the folder gets it.
void SaveSmall(ReplayFolder& replays, int score) {
    replays.Begin(replay::Beginning{0, 0, {1, 2, 3}});
    replays.Inputs({0x01}, score);
    replays.End(score);
    replays.Drain();
}

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

class ReplayRecordingTest : public AppFixture {
protected:
    // Plays the golden play in a child, recording every game as the
    // program does or not, and returns its record with the log's lines.
    std::string GoldenRecord(bool recording) {
        const std::string out = root + (recording ? "/recorded.txt" : "/plain.txt");
        const int status = InChild([&] {
            platform::SetPlayQuery(&IsGamePlayed);
            auto screen = std::make_shared<platform::HeadlessBackend>();
            std::shared_ptr<ReplayFolder> replays;
            if (recording) {
                replays = StartRecording(screen);
            } else {
                platform::InstallBackend(screen);
            }
            std::vector<std::string> record = golden::Play(*screen);
            if (replays) replays->Drain();
            record.push_back("log " + golden::ReadBytes("../log/log.txt"));
            std::ofstream file(out, std::ios::binary);
            for (const std::string& line : record) file << line << '\n';
            return file ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        // The next run starts from a fresh log and screenshots.
        fs::remove(root + "/log/log.txt");
        for (const auto& entry : fs::directory_iterator(root + "/SCREENSHOTS")) fs::remove(entry.path());
        return ReadText(out);
    }

    std::set<std::string> Replays() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root + "/REPLAYS")) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(ReplayRecordingTest, GoldenPlayIsByteForByteTheSameAndItsGameIsSaved) {
    const std::string plain = GoldenRecord(false);
    ASSERT_NE(plain.find("exit 0"), std::string::npos);
    const std::string recorded = GoldenRecord(true);
    ExpectSameRecord(recorded, plain);

    // The game's file, named after its score, holds its game only: Space
    // came after frame 6, so its frames are the 7th to the one that showed
    // the game lost (the health set to none after frame kLoseAt).
    const size_t at = plain.find("screenshot screen");
    ASSERT_NE(at, std::string::npos);
    const std::set<std::string> replays = Replays();
    ASSERT_EQ(replays.size(), 1u);
    const std::string name = *replays.begin();
    EXPECT_EQ(name.rfind("replay", 0), 0u);
    replay::File replay;
    std::string error;
    ASSERT_TRUE(replay::ReadFile(root + "/REPLAYS/" + name, kRulesVersion, &replay, &error)) << error;
    EXPECT_FALSE(replay.CutShort());
    EXPECT_EQ(FramesIn(replay), golden::kLoseAt + 1 - 6);
    // Its score names the game-over screenshot too.
    const std::string score = name.substr(6, name.size() - 6 - std::string(kReplayExtension).size());
    EXPECT_NE(plain.find("screenshot screen" + score + ".bmp"), std::string::npos) << name;
}

TEST_F(ReplayRecordingTest, GoldenPlayIsTheSameWhereReplaysCannotBeWritten) {
    const std::string plain = GoldenRecord(false);
    // A file in the folder's place stops writes even for root.
    fs::remove_all(root + "/REPLAYS");
    std::ofstream(root + "/REPLAYS") << "not a folder\n";
    testing::internal::CaptureStderr();
    const std::string recorded = GoldenRecord(true);
    const std::string said = testing::internal::GetCapturedStderr();
    ExpectSameRecord(recorded, plain);
    EXPECT_EQ(said.rfind("vantora3: ", 0), 0u) << said;
    EXPECT_NE(said.find("without saving replays"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(ReplayRecordingTest, FolderKeepsTheNewest100OfItsReplaysOnly) {
    const std::string folder = root + "/REPLAYS/";
    const auto now = fs::file_time_type::clock::now();
    // 100 replays, each an hour older than the one before; replay0 the
    // oldest. Every other one is named after a score below 0, ours all the same.
    for (int i = 0; i < 100; ++i) {
        const std::string path = folder + "replay" + std::to_string(i % 2 == 0 ? i * 10 : -i * 10) + ".v3replay";
        std::ofstream(path) << "old";
        fs::last_write_time(path, now - std::chrono::hours(100 - i));
    }
    // Files of other names, older still: never ours to remove.
    const std::set<std::string> foreign = {
        "notes.txt",          "replay.v3replay",  "replayX.v3replay",   "replay5.v3replay.bak",
        "myreplay7.v3replay", "replay-.v3replay", "replay--5.v3replay", "replay5-.v3replay"};
    for (const std::string& name : foreign) {
        std::ofstream(folder + name) << "theirs";
        fs::last_write_time(folder + name, now - std::chrono::hours(1000));
    }
    ReplayFolder replays(folder);
    SaveSmall(replays, 12345);
    std::set<std::string> left = Replays();
    for (const std::string& name : foreign) EXPECT_EQ(left.erase(name), 1u) << name;
    EXPECT_EQ(left.size(), 100u);
    EXPECT_EQ(left.count("replay0.v3replay"), 0u);
    EXPECT_EQ(left.count("replay-10.v3replay"), 1u);
    EXPECT_EQ(left.count("replay12345.v3replay"), 1u);

    // The same score again replaces its file: still 100.
    SaveSmall(replays, 12345);
    left = Replays();
    EXPECT_EQ(left.size(), 100u + foreign.size());
    EXPECT_EQ(left.count("replay-10.v3replay"), 1u);
}

struct BrokenFolder {
    const char* name;
    std::function<void(const std::string& root)> make;
};

TEST_F(ReplayRecordingTest, FolderThatCannotBeWrittenIsSaidOnceAndNothingElseHappens) {
    const BrokenFolder cases[] = {
        {"missing", [](const std::string& root) { fs::remove_all(root + "/REPLAYS"); }},
        {"a file in its place",
         [](const std::string& root) {
             fs::remove_all(root + "/REPLAYS");
             std::ofstream(root + "/REPLAYS") << "x";
         }},
        // /proc takes no new files, not even from root.
        {"a link to a folder that takes no files",
         [](const std::string& root) {
             fs::remove_all(root + "/REPLAYS");
             fs::create_directory_symlink("/proc", root + "/REPLAYS");
         }},
        // The file being written leads to a device that is always full.
        {"a full disk",
         [](const std::string& root) {
             fs::create_symlink("/dev/full", root + "/REPLAYS/playing-" + std::to_string(getpid()) + ".v3replay.part");
         }},
    };
    for (const BrokenFolder& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/REPLAYS");
        fs::create_directory(root + "/REPLAYS");
        c.make(root);
        ReplayFolder replays(root + "/REPLAYS/");
        testing::internal::CaptureStderr();
        SaveSmall(replays, 77);
        SaveSmall(replays, 78);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("vantora3: ", 0), 0u) << said;
        EXPECT_NE(said.find(".v3replay.part"), std::string::npos) << said;
        EXPECT_NE(said.find("without saving replays"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(fs::exists("/proc/replay77.v3replay"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// A replay that cannot be written whole (here a full disk) leaves the file
// of the same name as it was; at the next start what was written of it is
// finished or cleared, with nothing left beside the replays.
TEST_F(ReplayRecordingTest, AReplayIsPutInPlaceOnlyWholeAndTheOldOneOfItsNameStaysUntilThen) {
    const std::string folder = root + "/REPLAYS/";
    std::ofstream(folder + "replay77.v3replay") << "the older game";
    const std::string part = folder + "playing-" + std::to_string(getpid()) + ".v3replay.part";
    fs::create_symlink("/dev/full", part);
    {
        ReplayFolder replays(folder);
        testing::internal::CaptureStderr();
        SaveSmall(replays, 77);
        testing::internal::GetCapturedStderr();
    }
    std::ifstream older(folder + "replay77.v3replay");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "the older game");
    // The next run (another process) clears the part that holds no game.
    fs::rename(part, folder + "playing-1.v3replay.part");
    ReplayFolder again(folder);
    again.FinishLeftovers();
    SaveSmall(again, 77);
    replay::File read;
    std::string error;
    EXPECT_TRUE(replay::ReadFile(folder + "replay77.v3replay", kRulesVersion, &read, &error)) << error;
    EXPECT_EQ(Replays(), std::set<std::string>{"replay77.v3replay"});
}

// The scripted play of the tests below: Space at `start`, then fire held
// and Left and Right in turn.
void ScriptPlay(platform::HeadlessBackend& b, uint64_t frame, uint64_t start) {
    b.AdvanceCounter(1000000000 / 60);
    if (frame == start) b.QueueKeyDown(VK_SPACE);
    if (frame > start) {
        b.SetKeyHeld(VK_SPACE, true);
        b.SetKeyHeld(VK_LEFT, (frame / 50) % 2 == 0);
        b.SetKeyHeld(VK_RIGHT, (frame / 50) % 2 == 1);
    }
}

TEST_F(ReplayRecordingTest, AProgramKilledInPlayLeavesItsGameUpToItsLastSecondsToWatch) {
    platform::SetPlayQuery(&IsGamePlayed);
    // Killed ten seconds into a game, its writing done so far on the disk.
    const int status = InChild([this] {
        std::shared_ptr<ReplayFolder> replays = StartRecording(backend);
        backend->SetFrameHook([&replays](platform::HeadlessBackend& b, uint64_t index) {
            ScriptPlay(b, index + 1, 30);
            if (index + 1 == 30 + 600) {
                replays->Drain();
                kill(getpid(), SIGKILL);
            }
        });
        return RunGame();
    });
    ASSERT_EQ(status, -SIGKILL);
    std::set<std::string> left = Replays();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left.begin()->find(".v3replay.part"), std::string::npos) << *left.begin();

    // The next start makes it its game's replay, named after the score it had.
    ReplayFolder next(root + "/REPLAYS/");
    next.FinishLeftovers();
    left = Replays();
    ASSERT_EQ(left.size(), 1u);
    const std::string name = *left.begin();
    EXPECT_EQ(name.rfind("replay", 0), 0u);
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    replay::File file;
    std::string error;
    ASSERT_TRUE(replay::ReadFile(root + "/REPLAYS/" + name, kRulesVersion, &file, &error)) << error;
    EXPECT_TRUE(file.CutShort());
    // Written every two seconds or so of play: at least the first eight of the ten.
    EXPECT_GE(FramesIn(file), 8u * 60u);
    EXPECT_LE(FramesIn(file), 600u);

    // Watched, it plays to where it stopped, and says so.
    std::vector<uint64_t> shown;
    testing::internal::CaptureStderr();
    const int code = WatchReplay(root + "/REPLAYS/" + name, backend, &RunGame);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_NE(said.find(name + ": cut short after "), std::string::npos) << said;
    EXPECT_NE(said.find("s of play: the recording stopped there"), std::string::npos) << said;
    EXPECT_EQ(backend->PresentCount(), FramesIn(file));
}

TEST_F(ReplayRecordingTest, AnHourOnTheStartScreenBeforeAGameAddsNothingToItsFile) {
    platform::SetPlayQuery(&IsGamePlayed);
    // Nothing painted and no log: an hour of start screen in some seconds.
    class Unseen : public platform::HeadlessBackend {
    public:
        bool Paints() const override { return false; }
    };
    auto screen = std::make_shared<Unseen>();
    screen->SetCounter(0);
    screen->SetMilliseconds(4242);
    screen->SetKeepFrames(false);
    SetLogPath("");
    constexpr uint64_t kHour = 60 * 60 * 60;
    std::shared_ptr<ReplayFolder> replays = StartRecording(screen);
    screen->SetFrameHook([](platform::HeadlessBackend& b, uint64_t index) {
        const uint64_t frame = index + 1;
        ScriptPlay(b, frame, kHour);
        // Keys now and then on the start screen, as a player waiting would.
        if (frame < kHour && frame % 6000 == 0) b.QueueKeyDown(frame % 12000 == 0 ? VK_UP : VK_DOWN);
        if (frame == kHour + 60 * 60) b.QueueKeyDown(VK_ESCAPE);
    });
    ASSERT_EQ(RunGame(), 0);
    replays->Drain();
    const std::set<std::string> names = Replays();
    ASSERT_EQ(names.size(), 1u);
    const std::string path = root + "/REPLAYS/" + *names.begin();
    replay::File file;
    std::string error;
    ASSERT_TRUE(replay::ReadFile(path, kRulesVersion, &file, &error)) << error;
    // The game's frames (a minute at most: it may be lost sooner), and the
    // game's state, in some kilobytes.
    EXPECT_GT(FramesIn(file), 600u);
    EXPECT_LE(FramesIn(file), 60u * 60u);
    std::printf("an hour of start screen, then a game of %llu frames: a replay of %llu bytes\n",
                static_cast<unsigned long long>(FramesIn(file)), static_cast<unsigned long long>(fs::file_size(path)));
    EXPECT_LT(fs::file_size(path), 64u * 1024u);
}

}  // namespace
