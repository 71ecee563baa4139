/*
 * Sleeps to an absolute deadline on the monotonic clock, so waking late never pushes the frame
 * pacer's next deadline back.
 */
#include "platform/sdl/sdl_pacing.h"

#include <time.h>

#include <cerrno>

namespace platform {

void SleepUntilMonotonic(int64_t ns) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    // A signal ends the sleep early with EINTR, and the loop sleeps again to the same absolute
    // deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace platform
