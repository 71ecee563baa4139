#include "platform/present/frame_pacer.h"

namespace platform {

void FramePacer::Start(int64_t intervalNs) {
    intervalNs_ = intervalNs > 0 ? intervalNs : 1000000000 / kDefaultRefreshHz;
    lastPresentNs_ = 0;
}

void FramePacer::Pace() {
    const int64_t now = now_();
    // When the present (with the frame's work) already took most of an
    // interval, the display's retrace is doing the pacing: sleeping then
    // could miss the next one.
    if (lastPresentNs_ == 0 || now - lastPresentNs_ >= intervalNs_ * 9 / 10) {
        lastPresentNs_ = now;
        return;
    }
    const int64_t target = lastPresentNs_ + intervalNs_;
    sleepUntil_(target);
    // Count the next interval from the planned wake-up, so the sleep's small
    // overshoot does not add up to a lower rate; after a long stall start
    // afresh instead of hurrying to catch up.
    const int64_t woke = now_();
    lastPresentNs_ = (woke - target < intervalNs_ / 4) ? target : woke;
}

}  // namespace platform
