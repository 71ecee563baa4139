// The Windows program under Wine on an Xvfb of its own, started from the
// unpacked zip's bin folder as a player starts it, driven with xdotool: the start
// screen shows the frame the Linux build draws, a game plays (health bar and
// score move), F1 writes the frame, the focus going away pauses play and P
// resumes it, Escape ends with 0, and the log is the Linux build's, line for
// line, in Windows line endings. A missing picture folder gives the message
// box and -1. The tests share one Wine prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_log.h"
#include "e2e_harness.h"
#include "wine_harness.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr size_t kStartupLines = 8;
constexpr size_t kScreenshotBytes = 3145782;
// How long the program under Wine may take, on a busy machine, to reach its
// first frames (the start of Wine and of its Direct3D), to answer a key or
// the focus (a frame or a pause), and to end once told: generous bounds of
// waits that end as soon as it does.
constexpr int kStartMs = 180000;
constexpr int kAnswerMs = 30000;
constexpr int kEndMs = 60000;

// The Linux build's start, from the web build's native reference (the game
// on the headless backend, its clocks fixed): its first frame on the start
// screen and its log up to there.
struct LinuxStart {
    bool ok = false;
    std::vector<uint32_t> frame;  // 0xAARRGGBB, top-down
    std::vector<std::string> log;
    std::string logBytes;
};

const LinuxStart& Linux() {
    static const LinuxStart start = [] {
        LinuxStart s;
        const std::string dir = e2e::MakeTempDir("vantora3-linux-start-");
        const pid_t pid = e2e::Spawn({V3_REFERENCE_FRAME_EXE, "1", dir + "/frame.raw", dir + "/log.txt"}, {});
        if (e2e::WaitForExit(pid, 60000) != 0) return s;
        const std::string raw = e2e::ReadFile(dir + "/frame.raw");
        s.logBytes = e2e::ReadFile(dir + "/log.txt");
        e2e::RemoveTree(dir);
        if (raw.size() != static_cast<size_t>(kWidth) * kHeight * 4) return s;
        s.frame.resize(static_cast<size_t>(kWidth) * kHeight);
        for (size_t i = 0; i < s.frame.size(); ++i) {
            s.frame[i] = static_cast<uint8_t>(raw[4 * i]) | static_cast<uint8_t>(raw[4 * i + 1]) << 8 |
                         static_cast<uint8_t>(raw[4 * i + 2]) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(raw[4 * i + 3])) << 24;
        }
        int bare = 0;
        s.log = win::CrlfLines(s.logBytes, &bare);
        s.ok = s.log.size() > kStartupLines && bare == static_cast<int>(s.log.size());
        return s;
    }();
    return start;
}

// How many of a picture's pixels (at(x, y) as 0x..RRGGBB) are the Linux
// start frame's, over all of it and over the texts (the frame's orange and
// green text pixels).
struct Likeness {
    int same = 0;
    int text = 0;
    int sameText = 0;
};

template <class At>
Likeness CompareWithLinuxStart(At at) {
    Likeness likeness;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t want = Linux().frame[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
            const bool same = (at(x, y) & 0xFFFFFF) == want;
            likeness.same += same;
            const int r = want >> 16 & 0xFF, g = want >> 8 & 0xFF, b = want & 0xFF;
            if ((r > 200 && g > 120 && b < 90) || (g > 200 && r < 90 && b < 90)) {
                ++likeness.text;
                likeness.sameText += same;
            }
        }
    }
    return likeness;
}

// The health the bar in a 1024x768 picture shows: its coloured columns, two
// per point, in the row through its middle.
template <class At>
int HealthShown(At at) {
    int columns = 0;
    for (int x = 1; x <= 200; ++x) columns += (at(x, 752) & 0xFFFFFF) != 0x646464u;
    return columns / 2;
}

class WindowsGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(win::Setting("V3_WINDOWS_ZIP").empty())
            << "run through the Windows build's ctest (scripts/test-windows), which says where the program is";
        ASSERT_TRUE(prefix.Ok()) << prefix.Error();
        ASSERT_TRUE(Linux().ok) << "no start frame from " << V3_REFERENCE_FRAME_EXE;
        ASSERT_TRUE(xvfb.Ok());
        ASSERT_TRUE(dir.Ok());
    }

    bool Key(const std::string& key) const { return e2e::XdoTool(xvfb.Display(), {"key", key}); }

    // The log without the lines of the end: after Escape the release of
    // the world, then the same once more at the process's end (as on Linux).
    static void ExpectEscapeEnding(std::vector<std::string>* lines) {
        const std::vector<std::string> end = {"Scene ended", " Objekt(e) Freigegeben", " Objekt(e) Freigegeben"};
        ASSERT_GE(lines->size(), end.size());
        EXPECT_EQ(std::vector<std::string>(lines->end() - 3, lines->end()), end);
        lines->resize(lines->size() - 2);
    }

    // The lines from the game's start (its reset) on: a replay holds its
    // game only, so its log has the start-up's lines and then the game's.
    static std::vector<std::string> FromGameStart(const std::vector<std::string>& lines) {
        const auto from = std::find(lines.begin(), lines.end(),
                                    "Spiel zur\xFC"
                                    "ckgesetzt");
        return std::vector<std::string>(from, lines.end());
    }

    // The log the Linux program writes watching the replay file on the
    // test's display (a run directory of its own), its lines; a failure
    // where it does not end with 0 or its lines do not end in Linux's way.
    std::vector<std::string> WatchedOnLinux(const std::string& file) const {
        e2e::RunDirectory run;
        const pid_t pid = e2e::SpawnViewer(run, xvfb.Display(), file, "watch");
        EXPECT_EQ(pid > 0 ? e2e::WaitForExit(pid, 120000) : -1, 0) << e2e::ReadFile(run.Root() + "/watch-stderr.txt");
        int bareLineFeeds = 0;
        std::vector<std::string> lines =
            win::CrlfLines(e2e::ReadFile(run.Root() + "/" V3_LOG_FOLDER "/" V3_WATCHED_LOG_FILE), &bareLineFeeds);
        EXPECT_EQ(bareLineFeeds, static_cast<int>(lines.size())) << "not Linux's line ends";
        return lines;
    }

    win::WinePrefix& prefix = win::SharedPrefix();
    e2e::Xvfb xvfb;
    win::WindowsRunDirectory dir;
};

