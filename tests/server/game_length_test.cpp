// A game's length read from its file's clock without playing it, as the
// server reads it to refuse a game over its cap before any frame: the
// furthest counter reading counts (a clock run back does not shorten a
// game), a file without readings is no length, and inputs that do not
// decode say so.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "replay/replay_coding.h"
#include "replay/replay_file.h"

namespace {

using replay::Input;
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kBegin = 123 * kSecond;

std::vector<uint8_t> FileOf(const std::vector<int64_t>& readings, int64_t begin = kBegin) {
    std::vector<uint8_t> bytes = replay::FileHeader(1);
    auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(replay::BeginningChunk({begin, 4242, {1, 2, 3}}));
    replay::InputCoder coder;
    RangeCoder::Context context;
    std::vector<uint8_t> plain;
    for (int64_t reading : readings) {
        coder.Put({Input::Kind::Counter, 0, 0, reading}, &plain);
        coder.Put({Input::Kind::Frame}, &plain);
    }
    append(replay::InputsChunk(plain, 0, context));
    append(replay::EndChunk(replay::kEnded));
    return bytes;
}

TEST(GameLengthTest, TheFurthestClockReadingLessTheBeginningsIsTheGamesLength) {
    struct Case {
        const char* what;
        std::vector<int64_t> readings;
        int64_t length;
        int64_t begin = kBegin;
    };
    const Case cases[] = {
        {"no readings", {}, 0},
        {"steady", {kBegin + kSecond, kBegin + 2 * kSecond, kBegin + 7200 * kSecond}, 7200 * kSecond},
        {"run back at the end", {kBegin + 9000 * kSecond, kBegin + kSecond}, 9000 * kSecond},
        {"only before the beginning", {kBegin - 5 * kSecond}, 0},
        {"as far as a clock goes", {INT64_MIN, INT64_MAX}, INT64_MAX - kBegin},
        {"further than a length holds", {INT64_MAX}, INT64_MAX, INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = FileOf(c.readings, c.begin);
        replay::File file;
        std::string error;
        ASSERT_TRUE(replay::File::Read(bytes.data(), bytes.size(), 1, &file, &error)) << error;
        int64_t length = -1;
        EXPECT_TRUE(replay::PlayedNanoseconds(file, &length));
        EXPECT_EQ(length, c.length);
    }
}

TEST(GameLengthTest, InputsThatDoNotDecodeHaveNoLength) {
    // A chunk whose plain bytes are no inputs (its check still matches).
    std::vector<uint8_t> bytes = replay::FileHeader(1);
    auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(replay::BeginningChunk({kBegin, 4242, {1}}));
    RangeCoder::Context context;
    append(replay::InputsChunk({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, context));
    append(replay::EndChunk(replay::kEnded));
    replay::File file;
    std::string error;
    ASSERT_TRUE(replay::File::Read(bytes.data(), bytes.size(), 1, &file, &error)) << error;
    int64_t length = -1;
    EXPECT_FALSE(replay::PlayedNanoseconds(file, &length));
}

}  // namespace
