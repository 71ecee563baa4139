// Replays through the real Linux program on an X display of the test's
// own: a short game played with xdotool (Space held from the start screen,
// then Escape) leaves its replay in REPLAYS; `vantora3 --replay` of that
// file plays the same game again, writing the same log from the game's
// start (into log/replay.txt) and ending with status 0, with the replay
// sign over its pictures, while the run's own log and replays stay as they
// were. The same under a window manager with everything a player does
// beside playing: the focus lost and back, P, M, Alt+Enter and the window
// resized. `vantora3 --check` of the file says it is verified. A file that
// is not a replay: one line naming it, status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

// The lines from the game's start (its reset) on.
std::vector<std::string> GameLines(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    const auto from = std::find(lines.begin(), lines.end(),
                                "Spiel zur\xFC"
                                "ckgesetzt");
    return std::vector<std::string>(from, lines.end());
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

// Plays a game on display (Space held for some four seconds, with
// beside() done meanwhile, then Escape) and watches its replay: the same
// log from the game's start, the sign over the picture, the run's own files
// as they were, and --check verifies it.
void PlayAndWatch(const e2e::Xvfb& xvfb, const std::function<void(e2e::Game&)>& beside) {
    e2e::RunDirectory dir;
    {
        e2e::Game game(dir, xvfb.Display());
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.WaitForFrames(30, 30000)) << game.Stderr();
        // Space starts the game and, held, fires.
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
        ASSERT_TRUE(game.WaitForFrames(150, 30000)) << game.Stderr();
        if (beside) beside(game);
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 120, 30000)) << game.Stderr();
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
    const std::vector<std::string> original = GameLines(played);
    ASSERT_GT(original.size(), 1000u);

    // Some hundred frames into the game: the replay sign, a white triangle
    // in the top-right corner (its middle row at y 32 from x 976), is over
    // the picture. Looked at until it shows, while the replay plays: a busy
    // X server may still show an older picture at the first look.
    e2e::ScreenCapture during;
    const auto signShown = [&during] {
        for (int x : {977, 990, 1006}) {
            if ((during.At(x, 32) & 0xFFFFFF) != 0xFFFFFFu) return false;
        }
        return true;
    };
    const auto capture = [&] {
        const std::string watchedLog = dir.Root() + "/log/replay.txt";
        const bool shown =
            e2e::WaitUntil([&] { return GameLines(e2e::ReadFile(watchedLog)).size() > original.size() / 3; }, 30000);
        if (!shown) return;
        e2e::WaitUntil(
            [&] {
                during = e2e::CaptureScreen(xvfb.Display());
                return !during.ok || signShown() ||
                       GameLines(e2e::ReadFile(watchedLog)).size() >= original.size() * 9 / 10;
            },
            30000);
    };
    ASSERT_EQ(Watch(dir, xvfb.Display(), file, capture), 0) << e2e::ReadFile(dir.Root() + "/watch-stderr.txt");
    ASSERT_TRUE(during.ok) << during.error;
    for (int x : {977, 990, 1006}) EXPECT_EQ(during.At(x, 32) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(e2e::ReadFile(dir.Root() + "/watch-stderr.txt"), "");
    // The same game: its log line for line from its start, the Escape that
    // ended it included.
    const std::vector<std::string> watched = GameLines(e2e::ReadFile(dir.Root() + "/log/replay.txt"));
    EXPECT_EQ(watched.size(), original.size());
    EXPECT_TRUE(watched == original) << "the game watched wrote another log";
    // The run's own log and replays as they were.
    EXPECT_TRUE(e2e::ReadFile(dir.LogFile()) == played);
    EXPECT_EQ(ReplayFiles(dir.Root()), replays);
    EXPECT_TRUE(e2e::ReadFile(file) == recorded);

    // Checked as the score server will: one line, verified, status 0.
    const std::string out = dir.Root() + "/check-stdout.txt";
    const pid_t check = e2e::Spawn({dir.Bin() + "/vantora3", "--check", file}, {}, dir.Bin(), out);
    EXPECT_EQ(e2e::WaitForExit(check, 60000), 0);
    const std::string line = e2e::ReadFile(out);
    EXPECT_EQ(line.rfind(file + ": score ", 0), 0u) << line;
    EXPECT_NE(line.find(" s of play: verified\n"), std::string::npos) << line;
}

TEST(ReplayProgram, AGamePlayedIsWatchedAgainWithTheSameLogAndStatus0) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    PlayAndWatch(xvfb, nullptr);
}

// Under a window manager, with all a player does beside playing.
TEST(ReplayProgram, WhatThePlayerDoesBesidePlayingLeavesTheReplayWhole) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    e2e::WindowManager wm(xvfb.Display());
    ASSERT_TRUE(wm.Ok());
    e2e::OtherWindow other(xvfb.Display());
    ASSERT_TRUE(other.Ok());
    const auto key = [&xvfb](const std::string& k) { return e2e::XdoTool(xvfb.Display(), {"key", k}); };
    const auto focusGame = [&xvfb] {
        return e2e::XdoTool(xvfb.Display(), {"search", "--name", "^Vantora3$", "windowactivate", "--sync"});
    };
    PlayAndWatch(xvfb, [&](e2e::Game& game) {
        // Sound off and on, the focus away and back (paused until P), P
        // twice, a window resized, full screen again.
        ASSERT_TRUE(key("m"));
        ASSERT_TRUE(other.TakeFocus());
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(focusGame());
        ASSERT_TRUE(key("p"));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 30, 30000));
        ASSERT_TRUE(key("p"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(key("p"));
        ASSERT_TRUE(key("m"));
        ASSERT_TRUE(key("alt+Return"));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 30, 30000));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"search", "--name", "^Vantora3$", "windowsize", "%1", "800", "600"}));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 30, 30000));
        ASSERT_TRUE(key("alt+Return"));
    });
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
