// The system's own clocks beneath the backends' defaults, in plain integer
// types: the Windows version of them includes <windows.h>, whose DWORD and
// friends must never meet our subset's, so this header names neither.
#pragma once

#include <cstdint>

namespace platform {

// The real monotonic clock in nanoseconds (CLOCK_MONOTONIC;
// QueryPerformanceCounter on Windows).
int64_t MonotonicNanoseconds();
// Milliseconds since the system booted (CLOCK_BOOTTIME; timeGetTime on
// Windows), wrapping at 2^32.
uint32_t BootMilliseconds();

}  // namespace platform
