#include "base/state_stream.h"

#include <cstring>

void StateWriter::U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void StateWriter::I64(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

void StateWriter::F32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    U32(bits);
}

bool StateReader::Take(size_t count) {
    if (failed_ || size_ - at_ < count) {
        failed_ = true;
        return false;
    }
    return true;
}

uint32_t StateReader::U32() {
    if (!Take(4)) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data_[at_ + i]) << (8 * i);
    at_ += 4;
    return value;
}

int64_t StateReader::I64() {
    const uint64_t low = U32();
    const uint64_t high = U32();
    return static_cast<int64_t>(low | (high << 32));
}

float StateReader::F32() {
    const uint32_t bits = U32();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t StateReader::Count(size_t minBytes) {
    const uint32_t count = U32();
    if (failed_) return 0;
    if (minBytes > 0 && count > (size_ - at_) / minBytes) {
        failed_ = true;
        return 0;
    }
    return count;
}
