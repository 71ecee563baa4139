// The sleep under the frame pacer (platform/present/frame_pacer.h) on the
// desktop: to a time of the monotonic clock, as precise as the system sleeps.
#pragma once

#include <cstdint>

namespace platform {

// Sleeps until the monotonic clock (MonotonicNanoseconds) reads ns.
void SleepUntilMonotonic(int64_t ns);

}  // namespace platform
