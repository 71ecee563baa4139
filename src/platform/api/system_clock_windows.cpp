// The system clocks on Windows: QueryPerformanceCounter and the multimedia
// timer, the clocks the game's own calls name. This file sees <windows.h>
// and so never our subset (system_clock.h names only integer types); the
// Windows backend reads the same clocks itself.
#include "platform/api/system_clock.h"

// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

namespace platform {

int64_t MonotonicNanoseconds() {
    // The frequency is fixed at boot; read once.
    static const int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart;
    // Whole seconds and the rest apart: ticks * 1e9 overflows after some
    // 15 minutes of uptime at a 10 MHz frequency.
    return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

uint32_t BootMilliseconds() { return static_cast<uint32_t>(timeGetTime()); }

}  // namespace platform
