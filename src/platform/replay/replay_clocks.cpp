/*
 * Codes clock readings as small differences and decodes them back; a decode only matches when
 * readings are decoded in the order they were coded, since both directions carry the last counter
 * and step.
 */
#include "platform/replay/replay_clocks.h"

namespace platform {

int64_t ReplayClocks::CodeCounter(int64_t ns) {
    // Unsigned math wraps instead of overflowing; e.g. counter_ 200, counterStep_ 100 and a
    // reading of 500 give step 300, coded 200.
    const uint64_t step = static_cast<uint64_t>(ns) - counter_;
    const auto coded = static_cast<int64_t>(step - counterStep_);
    started_ = true;
    counter_ = static_cast<uint64_t>(ns);
    counterStep_ = step;
    return coded;
}

int64_t ReplayClocks::DecodeCounter(int64_t coded) {
    counterStep_ += static_cast<uint64_t>(coded);
    started_ = true;
    counter_ += counterStep_;
    return static_cast<int64_t>(counter_);
}

int64_t ReplayClocks::CodeMilliseconds(DWORD ms) {
    // The cast to int32 keeps a DWORD wrap a small change.
    const auto change = static_cast<int32_t>(static_cast<uint32_t>(ms) - milliseconds_);
    milliseconds_ = static_cast<uint32_t>(ms);
    return change;
}

DWORD ReplayClocks::DecodeMilliseconds(int64_t coded) {
    milliseconds_ += static_cast<uint32_t>(coded);
    return milliseconds_;
}

}  // namespace platform
