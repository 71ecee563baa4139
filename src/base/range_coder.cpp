#include "base/range_coder.h"

#include <cstring>
#include <memory>

namespace {

// A bit's chance of being 0, in 1/4096ths; each coded bit moves it 1/16 of
// the way towards what came (quicker to learn than LZMA's 1/32: a replay's
// rhythm changes with the play).
constexpr unsigned kChanceBits = 12;
constexpr uint16_t kChanceOne = 1u << kChanceBits;
constexpr unsigned kAdapt = 4;
constexpr uint32_t kTop = 1u << 24;
// The context: the byte before (more, as top bits of the one before that,
// codes a replay larger: each context learns slower).
constexpr size_t kContexts = 256;
// The bytes the encoder's flush writes beyond the last whole byte.
constexpr size_t kFlushBytes = 5;

constexpr size_t kModelSize = kContexts * 256;

// Every bit's chance in every context, all even at first: copied from one
// even model made once (a loop here would run for every file read and, in
// the fuzzer, be traced at every step).
void MakeEven(uint16_t* chances) {
    static const uint16_t* even = [] {
        auto* all = new uint16_t[kModelSize];
        for (size_t i = 0; i < kModelSize; ++i) all[i] = kChanceOne / 2;
        return all;
    }();
    std::memcpy(chances, even, kModelSize * sizeof(uint16_t));
}

class Encoder {
public:
    explicit Encoder(std::vector<uint8_t>* out) : out_(out) {}

    void Bit(uint16_t* chance, unsigned bit) {
        const uint32_t bound = (range_ >> kChanceBits) * *chance;
        if (bit == 0) {
            range_ = bound;
            *chance = static_cast<uint16_t>(*chance + ((kChanceOne - *chance) >> kAdapt));
        } else {
            low_ += bound;
            range_ -= bound;
            *chance = static_cast<uint16_t>(*chance - (*chance >> kAdapt));
        }
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }

    void Flush() {
        for (size_t i = 0; i < kFlushBytes; ++i) ShiftLow();
    }

private:
    // Writes low's top byte once no carry can change it: a run of 0xFF
    // bytes waits (as cacheSize_) for the carry that may yet come.
    void ShiftLow() {
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t pending = cache_;
            do {
                out_->push_back(static_cast<uint8_t>(pending + carry));
                pending = 0xFF;
            } while (--cacheSize_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++cacheSize_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    std::vector<uint8_t>* out_;
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cacheSize_ = 1;
};

class Decoder {
public:
    Decoder(const uint8_t* in, size_t size) : in_(in), size_(size) {
        // The encoder's first byte is always 0 (its first cache).
        if (Next() != 0) failed_ = true;
        for (int i = 0; i < 4; ++i) code_ = code_ << 8 | Next();
    }

    unsigned Bit(uint16_t* chance) {
        const uint32_t bound = (range_ >> kChanceBits) * *chance;
        unsigned bit = 0;
        if (code_ < bound) {
            range_ = bound;
            *chance = static_cast<uint16_t>(*chance + ((kChanceOne - *chance) >> kAdapt));
        } else {
            code_ -= bound;
            range_ -= bound;
            *chance = static_cast<uint16_t>(*chance - (*chance >> kAdapt));
            bit = 1;
        }
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = code_ << 8 | Next();
        }
        return bit;
    }

    // True when every coded byte was read, no more, and they agree with the
    // encoder's flush.
    bool EndedWell() const { return !failed_ && offset_ == size_ && code_ == 0; }
    bool Failed() const { return failed_; }

private:
    uint8_t Next() {
        // Past the end: the coding was cut short or damaged; fail, and read
        // zeros meanwhile so the caller stops at its next check.
        if (offset_ >= size_) {
            failed_ = true;
            return 0;
        }
        return in_[offset_++];
    }

    const uint8_t* in_;
    size_t size_;
    size_t offset_ = 0;
    uint32_t code_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    bool failed_ = false;
};

}  // namespace

RangeCoder::Context::Context() : chances_(new uint16_t[kModelSize]) { MakeEven(chances_); }

RangeCoder::Context::~Context() { delete[] chances_; }

std::vector<uint8_t> RangeCoder::Encode(const uint8_t* data, size_t size, Context* context) {
    std::vector<uint8_t> out;
    out.reserve(size / 4 + 16);
    std::unique_ptr<Context> own;
    if (context == nullptr) context = (own = std::make_unique<Context>()).get();
    Encoder encoder(&out);
    uint8_t before = context->before_;
    for (size_t i = 0; i < size; ++i) {
        // The bit tree of the byte after `before` (node 1 its root).
        uint16_t* tree = context->chances_ + static_cast<size_t>(before) * 256;
        unsigned node = 1;
        for (int b = 7; b >= 0; --b) {
            const unsigned bit = (data[i] >> b) & 1u;
            encoder.Bit(&tree[node], bit);
            node = node << 1 | bit;
        }
        before = data[i];
    }
    context->before_ = before;
    encoder.Flush();
    return out;
}

bool RangeCoder::Decode(const uint8_t* coded, size_t codedSize, size_t size, std::vector<uint8_t>* out,
                        Context* context) {
    out->clear();
    if (size / kMaxExpansion > codedSize) return false;
    out->reserve(size);
    std::unique_ptr<Context> own;
    if (context == nullptr) context = (own = std::make_unique<Context>()).get();
    Decoder decoder(coded, codedSize);
    uint8_t before = context->before_;
    for (size_t i = 0; i < size && !decoder.Failed(); ++i) {
        uint16_t* tree = context->chances_ + static_cast<size_t>(before) * 256;
        unsigned node = 1;
        while (node < 256) node = node << 1 | decoder.Bit(&tree[node]);
        before = static_cast<uint8_t>(node);
        out->push_back(before);
    }
    context->before_ = before;
    if (!decoder.EndedWell()) {
        out->clear();
        return false;
    }
    return true;
}
