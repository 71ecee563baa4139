// Frame pacing for presentations that do not wait for the display's retrace
// (a virtual display, a hidden or minimised window, no vsync): sleeps out the
// rest of each refresh interval, so the frame loop runs at the display's
// rate. The clock and the sleep are the backend's own; the rule is this
// one, on every system.
#pragma once

#include <cstdint>

namespace platform {

class FramePacer {
public:
    static constexpr int kDefaultRefreshHz = 60;

    // now reads a monotonic clock in nanoseconds; sleepUntil sleeps until
    // that clock reads the given time (or a little later).
    FramePacer(int64_t (*now)(), void (*sleepUntil)(int64_t ns)) : now_(now), sleepUntil_(sleepUntil) {}

    // Sets the refresh interval (the default rate's for none) and forgets the previous present.
    void Start(int64_t intervalNs);
    // Forgets the previous present: the next Pace returns at once.
    void Reset() { lastPresentNs_ = 0; }
    // Called right after each present; sleeps until one interval after the
    // previous present unless the present itself already waited that long.
    void Pace();

private:
    int64_t (*now_)();
    void (*sleepUntil_)(int64_t ns);
    int64_t intervalNs_ = 1000000000 / kDefaultRefreshHz;
    int64_t lastPresentNs_ = 0;
};

}  // namespace platform