TEST_F(WindowsGame, StartScreenIsTheLinuxFrameAndEscapeEndsWithZero) {
    win::GameUnderWine game(prefix, dir, xvfb.Display());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitForFrames(1, kStartMs)) << game.Stderr();
    const double firstFrame = game.Seconds();
    ASSERT_TRUE(game.WaitForFrames(30, kAnswerMs)) << game.Stderr();
    std::printf("start to the start screen under Wine: %.2f s (a prefix made in %.1f s)\n", firstFrame,
                prefix.MadeInSeconds());

    // The screen, at the game's own size: the background and the texts where
    // the Linux build draws them, the world's few moving objects aside. The
    // best of three looks, as an object may pass over the texts.
    Likeness best;
    for (int look = 0; look < 3 && best.sameText < best.text * 95 / 100 + 1; ++look) {
        if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const e2e::ScreenCapture screen = e2e::CaptureScreen(xvfb.Display());
        ASSERT_TRUE(screen.ok) << screen.error;
        ASSERT_EQ(screen.width, kWidth);
        ASSERT_EQ(screen.height, kHeight);
        const Likeness likeness = CompareWithLinuxStart([&](int x, int y) { return screen.At(x, y); });
        if (look == 0 || likeness.sameText > best.sameText) best = likeness;
    }
    std::printf("screen like the Linux start frame: %d of %d pixels, %d of %d text pixels\n", best.same,
                kWidth * kHeight, best.sameText, best.text);
    EXPECT_GT(best.same, kWidth * kHeight * 97 / 100);
    EXPECT_GT(best.text, 1000);
    EXPECT_GE(best.sameText, best.text * 95 / 100);

    // F1: the frame as it was drawn, not the black a front buffer gives
    // under Wine.
    ASSERT_TRUE(Key("F1"));
    const std::string shot = dir.ScreenshotFolder() + "/screen0.bmp";
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ReadFile(shot).size() == kScreenshotBytes; }, kAnswerMs))
        << "no screenshot at " << shot;
    const e2e::Bitmap bmp = e2e::ReadBitmap(shot);
    ASSERT_TRUE(bmp.ok) << bmp.error;
    const Likeness inShot = CompareWithLinuxStart([&](int x, int y) { return bmp.At(x, y); });
    EXPECT_GT(inShot.same, kWidth * kHeight * 97 / 100);

    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(game.WaitForExit(kEndMs), 0) << game.Stderr() << game.LogTail();

    // The log: a text file, each line ended by CR LF; the start-up byte for
    // byte the Linux build's; then start-screen frames in the order the
    // Linux build writes them.
    const std::string bytes = e2e::ReadFile(dir.LogFile());
    int bare = 0;
    std::vector<std::string> lines = win::CrlfLines(bytes, &bare);
    EXPECT_EQ(bare, 0) << "lines ending in a bare line feed";
    std::string linuxStartup, windowsStartup;
    for (size_t i = 0; i < kStartupLines; ++i) linuxStartup += Linux().log[i] + "\r\n";
    windowsStartup = bytes.substr(0, linuxStartup.size());
    EXPECT_EQ(windowsStartup, linuxStartup);
    ASSERT_NO_FATAL_FAILURE(ExpectEscapeEnding(&lines));
    const FrameLogSummary summary = CheckFrameLog(lines, kStartupLines);
    EXPECT_EQ(summary.firstError, "");
    EXPECT_GE(summary.screenFrames, 30);
    EXPECT_EQ(summary.playFrames, 0);
}

