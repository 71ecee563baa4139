// The entropy coder: every kind of byte string codes and decodes to itself,
// the kinds a replay is made of in a fraction of their size, and a coding
// cut short, changed, lengthened or made up is refused, never a crash.
#include "base/range_coder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Random(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Records in a few patterns with an occasional odd one, as a replay's body is.
std::vector<uint8_t> Patterned(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes;
    const uint8_t pattern[] = {0x80, 0x88, 0x90, 0x80, 0x88, 0x89};
    for (size_t i = 0; bytes.size() < size; ++i) {
        bytes.push_back(random() % 50 == 0 ? static_cast<uint8_t>(random()) : pattern[i % 6]);
    }
    return bytes;
}

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t maxCoded;  // the coding's size at most
};

std::vector<Case> Cases() {
    return {
        {"nothing", {}, 5},
        {"one zero", {0}, 6},
        {"one 0xFF", {0xFF}, 6},
        {"a text", Bytes("VANTORA3 REPLAY\r\n\x1a\n the same text again and again"), 60},
        {"zeros", std::vector<uint8_t>(100000, 0), 100000 / 80},
        {"0xFF bytes (carries)", std::vector<uint8_t>(100000, 0xFF), 100000 / 80},
        // The surest coding there is: still within kMaxExpansion, or it would be refused.
        {"two megabytes of zeros", std::vector<uint8_t>(size_t{1} << 21, 0), (size_t{1} << 21) / 150},
        {"every byte",
         [] {
             std::vector<uint8_t> b;
             for (int i = 0; i < 256 * 4; ++i) b.push_back(static_cast<uint8_t>(i));
             return b;
         }(),
         1100},
        {"random", Random(20000, 1), 20000 * 103 / 100 + 5},
        {"patterned", Patterned(36000), 36000 / 8},
    };
}

TEST(RangeCoder, EveryKindOfStringDecodesToItself) {
    for (const Case& c : Cases()) {
        const std::vector<uint8_t> coded = RangeCoder::Encode(c.bytes.data(), c.bytes.size());
        EXPECT_LE(coded.size(), c.maxCoded) << c.name;
        std::vector<uint8_t> decoded;
        EXPECT_TRUE(RangeCoder::Decode(coded.data(), coded.size(), c.bytes.size(), &decoded)) << c.name;
        EXPECT_TRUE(decoded == c.bytes) << c.name;
    }
}

TEST(RangeCoder, RefusesCodingsThatAreNotWhole) {
    const std::vector<uint8_t> bytes = Patterned(5000);
    const std::vector<uint8_t> good = RangeCoder::Encode(bytes.data(), bytes.size());
    std::vector<uint8_t> decoded;
    // Cut short anywhere, or one byte more.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4}, good.size() / 2, good.size() - 1}) {
        EXPECT_FALSE(RangeCoder::Decode(good.data(), size, bytes.size(), &decoded)) << "cut to " << size;
        EXPECT_TRUE(decoded.empty());
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(RangeCoder::Decode(longer.data(), longer.size(), bytes.size(), &decoded));
    // Fewer bytes asked than were coded, or more.
    EXPECT_FALSE(RangeCoder::Decode(good.data(), good.size(), bytes.size() - 1, &decoded));
    EXPECT_FALSE(RangeCoder::Decode(good.data(), good.size(), bytes.size() + 1, &decoded));
    // A claim beyond what any coding of this size holds is refused before
    // room is made for it.
    EXPECT_FALSE(RangeCoder::Decode(good.data(), good.size(), SIZE_MAX, &decoded));
    // Each bit flipped in turn: refused, or (rarely, where the change still
    // decodes to a whole) another string; never a crash.
    size_t refused = 0, tried = 0;
    for (size_t i = 0; i < good.size(); i += 7) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = good;
            damaged[i] ^= static_cast<uint8_t>(1u << bit);
            ++tried;
            if (!RangeCoder::Decode(damaged.data(), damaged.size(), bytes.size(), &decoded)) {
                ++refused;
            } else {
                EXPECT_FALSE(decoded == bytes) << "byte " << i << " bit " << bit;
            }
        }
    }
    EXPECT_GT(refused, tried * 9 / 10);
    // Made-up codings of every length up to 64 bytes, for many claimed sizes.
    for (size_t size = 0; size <= 64; ++size) {
        const std::vector<uint8_t> garbage = Random(size, static_cast<uint32_t>(size));
        for (size_t claim : {size_t{0}, size_t{1}, size * 10, size * RangeCoder::kMaxExpansion}) {
            if (RangeCoder::Decode(garbage.data(), garbage.size(), claim, &decoded)) {
                EXPECT_EQ(decoded.size(), claim);
            } else {
                EXPECT_TRUE(decoded.empty());
            }
        }
    }
}

// Codings made one after another with one context: each decodes with a
// context that decoded those before it, and learns from them (the later
// codings of a pattern come out smaller than alone); decoded out of their
// order, or with a fresh context, they do not come back.
TEST(RangeCoder, CodingsWithOneContextLearnFromThoseBefore) {
    const std::vector<uint8_t> part = Patterned(2000);
    RangeCoder::Context encoding;
    std::vector<std::vector<uint8_t>> codings;
    for (int i = 0; i < 4; ++i) codings.push_back(RangeCoder::Encode(part.data(), part.size(), &encoding));
    const std::vector<uint8_t> alone = RangeCoder::Encode(part.data(), part.size());
    EXPECT_EQ(codings[0], alone);
    EXPECT_LT(codings[3].size(), alone.size() * 3 / 4) << "the context learnt nothing";
    RangeCoder::Context decoding;
    for (const std::vector<uint8_t>& coded : codings) {
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(RangeCoder::Decode(coded.data(), coded.size(), part.size(), &decoded, &decoding));
        EXPECT_TRUE(decoded == part);
    }
    std::vector<uint8_t> decoded;
    const bool fresh = RangeCoder::Decode(codings[3].data(), codings[3].size(), part.size(), &decoded);
    EXPECT_FALSE(fresh && decoded == part) << "a later coding decoded without what came before it";
}

}  // namespace
