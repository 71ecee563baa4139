// Replays through the real Linux program on an X display of the test's
// own: a short game played with xdotool (Space held from the start screen,
// then Escape) leaves its replay in REPLAYS; `vantora3 --replay` of that
// file plays the same game again, writing the same log (into
// log/replay.txt) and ending with status 0, with the replay sign over its
// pictures, while the run's own log and replays stay as they were. A file that is not a replay: one line naming
// it, status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> ReplayFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(root + "/REPLAYS")) files.push_back(entry.path().string());
    return files;
}

// Runs `vantora3 --replay file` in the run directory, with during() while
// it runs; its exit status, -1 on time-out.
int Watch(const e2e::RunDirectory& dir, const std::string& display, const std::string& file,
          const std::function<void()>& during = nullptr) {
    const pid_t pid = e2e::SpawnViewer(dir, display, file, "watch");
    if (pid <= 0) return -1;
    if (during) during();
    return e2e::WaitForExit(pid, 120000);
}

TEST(ReplayProgram, AGamePlayedIsWatchedAgainWithTheSameLogAndStatus0) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    e2e::RunDirectory dir;
    {
        e2e::Game game(dir, xvfb.Display());
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.WaitForFrames(30, 30000)) << game.Stderr();
        // Space starts the game and, held, fires; some four seconds of play.
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
        ASSERT_TRUE(game.WaitForFrames(270, 30000)) << game.Stderr();
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space"}));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "Escape"}));
        ASSERT_EQ(game.WaitForExit(30000), 0) << game.Stderr();
        EXPECT_EQ(game.Stderr(), "");
    }
    const std::vector<std::string> replays = ReplayFiles(dir.Root());
    ASSERT_EQ(replays.size(), 1u);
    const std::string file = replays[0];
    EXPECT_EQ(fs::path(file).filename().string().rfind("replay", 0), 0u) << file;
    const std::string played = e2e::ReadFile(dir.LogFile());
    const std::string recorded = e2e::ReadFile(file);
    ASSERT_GT(Lines(played).size(), 1000u);

    // Some hundred frames in, well past the run before the game: the replay
    // sign, a white triangle in the top-right corner (its middle row at
    // y 32 from x 976), is over the picture.
    e2e::ScreenCapture during;
    const auto capture = [&] {
        const std::string watchedLog = dir.Root() + "/log/replay.txt";
        const bool shown =
            e2e::WaitUntil([&] { return Lines(e2e::ReadFile(watchedLog)).size() > Lines(played).size() / 3; }, 30000);
        if (shown) during = e2e::CaptureScreen(xvfb.Display());
    };
    ASSERT_EQ(Watch(dir, xvfb.Display(), file, capture), 0) << e2e::ReadFile(dir.Root() + "/watch-stderr.txt");
    ASSERT_TRUE(during.ok) << during.error;
    for (int x : {977, 990, 1006}) EXPECT_EQ(during.At(x, 32) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(e2e::ReadFile(dir.Root() + "/watch-stderr.txt"), "");
    // The same game: its log line for line, the Escape that ended it included.
    const std::vector<std::string> watched = Lines(e2e::ReadFile(dir.Root() + "/log/replay.txt"));
    const std::vector<std::string> original = Lines(played);
    EXPECT_EQ(watched.size(), original.size());
    EXPECT_TRUE(watched == original) << "the game watched wrote another log";
    // The run's own log and replays as they were.
    EXPECT_TRUE(e2e::ReadFile(dir.LogFile()) == played);
    EXPECT_EQ(ReplayFiles(dir.Root()), replays);
    EXPECT_TRUE(e2e::ReadFile(file) == recorded);
}

TEST(ReplayProgram, AFileThatIsNoReplayIsOneLineAndStatus1) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    e2e::RunDirectory dir;
    const std::string file = dir.Root() + "/notes.v3replay";
    {
        std::ofstream out(file);
        out << "Punkte: 1250\n";
    }
    EXPECT_EQ(Watch(dir, xvfb.Display(), file), 1);
    EXPECT_EQ(e2e::ReadFile(dir.Root() + "/watch-stderr.txt"), "vantora3: " + file + ": not a replay\n");
    EXPECT_FALSE(e2e::FileExists(dir.LogFile()));
}

}  // namespace
