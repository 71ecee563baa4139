// The system clocks beneath the backends' defaults read the real time: the
// monotonic one is the C++ library's steady clock to the nanosecond's
// scale (on Windows both count QueryPerformanceCounter from boot), and both
// advance with a sleep as much as it lasted. The game's counter takes a
// real clock's reading down to its whole millisecond.
#include "platform/api/system_clock.h"

#include <gtest/gtest.h>

#include "platform/api/backend.h"
#include "platform/api/win32.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(SystemClock, MonotonicClockIsTheSteadyClock) {
    const int64_t before = SteadyNanoseconds();
    const int64_t monotonic = platform::MonotonicNanoseconds();
    const int64_t after = SteadyNanoseconds();
    // Read between the two, give or take a millisecond of rounding.
    EXPECT_GE(monotonic, before - 1000000);
    EXPECT_LE(monotonic, after + 1000000);
}

TEST(SystemClock, BothClocksAdvanceAsLongAsASleepLasts) {
    const int64_t steadyBefore = SteadyNanoseconds();
    const int64_t monotonicBefore = platform::MonotonicNanoseconds();
    const uint32_t bootBefore = platform::BootMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t slept = SteadyNanoseconds() - steadyBefore;
    const int64_t monotonic = platform::MonotonicNanoseconds() - monotonicBefore;
    const int64_t boot = static_cast<uint32_t>(platform::BootMilliseconds() - bootBefore);
    EXPECT_GE(monotonic, 200000000);
    EXPECT_NEAR(static_cast<double>(monotonic), static_cast<double>(slept), 5e6);
    // The multimedia timer ticks in steps of up to about 16 ms.
    EXPECT_NEAR(static_cast<double>(boot), slept / 1e6, 40.0);
}

TEST(SystemClock, GameCounterIsTheReadingDownToItsWholeMillisecond) {
    struct Case {
        int64_t ns, coarse;
    };
    const Case cases[] = {
        {0, 0},
        {999999, 0},
        {1000000, 1000000},
        {16666667, 16000000},
        {int64_t{86400} * 1000000000 + 999999, int64_t{86400} * 1000000000},
        {-1, -1000000},
        {-1000000, -1000000},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::CoarseCounterNanoseconds(c.ns), c.coarse) << c.ns;
}

TEST(SystemClock, PerformanceCounterWithoutABackendIsInWholeMilliseconds) {
    platform::InstallBackend(nullptr);
    const int64_t before = platform::CoarseCounterNanoseconds(platform::MonotonicNanoseconds());
    for (int i = 0; i < 5; ++i) {
        LARGE_INTEGER counter{};
        ASSERT_TRUE(QueryPerformanceCounter(&counter));
        EXPECT_EQ(counter.QuadPart % 1000000, 0) << counter.QuadPart;
        EXPECT_GE(counter.QuadPart, before);
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
}

}  // namespace
