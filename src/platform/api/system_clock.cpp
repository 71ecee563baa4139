// The system clocks on POSIX systems (Linux, the browser): clock_gettime.
#include "platform/api/system_clock.h"

#include <time.h>

namespace platform {
namespace {

int64_t ClockNanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int64_t MonotonicNanoseconds() { return ClockNanoseconds(CLOCK_MONOTONIC); }

uint32_t BootMilliseconds() {
    // Like the multimedia timer, the count wraps after about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ClockNanoseconds(CLOCK_BOOTTIME)) / 1000000u);
}

}  // namespace platform
