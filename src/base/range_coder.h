// A small entropy coder for byte strings of our own, so that it builds the
// same everywhere (the desktop, Windows, the page) without a library: an
// adaptive binary range coder after LZMA's. Each byte is coded as its eight
// bits down a bit tree, each bit with a chance learned as coding goes, in
// the context of the byte before it. Records that repeat in a few
// patterns, as a replay's do, code in a fraction of a bit each; no byte
// string grows by more than a few per cent and five bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RangeCoder {
public:
    // What the coder learnt: codings made one after another with one
    // context each start from what those before them taught it, and are
    // decoded with a context that decoded all of those before, in order.
    class Context {
    public:
        Context();
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

    private:
        friend class RangeCoder;
        uint16_t* chances_;
        uint8_t before_ = 0;
    };

    // No coding is shorter than its bytes over this (no bit is ever coded
    // surer than 4081 in 4096, so a byte costs a 24th of a bit at least),
    // so a claim of more is refused before any room is made.
    static constexpr size_t kMaxExpansion = 256;

    // The coded form of size bytes at data (after those coded with context
    // before, where given).
    static std::vector<uint8_t> Encode(const uint8_t* data, size_t size, Context* context = nullptr);
    // Decodes exactly size bytes from the coded bytes into *out; false
    // when they are not the whole coding of size bytes (cut short, damaged
    // so that they run out or end early, or bytes left over). Never reads
    // outside coded; refuses a size beyond kMaxExpansion times codedSize
    // before making room for it (the caller caps size as well).
    // With a context, the coding must be the next one made with it.
    static bool Decode(const uint8_t* coded, size_t codedSize, size_t size, std::vector<uint8_t>* out,
                       Context* context = nullptr);
};
