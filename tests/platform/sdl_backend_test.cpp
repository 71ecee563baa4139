#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/api/system_clock.h"
#include "platform/api/win32.h"
#include "sdl_window.h"

namespace {

TEST(SdlBackend, WindowCreationFailsWithoutADisplay) {
    // No X11 or Wayland server to talk to, and no driver forced from outside.
    testsdl::InstallSdlBackend(nullptr);
    ASSERT_NE(testwindow::RegisterPlainClass(), 0);
    HWND window = testwindow::CreatePlainWindow("Vantora3");
    EXPECT_EQ(window, nullptr);
    // A message box without a display still reaches stderr and does not wait.
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "Fenster konnte nicht erzeugt werden", "Fehler", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantora3: Fehler: Fenster konnte nicht erzeugt werden\n");
    platform::InstallBackend(nullptr);
}

// The counter the game gets is the monotonic clock in whole milliseconds,
// the rule every real backend follows, so a replay can keep it small.
TEST(SdlBackend, CounterIsTheMonotonicClockInWholeMilliseconds) {
    const auto backend = platform::CreateSdlBackend();
    ASSERT_NE(backend, nullptr);
    int64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        const int64_t before = platform::MonotonicNanoseconds();
        const int64_t counter = backend->CounterNanoseconds();
        const int64_t after = platform::MonotonicNanoseconds();
        EXPECT_EQ(counter % 1000000, 0) << counter;
        EXPECT_GE(counter, platform::CoarseCounterNanoseconds(before));
        EXPECT_LE(counter, after);
        EXPECT_GE(counter, last);
        last = counter;
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
}

}  // namespace
