#include "replay/replay_coding.h"

namespace replay {
namespace {

// The kinds' bytes in the file. Fixed for the format's life: a new kind
// takes a new byte, and an old byte never changes its meaning.
constexpr uint8_t kFrameByte = 0x01;
constexpr uint8_t kKeyDownByte = 0x02;        // WM_KEYDOWN: key
constexpr uint8_t kKeyRepeatByte = 0x0B;      // WM_KEYDOWN auto-repeated: key
constexpr uint8_t kCounterSteadyByte = 0x0C;  // the counter moved by the same step as before
constexpr uint8_t kMessageByte = 0x03;        // any other message: message, wParam, lParam
constexpr uint8_t kKeyStateByte = 0x04;       // key, then the answer's code
constexpr uint8_t kCounterStepsByte = 0x05;   // change of the counter's step, in whole grains
constexpr uint8_t kCounterNsByte = 0x06;      // change of the counter's step, in nanoseconds
constexpr uint8_t kCounterSameByte = 0x07;    // the counter read as before
constexpr uint8_t kMillisecondsByte = 0x08;   // change of the milliseconds
constexpr uint8_t kCheckByte = 0x09;          // four bytes of the state hash
constexpr uint8_t kKeySameByte = 0x0A;        // key: the answer it had the last time it was read
// 0x40 + key for a key below 0x40 (Space, the arrows, Escape) read as
// before: the reads of a steady frame are a byte each, each foretelling the
// next, which the coder learns to a fraction of a bit.
constexpr uint8_t kShortKeySameFirst = 0x40;
constexpr uint32_t kShortKeys = 0x40;

// The Win32 values a replay names; they are Windows' own and never change.
constexpr uint32_t kKeyDownMessage = 0x0100;
constexpr int64_t kRepeatBit = int64_t{1} << 30;
// A real backend's counter moves in whole milliseconds (system_clock.h).
constexpr int64_t kCounterGrain = 1000000;

void PutVarint(std::vector<uint8_t>* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<uint8_t>(v));
}

void PutSigned(std::vector<uint8_t>* out, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    PutVarint(out, (u << 1) ^ (v < 0 ? ~uint64_t{0} : 0));
}

bool GetVarint(const uint8_t* data, size_t size, size_t* at, uint64_t* v) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= size) return false;
        const uint8_t byte = data[(*at)++];
        value |= static_cast<uint64_t>(byte & 0x7Fu) << shift;
        if ((byte & 0x80u) == 0) {
            *v = value;
            return true;
        }
    }
    return false;
}

bool GetSigned(const uint8_t* data, size_t size, size_t* at, int64_t* v) {
    uint64_t u = 0;
    if (!GetVarint(data, size, at, &u)) return false;
    *v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1u);
    return true;
}

// A key state in few bits: held (0x8000) and pressed (bit 0) first, so the
// usual answers take one byte.
uint64_t CodeKeyState(int64_t state) {
    const auto s = static_cast<uint16_t>(state);
    return ((s >> 15) & 1u) << 1 | (s & 1u) | static_cast<uint64_t>(s & 0x7FFEu) << 1;
}

int64_t DecodeKeyState(uint64_t coded) {
    const auto s = static_cast<uint16_t>(((coded >> 1) & 1u) << 15 | (coded & 1u) | ((coded >> 1) & 0x7FFEu));
    return static_cast<int16_t>(s);
}

}  // namespace

int64_t ClockCoding::CodeCounter(int64_t ns) {
    const uint64_t step = static_cast<uint64_t>(ns) - counter_;
    const auto coded = static_cast<int64_t>(step - counterStep_);
    started_ = true;
    counter_ = static_cast<uint64_t>(ns);
    counterStep_ = step;
    return coded;
}

int64_t ClockCoding::DecodeCounter(int64_t coded) {
    counterStep_ += static_cast<uint64_t>(coded);
    started_ = true;
    counter_ += counterStep_;
    return static_cast<int64_t>(counter_);
}

int64_t ClockCoding::CodeMilliseconds(uint32_t ms) {
    const auto change = static_cast<int32_t>(ms - milliseconds_);
    milliseconds_ = ms;
    return change;
}

uint32_t ClockCoding::DecodeMilliseconds(int64_t coded) {
    milliseconds_ += static_cast<uint32_t>(coded);
    return milliseconds_;
}

