// The game on a Wayland desktop with no X server (a headless sway): it
// starts full screen with the picture between black bars, F1 takes the
// screenshot, Alt+Enter gives a window and F11 full screen again, Escape
// ends it with 0. Play pauses when the game loses the focus, stays paused
// when the focus comes back, and P resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "screenshot_file.h"
#include "wayland_seat.h"

namespace {

// What the output shows of a full-screen game: not-black pixels in the bars
// beside the 4:3 picture, and along each edge of the picture.
struct FullScreenPicture {
    int barPixels = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool FillsHeight() const { return barPixels == 0 && left > 0 && right > 0 && top > 0 && bottom > 0; }
};

std::ostream& operator<<(std::ostream& out, const FullScreenPicture& p) {
    return out << p.barPixels << " lit in the bars; lit on the picture's edges: left " << p.left << ", right "
               << p.right << ", top " << p.top << ", bottom " << p.bottom;
}

std::string Describe(const e2e::SwayWindow& w) {
    if (!w.found) return "no game window in sway's tree";
    return (w.fullScreen ? "full screen " : "window ") + std::to_string(w.width) + "x" + std::to_string(w.height) +
           "+" + std::to_string(w.x) + "+" + std::to_string(w.y);
}

FullScreenPicture LookAt(const e2e::WaylandScreen& screen) {
    FullScreenPicture p;
    const int width = screen.height * 4 / 3;
    const int x0 = (screen.width - width) / 2;
    const int x1 = x0 + width;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            if (x < x0 || x >= x1) p.barPixels += screen.At(x, y) != 0;
        }
        p.left += screen.At(x0, y) != 0;
        p.right += screen.At(x1 - 1, y) != 0;
    }
    for (int x = x0; x < x1; ++x) {
        p.top += screen.At(x, 0) != 0;
        p.bottom += screen.At(x, screen.height - 1) != 0;
    }
    return p;
}

// The environment for the game: the seat's, with LeakSanitizer off (in the
// sanitizer build): Mesa's OpenGL on Wayland leaves allocations behind in a
// driver it has unloaded by the time LeakSanitizer looks, so no suppression
// can name it; the game's own leaks are looked for by every other test.
std::vector<std::string> GameEnvironment(const e2e::WaylandSeat& seat) {
    std::vector<std::string> env = seat.ClientEnvironment();
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
    return env;
}

TEST(Wayland, FullScreenScreenshotWindowModeAndEscape) {
    e2e::WaylandSeat seat;
    ASSERT_TRUE(seat.Ok()) << seat.Log();
    // The whole sequence in one typist, started before the game so that its
    // keyboard is on the seat when the game binds it; the pauses leave the
    // checks between the keys room on a busy machine.
    const std::vector<std::string> keys = {
        "-s", "8000", "-k", "F1",                                   // the start screen's screenshot
        "-s", "2500", "-M", "alt",    "-k", "Return", "-m", "alt",  // a window
        "-s", "3000", "-k", "F11",                                  // full screen again
        "-s", "3000", "-k", "Escape",
    };
    e2e::Typist typist = seat.StartTyping(keys);
    ASSERT_TRUE(typist.Started());
    e2e::RunDirectory dir;
    e2e::Game game(dir, GameEnvironment(seat));
    ASSERT_TRUE(game.WaitForFrames(10, 8000)) << game.Stderr();

    e2e::SwayWindow window;
    auto fullScreen = [&] {
        window = seat.Window("Vantora3");
        return window.found && window.fullScreen && window.width == 1920 && window.height == 1080;
    };
    EXPECT_TRUE(e2e::WaitUntil(fullScreen, 3000)) << Describe(window);
    e2e::WaylandScreen screen = seat.Capture();
    ASSERT_TRUE(screen.ok) << screen.error;
    EXPECT_TRUE(LookAt(screen).FillsHeight()) << LookAt(screen);

    const std::string shot = dir.Screenshot(0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ReadFile(shot).size() == kShotFileSize; }, 10000)) << "no " << shot;
    const e2e::Bitmap bmp = e2e::ReadBitmap(shot);
    EXPECT_TRUE(bmp.ok && bmp.width == 1024 && bmp.height == 768) << bmp.error;

    // Alt+Enter: an ordinary window, sway's to place; the game runs on.
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
            window = seat.Window("Vantora3");
            return window.found && !window.fullScreen;
        },
        10000))
        << Describe(window);
    ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 10, 5000));

    // F11: full screen again, the picture laid out anew between its bars.
    EXPECT_TRUE(e2e::WaitUntil(fullScreen, 10000)) << Describe(window);
    ASSERT_TRUE(game.WaitForFrames(game.CountLogLines("Scene ended") + 10, 5000));
    screen = seat.Capture();
    ASSERT_TRUE(screen.ok) << screen.error;
    EXPECT_TRUE(LookAt(screen).FillsHeight()) << LookAt(screen);

    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    EXPECT_EQ(typist.WaitForExit(10000), 0);
    // The log ends as on X11.
    const std::string log = e2e::ReadFile(dir.LogFile());
    EXPECT_TRUE(log.ends_with(" Objekt(e) Freigegeben\n")) << log.substr(log.size() > 200 ? log.size() - 200 : 0);
}

