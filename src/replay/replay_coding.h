// The coding of a replay's inputs into the plain bytes of its chunks, and
// back. One byte of the format's own per kind (never the value of one of
// our enums), then varints; a key's answer as "the same as its last" where
// it is (most are); the clocks as changes (the counter's from its
// previous step, so a steady clock costs a zero, and in whole steps of a
// real backend's counter where it moved by them). Coding runs across the
// chunks of one file in order: the coder and decoder each carry the
// clocks from one chunk to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "replay/replay_input.h"

namespace replay {

// Where two clock readings are kept apart: the counter as the change of its
// step, the milliseconds as their change. Unsigned arithmetic throughout,
// so any readings, even a clock that wrapped, come back exactly.
class ClockCoding {
public:
    bool SameCounter(int64_t ns) const { return started_ && static_cast<uint64_t>(ns) == counter_; }
    int64_t CodeCounter(int64_t ns);
    int64_t DecodeCounter(int64_t coded);
    int64_t SameCounterReading() const { return static_cast<int64_t>(counter_); }
    int64_t CodeMilliseconds(uint32_t ms);
    uint32_t DecodeMilliseconds(int64_t coded);

private:
    bool started_ = false;
    uint64_t counter_ = 0;
    uint64_t counterStep_ = 0;
    uint32_t milliseconds_ = 0;
};

class InputCoder {
public:
    // Appends input's coding to *out.
    void Put(const Input& input, std::vector<uint8_t>* out);

private:
    ClockCoding clocks_;
    std::map<uint32_t, int64_t> keys_;  // each key's last answer
};

class InputDecoder {
public:
    // Reads the next input at *at of the size bytes at data into *input;
    // false (and *at anywhere) when the bytes hold no whole input there.
    bool Get(const uint8_t* data, size_t size, size_t* at, Input* input);

private:
    ClockCoding clocks_;
    std::map<uint32_t, int64_t> keys_;
};

}  // namespace replay