void InputCoder::Put(const Input& input, std::vector<uint8_t>* out) {
    switch (input.kind) {
        case Input::Kind::Frame: out->push_back(kFrameByte); break;
        case Input::Kind::Message:
            if (input.message == kKeyDownMessage && (input.value == 1 || input.value == (1 | kRepeatBit))) {
                out->push_back(input.value == 1 ? kKeyDownByte : kKeyRepeatByte);
                PutVarint(out, input.wParam);
            } else {
                out->push_back(kMessageByte);
                PutVarint(out, input.message);
                PutVarint(out, input.wParam);
                PutSigned(out, input.value);
            }
            break;
        case Input::Kind::KeyState: {
            // Most reads answer as the last read of the same key did.
            auto [last, added] = keys_.try_emplace(input.message, input.value);
            if (!added && last->second == input.value) {
                if (input.message < kShortKeys) {
                    out->push_back(static_cast<uint8_t>(kShortKeySameFirst + input.message));
                } else {
                    out->push_back(kKeySameByte);
                    PutVarint(out, input.message);
                }
                break;
            }
            last->second = input.value;
            out->push_back(kKeyStateByte);
            PutVarint(out, input.message);
            PutVarint(out, CodeKeyState(input.value));
            break;
        }
        case Input::Kind::Counter:
            if (clocks_.SameCounter(input.value)) {
                out->push_back(kCounterSameByte);
            } else {
                const int64_t change = clocks_.CodeCounter(input.value);
                if (change == 0) {
                    out->push_back(kCounterSteadyByte);
                } else if (change % kCounterGrain == 0) {
                    out->push_back(kCounterStepsByte);
                    PutSigned(out, change / kCounterGrain);
                } else {
                    out->push_back(kCounterNsByte);
                    PutSigned(out, change);
                }
            }
            break;
        case Input::Kind::Milliseconds:
            out->push_back(kMillisecondsByte);
            PutSigned(out, clocks_.CodeMilliseconds(static_cast<uint32_t>(input.value)));
            break;
        case Input::Kind::Check:
            out->push_back(kCheckByte);
            for (int i = 0; i < 4; ++i)
                out->push_back(static_cast<uint8_t>(static_cast<uint64_t>(input.value) >> (8 * i)));
            break;
    }
}

bool InputDecoder::Get(const uint8_t* data, size_t size, size_t* at, Input* input) {
    if (*at >= size) return false;
    *input = Input{};
    uint64_t u = 0;
    int64_t s = 0;
    switch (data[(*at)++]) {
        case kFrameByte: input->kind = Input::Kind::Frame; return true;
        case kKeyDownByte:
        case kKeyRepeatByte:
            input->kind = Input::Kind::Message;
            input->message = kKeyDownMessage;
            input->value = data[*at - 1] == kKeyDownByte ? 1 : (1 | kRepeatBit);
            return GetVarint(data, size, at, &input->wParam);
        case kCounterSteadyByte:
            input->kind = Input::Kind::Counter;
            input->value = clocks_.DecodeCounter(0);
            return true;
        case kMessageByte:
            input->kind = Input::Kind::Message;
            if (!GetVarint(data, size, at, &u) || u > UINT32_MAX) return false;
            input->message = static_cast<uint32_t>(u);
            return GetVarint(data, size, at, &input->wParam) && GetSigned(data, size, at, &input->value);
        case kKeyStateByte:
            input->kind = Input::Kind::KeyState;
            if (!GetVarint(data, size, at, &u) || u > UINT32_MAX) return false;
            input->message = static_cast<uint32_t>(u);
            if (!GetVarint(data, size, at, &u) || u > 0x1FFFF) return false;
            input->value = DecodeKeyState(u);
            keys_[input->message] = input->value;
            return true;
        case kKeySameByte: {
            input->kind = Input::Kind::KeyState;
            if (!GetVarint(data, size, at, &u) || u > UINT32_MAX) return false;
            input->message = static_cast<uint32_t>(u);
            const auto last = keys_.find(input->message);
            if (last == keys_.end()) return false;
            input->value = last->second;
            return true;
        }
        case kCounterStepsByte:
        case kCounterNsByte: {
            const bool steps = data[*at - 1] == kCounterStepsByte;
            input->kind = Input::Kind::Counter;
            if (!GetSigned(data, size, at, &s)) return false;
            input->value =
                clocks_.DecodeCounter(steps ? static_cast<int64_t>(static_cast<uint64_t>(s) * kCounterGrain) : s);
            return true;
        }
        case kCounterSameByte:
            input->kind = Input::Kind::Counter;
            input->value = clocks_.SameCounterReading();
            return true;
        case kMillisecondsByte:
            input->kind = Input::Kind::Milliseconds;
            if (!GetSigned(data, size, at, &s)) return false;
            input->value = clocks_.DecodeMilliseconds(s);
            return true;
        case kCheckByte: {
            input->kind = Input::Kind::Check;
            if (size - *at < 4) return false;
            uint32_t hash = 0;
            for (int i = 0; i < 4; ++i) hash |= static_cast<uint32_t>(data[*at + i]) << (8 * i);
            *at += 4;
            input->value = hash;
            return true;
        }
        default: {
            const uint8_t byte = data[*at - 1];
            if (byte < kShortKeySameFirst || byte >= kShortKeySameFirst + kShortKeys) return false;
            input->kind = Input::Kind::KeyState;
            input->message = byte - kShortKeySameFirst;
            const auto last = keys_.find(input->message);
            if (last == keys_.end()) return false;
            input->value = last->second;
            return true;
        }
    }
}

}  // namespace replay