TEST_F(WindowsGame, PlayMovesHealthAndScorePausesWithTheFocusAndPResumes) {
    e2e::WindowManager wm(xvfb.Display());
    ASSERT_TRUE(wm.Ok());
    e2e::OtherWindow other(xvfb.Display());
    ASSERT_TRUE(other.Ok());
    const e2e::LogWatch log(dir.LogFile());
    auto focusGame = [&] {
        return e2e::XdoTool(xvfb.Display(), {"search", "--name", "^" V3_PRODUCT_NAME "$", "windowactivate", "--sync"});
    };
    win::GameUnderWine game(prefix, dir, xvfb.Display());
    ASSERT_TRUE(game.WaitForFrames(20, kStartMs)) << game.Stderr();
    ASSERT_TRUE(focusGame());

    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, kAnswerMs));

    // Fire, flying from side to side, until a shot has scored (the
    // screenshot's name is the score) and something has hit the ship (the
    // bar is shorter than at the start).
    int score = 0, health = 100, lowestHealth = 100;
    const char* sides[] = {"Left", "Right"};
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
    for (int second = 0; second < 90 && (score <= 0 || lowestHealth >= 100); ++second) {
        const char* side = sides[second % 2];
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", side}));
        std::this_thread::sleep_for(std::chrono::milliseconds(second % 4 == 0 ? 400 : 800));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", side}));
        const e2e::ScreenCapture screen = e2e::CaptureScreen(xvfb.Display());
        ASSERT_TRUE(screen.ok) << screen.error;
        health = HealthShown([&](int x, int y) { return screen.At(x, y); });
        lowestHealth = std::min(lowestHealth, health);
        if (second % 3 == 2) {
            ASSERT_TRUE(Key("F1"));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            win::NewestScreenshot(dir.ScreenshotFolder(), &score);
        }
    }
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space"}));
    std::printf("score %d, health %d (lowest %d)\n", score, health, lowestHealth);
    EXPECT_GT(score, 0) << "no score in the screenshots' names";
    EXPECT_LT(lowestHealth, 100) << "the health bar never moved";
    EXPECT_GE(game.CountLogLines("Schuss erstellt"), 2);

    // Another window takes the focus: paused, and still once the focus is back.
    // The window manager gives the focus as a busy machine lets it: asked again until it has.
    ASSERT_TRUE(e2e::WaitUntil([&] { return other.TakeFocus(); }, kAnswerMs));
    ASSERT_TRUE(log.WaitForStill(kAnswerMs)) << "play went on without the focus";
    EXPECT_EQ(log.Growth(1500), 0u);
    ASSERT_TRUE(focusGame());
    EXPECT_EQ(log.Growth(1500), 0u) << "play resumed by itself";
    // P resumes, and pauses again.
    ASSERT_TRUE(Key("p"));
    EXPECT_TRUE(log.WaitForGrowth(kAnswerMs)) << "P did not resume";
    ASSERT_TRUE(Key("p"));
    ASSERT_TRUE(log.WaitForStill(kAnswerMs)) << "P did not pause";

    // While paused: F1 writes the game's own frame, which the screen shows
    // dimmed behind the pause sign.
    const std::string before = win::NewestScreenshot(dir.ScreenshotFolder());
    const std::string beforeBytes = before.empty() ? "" : e2e::ReadFile(before);
    ASSERT_TRUE(Key("F1"));
    // A new file, or the same name (the score's) written again: whole, and
    // not the frame it held before, however long the game takes to write it.
    std::string shotFile;
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            shotFile = win::NewestScreenshot(dir.ScreenshotFolder());
            return !shotFile.empty() && (shotFile != before || e2e::ReadFile(shotFile) != beforeBytes);
        },
        kAnswerMs))
        << "no screenshot while paused";
    const e2e::Bitmap shot = e2e::ReadBitmap(shotFile);
    ASSERT_TRUE(shot.ok) << shot.error;
    const e2e::ScreenCapture paused = e2e::CaptureScreen(xvfb.Display());
    ASSERT_TRUE(paused.ok) << paused.error;
    // Dimmed to half, rounded either way (Direct3D's blending rounds up).
    auto isHalf = [](uint32_t shown, uint32_t frame) {
        for (int channel = 0; channel < 24; channel += 8) {
            const int twice = 2 * static_cast<int>(shown >> channel & 0xFF);
            const int value = static_cast<int>(frame >> channel & 0xFF);
            if (twice < value - 1 || twice > value + 1) return false;
        }
        return true;
    };
    int dimmed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) dimmed += isHalf(paused.At(x, y), shot.At(x, y));
    }
    std::printf("paused screen: %d of %d pixels the screenshot's, dimmed\n", dimmed, kWidth * kHeight);
    EXPECT_GT(dimmed, kWidth * kHeight * 95 / 100);
    // The bar the paused screen shows is the screenshot's, column for column
    // (the health read during play may have changed while P resumed it).
    int barDimmed = 0;
    for (int x = 1; x <= 200; ++x) barDimmed += isHalf(paused.At(x, 752), shot.At(x, 752));
    EXPECT_EQ(barDimmed, 200) << "not the frame shown last";

    ASSERT_TRUE(Key("p"));
    EXPECT_TRUE(log.WaitForGrowth(kAnswerMs));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(game.WaitForExit(kEndMs), 0) << game.Stderr() << game.LogTail();

    std::vector<std::string> lines = game.LogLines();
    ASSERT_NO_FATAL_FAILURE(ExpectEscapeEnding(&lines));
    const FrameLogSummary summary = CheckFrameLog(lines, kStartupLines);
    EXPECT_EQ(summary.firstError, "");
    EXPECT_GT(summary.playFrames, 10);
    EXPECT_GE(summary.screenFrames, 20);
}