TEST(Wayland, FocusLossPausesUntilPResumes) {
    e2e::WaylandSeat seat;
    ASSERT_TRUE(seat.Ok()) << seat.Log();
    // One typist for the whole game (a second keyboard joining the seat
    // would itself take the focus away for a moment): Space starts play, P
    // comes long after the focus has gone and come back, then Escape. The
    // focus changes below are timed against it, with room to spare.
    constexpr int kSpaceAtMs = 8000;
    constexpr int kPAtMs = kSpaceAtMs + 16000;
    const std::vector<std::string> keys = {"-s", std::to_string(kSpaceAtMs),
                                           "-k", "space",
                                           "-s", std::to_string(kPAtMs - kSpaceAtMs),
                                           "-k", "p",
                                           "-s", "4000",
                                           "-k", "Escape"};
    const auto typed = std::chrono::steady_clock::now();
    e2e::Typist typist = seat.StartTyping(keys);
    ASSERT_TRUE(typist.Started());
    e2e::RunDirectory dir;
    e2e::Game game(dir, GameEnvironment(seat));
    const e2e::LogWatch log(dir);
    ASSERT_TRUE(game.WaitForFrames(10, kSpaceAtMs)) << game.Stderr();
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, kSpaceAtMs + 10000))
        << "Space did not start play";
    const size_t playing = log.Growth(1000);
    EXPECT_GT(playing, 0u);

    // An empty workspace takes the focus: paused.
    ASSERT_TRUE(seat.Command("workspace 2"));
    ASSERT_TRUE(log.WaitForStill(5000)) << "play went on without the focus";
    const size_t away = log.Growth(2000);
    EXPECT_EQ(away, 0u);

    // The focus comes back: still paused, until P comes.
    ASSERT_TRUE(seat.Command("workspace 1"));
    const auto untilP = std::chrono::milliseconds(kPAtMs - 500) - (std::chrono::steady_clock::now() - typed);
    const int backMs = static_cast<int>(
        std::min<int64_t>(2000, std::chrono::duration_cast<std::chrono::milliseconds>(untilP).count()));
    ASSERT_GE(backMs, 500) << "the machine was too slow for the typed sequence: P is about to come";
    const size_t back = log.Growth(backMs);
    EXPECT_EQ(back, 0u) << "play resumed by itself";
    std::printf("log growth: %zu bytes/s playing, %zu bytes in 2 s away, %zu bytes in %d ms back\n", playing, away,
                back, backMs);

    const size_t beforeP = log.Size();
    EXPECT_TRUE(e2e::WaitUntil([&] { return log.Size() > beforeP; }, kPAtMs + 10000)) << "P did not resume";
    EXPECT_EQ(game.WaitForExit(20000), 0) << game.Stderr();
    EXPECT_EQ(typist.WaitForExit(10000), 0);
}

}  // namespace
