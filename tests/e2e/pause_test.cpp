// Pause under a real display with a window manager (openbox): another
// window taking the focus during play pauses the game, and it stays paused
// once the focus comes back; P resumes, so does the Pause key. On the start
// screen neither the keys nor a focus change pause anything. A paused game
// writes nothing to its log: the log standing still is the sign.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e_harness.h"
#include "screenshot_file.h"

namespace {

class PauseEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.Ok());
        ASSERT_TRUE(wm.Ok());
        ASSERT_TRUE(other.Ok());
    }

    bool Key(const std::string& key) const { return e2e::XdoTool(xvfb.Display(), {"key", key}); }
    bool FocusGame() const {
        return e2e::XdoTool(xvfb.Display(), {"search", "--name", "^Vantora3$", "windowactivate", "--sync"});
    }

    e2e::Xvfb xvfb;
    e2e::WindowManager wm{xvfb.Display()};
    e2e::OtherWindow other{xvfb.Display()};
    e2e::RunDirectory dir;
    e2e::LogWatch log{dir};
};

TEST_F(PauseEndToEnd, FocusLossPausesUntilPOrPauseResumes) {
    e2e::Game game(dir, xvfb.Display());
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(FocusGame());

    // The start screen: neither P, nor Pause, nor the focus going away pauses it.
    ASSERT_TRUE(Key("p"));
    ASSERT_TRUE(Key("Pause"));
    ASSERT_TRUE(other.TakeFocus());
    EXPECT_GT(log.Growth(1000), 0u) << "the start screen paused";
    ASSERT_TRUE(FocusGame());

    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    const size_t playing = log.Growth(1000);
    EXPECT_GT(playing, 0u);

    // Another window takes the focus: paused, and still once the focus is back.
    ASSERT_TRUE(other.TakeFocus());
    ASSERT_TRUE(log.WaitForStill(5000)) << "play went on without the focus";
    const size_t away = log.Growth(2000);
    EXPECT_EQ(away, 0u);
    ASSERT_TRUE(FocusGame());
    const size_t back = log.Growth(2000);
    EXPECT_EQ(back, 0u) << "play resumed by itself";
    std::printf("log growth: %zu bytes/s playing, %zu bytes in 2 s away, %zu bytes in 2 s back\n", playing, away, back);

    // P resumes; Pause pauses and resumes.
    ASSERT_TRUE(Key("p"));
    EXPECT_TRUE(log.WaitForGrowth(5000)) << "P did not resume";
    ASSERT_TRUE(Key("Pause"));
    EXPECT_TRUE(log.WaitForStill(5000)) << "Pause did not pause";
    ASSERT_TRUE(Key("Pause"));
    EXPECT_TRUE(log.WaitForGrowth(5000)) << "Pause did not resume";

    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
}

// How many of the screen's pixels (the game's full-screen picture on a
// 1024x768 display, at scale 1) are the screenshot's dimmed to half, and
// how many are the screenshot's own.
struct Likeness {
    int dimmed = 0;
    int same = 0;
};
Likeness Compare(const e2e::ScreenCapture& screen, const e2e::Bitmap& shot) {
    Likeness likeness;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint32_t game = shot.At(x, y) & 0xFFFFFF;
            const uint32_t shown = screen.At(x, y) & 0xFFFFFF;
            if (shown == ((game >> 1) & 0x7F7F7F)) ++likeness.dimmed;
            if (shown == game) ++likeness.same;
        }
    }
    return likeness;
}

// While paused the screen shows the picture dimmed with a pause sign, F1
// writes the game's own picture (no sign, not dimmed), and Escape quits as
// always; resumed, the picture is whole again.
TEST_F(PauseEndToEnd, SignOverThePictureNotInTheScreenshotF1AndEscapeWorkWhilePaused) {
    e2e::Game game(dir, xvfb.Display());
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(FocusGame());
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(Key("p"));
    ASSERT_TRUE(log.WaitForStill(5000));
    ASSERT_TRUE(Key("F1"));
    // The score is 0 unless something was hit already: any whole screenshot.
    std::string shotFile;
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir.Root() + "/SCREENSHOTS")) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("screen", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0 &&
                    e2e::ReadFile(entry.path().string()).size() == kShotFileSize) {
                    shotFile = entry.path().string();
                    return true;
                }
            }
            return false;
        },
        10000));
    EXPECT_EQ(log.Growth(500), 0u);
    const e2e::Bitmap shot = e2e::ReadBitmap(shotFile);
    ASSERT_TRUE(shot.ok) << shot.error;
    const e2e::ScreenCapture paused = e2e::CaptureScreen(xvfb.Display());
    ASSERT_TRUE(paused.ok) << paused.error;
    ASSERT_EQ(paused.width, 1024);
    ASSERT_EQ(paused.height, 768);

    // Dimmed everywhere but the sign, which is white in the middle.
    const Likeness whilePaused = Compare(paused, shot);
    EXPECT_GT(whilePaused.dimmed, 1024 * 768 * 95 / 100);
    EXPECT_EQ(paused.At(512 - 40, 384) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(paused.At(512 + 40, 384) & 0xFFFFFF, 0xFFFFFFu);

    // Resumed: the picture is whole again, not dimmed anywhere it stands still.
    ASSERT_TRUE(Key("p"));
    ASSERT_TRUE(log.WaitForGrowth(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const e2e::ScreenCapture resumed = e2e::CaptureScreen(xvfb.Display());
    ASSERT_TRUE(resumed.ok) << resumed.error;
    const Likeness afterResume = Compare(resumed, shot);
    std::printf("pixels like the screenshot dimmed: %d paused, %d resumed; like it: %d paused, %d resumed\n",
                whilePaused.dimmed, afterResume.dimmed, whilePaused.same, afterResume.same);
    EXPECT_LT(afterResume.dimmed, 1024 * 768 / 100);
    EXPECT_GT(afterResume.same, 1024 * 768 / 2);

    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
}

}  // namespace