TEST_F(WindowsGame, MissingPictureFolderShowsTheMessageBoxAndEndsWithMinusOne) {
    win::WindowsRunDirectory withoutArt(V3_ART_FOLDER);
    ASSERT_TRUE(withoutArt.Ok());
    win::GameUnderWine game(prefix, withoutArt, xvfb.Display());
    // The system's message box, with the game's caption, waits for the player.
    std::string box;
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            box = e2e::CaptureOutput(xvfb.Display(), {"xdotool", "search", "--onlyvisible", "--name", "^Fehler$"});
            return !box.empty();
        },
        kStartMs))
        << game.Stderr();
    box = box.substr(0, box.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(game.CountLogLines("Scene ended"), 0);
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"windowfocus", "--sync", box, "key", "Return"}));
    EXPECT_EQ(game.WaitForExit(kEndMs), 255) << "-1, as on Linux; " << game.Stderr() << game.LogTail();

    const std::vector<std::string> lines = game.LogLines();
    ASSERT_GE(lines.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], Linux().log[i]) << "line " << i;
    EXPECT_EQ(lines[3].rfind("Image file missing or unreadable: ..//" V3_ART_FOLDER "//", 0), 0u) << lines[3];
    EXPECT_NE(game.Stderr().find("vantora3: Image file missing or unreadable: ..//" V3_ART_FOLDER "//"),
              std::string::npos)
        << game.Stderr();
}

// Every game is recorded into REPLAYS\ (here one left with Escape in play,
// with the sound off and on, the focus lost and back, P, Alt+Enter and the
// window resized beside the play), and the file, given to the program as
// Explorer gives it (its one argument, the program started in another
// folder), plays that game again to the same log from its start, written
// beside the game's, and ends with 0; so does the Linux program with the
// same file. A file that is no replay is said in a message box, and ends
// with 1.
TEST_F(WindowsGame, AGameIsRecordedAndItsFileGivenToTheProgramPlaysItAgain) {
    e2e::WindowManager wm(xvfb.Display());
    ASSERT_TRUE(wm.Ok());
    std::vector<std::string> played;
    {
        win::GameUnderWine game(prefix, dir, xvfb.Display());
        ASSERT_TRUE(game.WaitForFrames(20, kStartMs)) << game.Stderr();
        ASSERT_TRUE(
            e2e::XdoTool(xvfb.Display(), {"search", "--name", "^" V3_PRODUCT_NAME "$", "windowactivate", "--sync"}));
        ASSERT_TRUE(Key("space"));
        ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, kAnswerMs));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "Left"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "Left"}));
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space"}));
        // All a player does beside playing: none of it may reach the replay.
        ASSERT_TRUE(Key("m"));
        e2e::OtherWindow other(xvfb.Display());
        ASSERT_TRUE(other.Ok());
        // The window manager gives the focus as a busy machine lets it: asked again until it has.
        ASSERT_TRUE(e2e::WaitUntil([&] { return other.TakeFocus(); }, kAnswerMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(
            e2e::XdoTool(xvfb.Display(), {"search", "--name", "^" V3_PRODUCT_NAME "$", "windowactivate", "--sync"}));
        ASSERT_TRUE(Key("p"));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 20, kAnswerMs)) << game.Stderr();
        ASSERT_TRUE(Key("p"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(Key("p"));
        ASSERT_TRUE(Key("m"));
        ASSERT_TRUE(Key("alt+Return"));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 20, kAnswerMs)) << game.Stderr();
        ASSERT_TRUE(e2e::XdoTool(xvfb.Display(),
                                 {"search", "--name", "^" V3_PRODUCT_NAME "$", "windowsize", "%1", "800", "600"}));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 20, kAnswerMs)) << game.Stderr();
        ASSERT_TRUE(Key("alt+Return"));
        ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 20, kAnswerMs)) << game.Stderr();
        ASSERT_TRUE(Key("Escape"));
        ASSERT_EQ(game.WaitForExit(kEndMs), 0) << game.Stderr() << game.LogTail();
        played = game.LogLines();
    }
    ASSERT_GT(played.size(), kStartupLines);
    std::vector<std::string> replays;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root() + "/" V3_REPLAY_FOLDER)) {
        replays.push_back(entry.path().string());
    }
    ASSERT_EQ(replays.size(), 1u) << "one game, one replay";
    EXPECT_EQ(std::filesystem::path(replays[0]).extension().string(), V3_REPLAY_EXTENSION);

    const std::string watchedLog = dir.Root() + "/" V3_LOG_FOLDER "/" V3_WATCHED_LOG_FILE;
    {
        win::GameUnderWine viewer(prefix, dir, xvfb.Display(), {}, {win::WindowsPath(replays[0])}, dir.Root());
        EXPECT_EQ(viewer.WaitForExit(kStartMs), 0) << viewer.Stderr() << e2e::ReadFile(watchedLog);
    }
    const std::vector<std::string> game = FromGameStart(played);
    ASSERT_GT(game.size(), 100u);
    EXPECT_EQ(FromGameStart(win::CrlfLines(e2e::ReadFile(watchedLog))), game) << "watched, the game went otherwise";
    EXPECT_EQ(win::CrlfLines(e2e::ReadFile(dir.LogFile())), played) << "watching wrote over the game's log";

    // One file on every system: the Linux program watches the same game to
    // the same log.
    EXPECT_EQ(FromGameStart(WatchedOnLinux(replays[0])), game) << "watched on Linux, the game went otherwise";

    const std::string bad = dir.Root() + "/not a replay" V3_REPLAY_EXTENSION;
    std::FILE* file = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("a screenshot, perhaps\n", file);
    std::fclose(file);
    win::GameUnderWine viewer(prefix, dir, xvfb.Display(), {}, {win::WindowsPath(bad)}, dir.Root());
    std::string box;
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            box = e2e::CaptureOutput(xvfb.Display(),
                                     {"xdotool", "search", "--onlyvisible", "--name", "^" V3_PRODUCT_NAME "$"});
            return !box.empty();
        },
        kStartMs))
        << "no message box; " << viewer.Stderr();
    box = box.substr(0, box.find('\n'));
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"windowfocus", "--sync", box, "key", "Return"}));
    EXPECT_EQ(viewer.WaitForExit(kEndMs), 1) << viewer.Stderr();
    EXPECT_NE(viewer.Stderr().find("vantora3: "), std::string::npos) << viewer.Stderr();
    EXPECT_NE(viewer.Stderr().find("not a replay"), std::string::npos) << viewer.Stderr();
}

