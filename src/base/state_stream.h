// A game's state as bytes, for a replay to begin where a game began: plain
// little-endian integers and floats by their bits, the same on every system. The reader never reads past its bytes:
// once anything is missing it answers zeros and Failed() stays true, so a
// caller checks once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StateWriter {
public:
    // Appends an unsigned 32-bit value.
    void U32(uint32_t value);
    // Appends a signed 32-bit value.
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    // Appends a signed 64-bit value.
    void I64(int64_t value);
    // Appends a float by its bits (every value, NaNs included, comes back the same).
    void F32(float value);
    // The bytes so far.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class StateReader {
public:
    // Reads the size bytes at data (borrowed for the reader's life).
    StateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next unsigned 32-bit value (0 once the bytes ran out).
    uint32_t U32();
    // The next signed 32-bit value.
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The next signed 64-bit value.
    int64_t I64();
    // The next float.
    float F32();
    // A count of items about to be read, each at least minBytes long: one
    // larger than the bytes left could hold fails the reader and gives 0,
    // so damaged bytes never make a caller reserve room for millions.
    uint32_t Count(size_t minBytes);
    // Marks the reading failed (a value out of its range, say).
    void Fail() { failed_ = true; }
    // True once something was missing or refused.
    bool Failed() const { return failed_; }
    // True when every byte was read and nothing failed.
    bool Done() const { return !failed_ && at_ == size_; }

private:
    bool Take(size_t count);

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};
