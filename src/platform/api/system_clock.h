// The system's own clocks beneath the backends' defaults, in plain integer
// types: the Windows version of them includes <windows.h>, whose DWORD and
// friends must never meet our subset's, so this header names neither.
#pragma once

#include <cstdint>

namespace platform {

// The real monotonic clock in nanoseconds (CLOCK_MONOTONIC;
// QueryPerformanceCounter on Windows).
int64_t MonotonicNanoseconds();
// The counter a real backend hands the game (Backend::CounterNanoseconds):
// a real clock's reading ns, still in nanoseconds, down to its whole
// millisecond. Fine enough for the game's frame times, the sounds' spacing
// and the pads' rumble, and coarse enough that a replay keeps a frame's
// reading in a few bits where every nanosecond would differ each frame.
// Browsers coarsen performance.now() themselves (to between 5 microseconds
// and a millisecond, against timing attacks); every system follows this
// one rule on top of that.
constexpr int64_t kCounterGrainNanoseconds = 1000000;
constexpr int64_t CoarseCounterNanoseconds(int64_t ns) {
    // Down, not towards zero, so a reading before the clock's zero keeps its order too.
    const int64_t rest = ns % kCounterGrainNanoseconds;
    return ns - (rest < 0 ? rest + kCounterGrainNanoseconds : rest);
}
// Milliseconds since the system booted (CLOCK_BOOTTIME; timeGetTime on
// Windows), wrapping at 2^32.
uint32_t BootMilliseconds();

}  // namespace platform
