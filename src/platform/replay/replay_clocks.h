// The coding of the two clocks in a replay, shared by the recorder and the
// player: the counter as the change of its step (a steady clock codes as
// zero), Milliseconds as its change. Unsigned arithmetic throughout, so any
// readings, even a clock that wrapped, code and decode exactly.
#pragma once

#include <cstdint>

#include "platform/api/win32.h"

namespace platform {

class ReplayClocks {
public:
    // True when a counter reading of ns equals the previous one (kept as
    // Kind::CounterSame, without a value).
    bool SameCounter(int64_t ns) const { return started_ && static_cast<uint64_t>(ns) == counter_; }
    // The value to keep for a counter reading of ns.
    int64_t CodeCounter(int64_t ns);
    // The counter reading again (a Kind::CounterSame).
    int64_t SameCounterReading() const { return static_cast<int64_t>(counter_); }
    // The counter reading a kept value stands for.
    int64_t DecodeCounter(int64_t coded);
    // The value to keep for a Milliseconds reading.
    int64_t CodeMilliseconds(DWORD ms);
    // The Milliseconds reading a kept value stands for.
    DWORD DecodeMilliseconds(int64_t coded);

private:
    bool started_ = false;
    uint64_t counter_ = 0;
    uint64_t counterStep_ = 0;
    uint32_t milliseconds_ = 0;
};

}  // namespace platform