// The replay the page's test watches too (web_reference_frame --replay: a
// short game the desktop's build recorded on the page's fixed clocks),
// named in Japanese and Greek: the Windows program and the Linux program
// play it to the log it was recorded with, and the world released once
// more as each program ends.
TEST_F(WindowsGame, TheReplayThePageWatchesPlaysToItsLogHereAndOnLinux) {
    const std::string work = e2e::MakeTempDir("vantora3-reference-replay-");
    ASSERT_FALSE(work.empty());
    // Named in Japanese and Greek, outside the code page of a Western system.
    const std::string file =
        work + "/\u30EA\u30D7\u30EC\u30A4 \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC" V3_REPLAY_EXTENSION;
    const pid_t made = e2e::Spawn({V3_REFERENCE_FRAME_EXE, "--replay", file, work + "/log.txt"}, {});
    ASSERT_EQ(e2e::WaitForExit(made, 60000), 0);
    std::vector<std::string> expected = FromGameStart(win::CrlfLines(e2e::ReadFile(work + "/log.txt")));
    ASSERT_GT(expected.size(), 100u);
    expected.push_back(" Objekt(e) Freigegeben");
    {
        win::GameUnderWine viewer(prefix, dir, xvfb.Display(), {}, {win::WindowsPath(file)}, dir.Root());
        EXPECT_EQ(viewer.WaitForExit(kStartMs), 0) << viewer.Stderr();
    }
    EXPECT_EQ(FromGameStart(win::CrlfLines(e2e::ReadFile(dir.Root() + "/" V3_LOG_FOLDER "/" V3_WATCHED_LOG_FILE))),
              expected)
        << "watched on Windows, the game went otherwise";
    EXPECT_EQ(FromGameStart(WatchedOnLinux(file)), expected) << "watched on Linux, the game went otherwise";
    e2e::RemoveTree(work);
}

}  // namespace
