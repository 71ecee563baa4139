// Recording as the desktop program does it (every game, written into the
// run directory's replays as it ends): the golden play comes out byte for
// byte as without recording, its frames, screenshots, exit code and log,
// with the replays folder in its place or broken; its game's file is there,
// named after the score, and holds its start. The folder keeps the newest
// 100 of its replays and nothing else is touched; a folder that cannot be
// written costs one warning and the replays only.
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
#include "app/replay_queries.h"
#include "platform/api/pause.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_folder.h"
#include "windows/golden_play.h"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process (the game's globals serve one run) and
// returns its exit status; -1 when it died.
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == -1) return -1;
    if (child == 0) _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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

class ReplayRecordingTest : public AppFixture {
protected:
    // Plays the golden play in a child, recording every game as the
    // program does or not, and returns its record with the log's lines.
    std::string GoldenRecord(bool recording) {
        const std::string out = root + (recording ? "/recorded.txt" : "/plain.txt");
        const int status = InChild([&] {
            platform::SetPlayQuery(&IsGamePlayed);
            auto screen = std::make_shared<platform::HeadlessBackend>();
            if (recording) {
                platform::InstallBackend(platform::RecordEveryGame(screen, &ReplayStateHash, &ReplayScore));
            } else {
                platform::InstallBackend(screen);
            }
            std::vector<std::string> record = golden::Play(*screen);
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

    // The game's file, named after its score, holds the run up to the game
    // over with the game's start.
    const size_t at = plain.find("screenshot screen");
    ASSERT_NE(at, std::string::npos);
    const std::set<std::string> replays = Replays();
    ASSERT_EQ(replays.size(), 1u);
    const std::string name = *replays.begin();
    EXPECT_EQ(name.rfind("replay", 0), 0u);
    platform::ReplayFile replay;
    std::string error;
    ASSERT_TRUE(platform::ReadReplayFile(root + "/REPLAYS/" + name, &replay, &error)) << error;
    ASSERT_EQ(replay.GameStarts().size(), 1u);
    // Space in frame 6: the game is on from frame 7, whose messages took it.
    EXPECT_EQ(replay.GameStarts()[0], 6u);
    EXPECT_EQ(replay.FrameCount(), golden::kLoseAt + 2);
    // Its score names the game-over screenshot too.
    const std::string score = name.substr(6, name.size() - 6 - std::string(platform::kReplayExtension).size());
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

// A replay of frames enough to be a file.
platform::ReplayFile SmallReplay() {
    platform::ReplayFile replay;
    replay.AddGameStart();
    replay.AddFrame({});
    return replay;
}

TEST_F(ReplayRecordingTest, FolderKeepsTheNewest100OfItsReplaysOnly) {
    const std::string folder = root + "/REPLAYS/";
    const auto now = fs::file_time_type::clock::now();
    // 100 replays, each an hour older than the one before; replay0 the oldest.
    for (int i = 0; i < 100; ++i) {
        const std::string path = folder + "replay" + std::to_string(i * 10) + ".v3replay";
        std::ofstream(path) << "old";
        fs::last_write_time(path, now - std::chrono::hours(100 - i));
    }
    // Files of other names, older still: never ours to remove.
    const std::set<std::string> foreign = {"notes.txt", "replay.v3replay", "replayX.v3replay", "replay5.v3replay.bak",
                                           "myreplay7.v3replay"};
    for (const std::string& name : foreign) {
        std::ofstream(folder + name) << "theirs";
        fs::last_write_time(folder + name, now - std::chrono::hours(1000));
    }
    platform::ReplayFolder replays(folder);
    ASSERT_TRUE(replays.Save(SmallReplay(), 12345));
    std::set<std::string> left = Replays();
    for (const std::string& name : foreign) EXPECT_EQ(left.erase(name), 1u) << name;
    EXPECT_EQ(left.size(), 100u);
    EXPECT_EQ(left.count("replay0.v3replay"), 0u);
    EXPECT_EQ(left.count("replay10.v3replay"), 1u);
    EXPECT_EQ(left.count("replay12345.v3replay"), 1u);

    // The same score again replaces its file: still 100.
    ASSERT_TRUE(replays.Save(SmallReplay(), 12345));
    left = Replays();
    EXPECT_EQ(left.size(), 100u + foreign.size());
    EXPECT_EQ(left.count("replay10.v3replay"), 1u);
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
        // The files being written lead to a device that is always full.
        {"a full disk",
         [](const std::string& root) {
             for (const char* name : {"replay77.v3replay.part", "replay78.v3replay.part"})
                 fs::create_symlink("/dev/full", root + "/REPLAYS/" + name);
         }},
    };
    for (const BrokenFolder& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/REPLAYS");
        fs::create_directory(root + "/REPLAYS");
        c.make(root);
        platform::ReplayFolder replays(root + "/REPLAYS/");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(replays.Save(SmallReplay(), 77));
        EXPECT_FALSE(replays.Save(SmallReplay(), 78));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("vantora3: ", 0), 0u) << said;
        EXPECT_NE(said.find("replay77.v3replay"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(fs::exists("/proc/replay77.v3replay"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// A replay that cannot be written whole (here a full disk) leaves the file
// of the same name as it was, and no part of the new one; one written whole
// replaces it, with nothing left beside it.
TEST_F(ReplayRecordingTest, AReplayIsPutInPlaceOnlyWholeAndTheOldOneOfItsNameStaysUntilThen) {
    const std::string folder = root + "/REPLAYS/";
    std::ofstream(folder + "replay77.v3replay") << "the older game";
    fs::create_symlink("/dev/full", folder + "replay77.v3replay.part");
    platform::ReplayFolder replays(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(replays.Save(SmallReplay(), 77));
    testing::internal::GetCapturedStderr();
    std::ifstream older(folder + "replay77.v3replay");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "the older game");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "replay77.v3replay.part")));

    platform::ReplayFolder again(folder);
    ASSERT_TRUE(again.Save(SmallReplay(), 77));
    platform::ReplayFile read;
    std::string error;
    EXPECT_TRUE(platform::ReadReplayFile(folder + "replay77.v3replay", &read, &error)) << error;
    EXPECT_EQ(Replays(), std::set<std::string>{"replay77.v3replay"});
}

}  // namespace
