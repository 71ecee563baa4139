// The SDL backend's part of the platform's power rule, on an Xvfb of its
// own: the screen saver is allowed on the start screen and off while a game
// is played, through the message loop as the game runs it, and allowed
// again when the window goes.
#include <gtest/gtest.h>

#include "e2e_harness.h"
#include "platform/api/pause.h"
#include "sdl_window.h"

#include <SDL.h>

namespace {

bool played = false;
bool Played() { return played; }

// One turn of the message loop: the rule is asked at each pump.
void PumpOnce() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(SdlPower, TheScreenSaverIsOffOnlyWhileAGameIsPlayed) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    testsdl::InstallSdlBackend(xvfb.Display().c_str());
    platform::SetPlayQuery(&Played);
    ASSERT_NE(testwindow::RegisterPlainClass(), 0);
    HWND window = testwindow::CreatePlainWindow("SdlPower");
    ASSERT_NE(window, nullptr);
    PumpOnce();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the start screen";
    played = true;
    PumpOnce();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "a game played";
    played = false;
    PumpOnce();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the game over";
    played = true;
    PumpOnce();
    DestroyWindow(window);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the window gone";
    platform::InstallBackend(nullptr);
}

}  // namespace
