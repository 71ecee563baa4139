// The replay file: a recording read back as it was written, and every kind
// of bad file refused with its own message, never a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/range_coder.h"
#include "platform/replay/replay_file.h"
#include "temp_directory.h"

namespace {

using platform::NativeEvent;
using platform::ReplayCall;
using platform::ReplayFile;

ReplayCall Call(ReplayCall::Kind kind, int64_t value, int vk = 0) {
    ReplayCall call;
    call.kind = kind;
    call.value = value;
    call.virtualKey = vk;
    return call;
}

// Three seconds of frames: a start-up frame, steady frames (repeats) with a
// key held from frame 100, a pump with events, a check every second, and
// games begun before the first frame, among steady frames (splitting a
// repeat), with a check and at the very end.
const std::vector<uint64_t> kSmallReplayStarts = {0, 0, 37, 120, 181};

ReplayFile SmallReplay() {
    ReplayFile replay;
    platform::ReplayClocks clocks;
    replay.AddGameStart();
    replay.AddGameStart();
    for (int frame = 0; frame < 180; ++frame) {
        if (frame == 37 || frame == 120) replay.AddGameStart();
        std::vector<ReplayCall> calls;
        calls.push_back(Call(ReplayCall::Kind::Counter, clocks.CodeCounter(int64_t{16666667} * frame + 5)));
        ReplayCall pump = Call(ReplayCall::Kind::Pump, 0);
        if (frame == 3) pump.events = {NativeEvent::KeyDown(VK_SPACE), NativeEvent::KeyDown('P', true)};
        if (frame == 150) pump.events = {NativeEvent::PlayerAway(), NativeEvent::CloseRequest()};
        calls.push_back(pump);
        calls.push_back(Call(ReplayCall::Kind::KeyState, frame >= 100 ? -32768 : 0, VK_LEFT));
        if (frame == 0) calls.push_back(Call(ReplayCall::Kind::Milliseconds, clocks.CodeMilliseconds(4242)));
        replay.AddFrame(std::move(calls));
        if ((frame + 1) % ReplayFile::kFramesPerCheck == 0) replay.AddCheck(0xC0FFEE00u + frame);
    }
    replay.AddFrame({});
    replay.AddGameStart();
    return replay;
}

class ReplayFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tempdir::Make("vantora3-replay");
        ASSERT_NE(dir, "");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string WriteBytes(const std::vector<uint8_t>& bytes) const {
        const std::string path = dir + "/file.replay";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string dir;
};

// The file with its body replaced by `body`, coded, with the right lengths
// and sum: a file made wrongly, for what the sum does not catch.
std::vector<uint8_t> WithBody(std::vector<uint8_t> file, const std::vector<uint8_t>& body) {
    constexpr size_t kHeader = 35;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : body) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    const std::vector<uint8_t> coded = RangeCoder::Encode(body.data(), body.size());
    const uint32_t fields[] = {static_cast<uint32_t>(body.size()), crc, static_cast<uint32_t>(coded.size())};
    file.resize(kHeader);
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 4; ++i) file[23 + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
    }
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
}

// The body of a file, decoded.
std::vector<uint8_t> BodyOf(const std::vector<uint8_t>& file) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    std::vector<uint8_t> body;
    EXPECT_TRUE(RangeCoder::Decode(file.data() + 35, file.size() - 35, u32(23), &body));
    return body;
}

TEST_F(ReplayFileTest, ReadsBackWhatWasWritten) {
    const ReplayFile written = SmallReplay();
    std::string error;
    const std::string path = dir + "/game.replay";
    ASSERT_TRUE(platform::WriteReplayFile(path, written, &error)) << error;
    ReplayFile read;
    ASSERT_TRUE(platform::ReadReplayFile(path, &read, &error)) << error;

    ASSERT_EQ(read.FrameCount(), written.FrameCount());
    ASSERT_EQ(read.FrameRuns().size(), written.FrameRuns().size());
    for (size_t i = 0; i < read.FrameRuns().size(); ++i) {
        EXPECT_EQ(read.FrameRuns()[i].count, written.FrameRuns()[i].count) << "run " << i;
        EXPECT_TRUE(read.CallsOf(read.FrameRuns()[i]) == written.CallsOf(written.FrameRuns()[i])) << "run " << i;
    }
    ASSERT_EQ(read.Checks().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Checks()[i].frame, written.Checks()[i].frame);
        EXPECT_EQ(read.Checks()[i].hash, written.Checks()[i].hash);
    }
    EXPECT_EQ(written.GameStarts(), kSmallReplayStarts);
    EXPECT_EQ(read.GameStarts(), kSmallReplayStarts);
    // The steady frames cost a repeat, not a frame each.
    EXPECT_LT(std::filesystem::file_size(path), 200u);

    // The clocks decode to the readings coded.
    platform::ReplayClocks decode;
    EXPECT_EQ(decode.DecodeCounter(read.CallsOf(read.FrameRuns()[0])[0].value), 5);
    EXPECT_EQ(decode.DecodeMilliseconds(read.CallsOf(read.FrameRuns()[0])[3].value), 4242u);
    EXPECT_EQ(decode.DecodeCounter(read.CallsOf(read.FrameRuns()[1])[0].value), 16666672);
}

// Counter readings of every kind read back exactly: a real backend's whole
// milliseconds (kept as steps), a driven clock's nanoseconds, the extremes
// and a clock that wraps.
TEST_F(ReplayFileTest, CounterReadingsReadBackExactly) {
    const std::vector<int64_t> readings = {
        0,         16000000,  33000000,  50000000,           66000000,  83000000,  100000000,
        116666667, 133333334, 133333334, 150000001,          150000000, INT64_MAX, INT64_MIN,
        INT64_MIN, -1000000,  -1,        INT64_MAX - 999999, 1000000,   0,
    };
    ReplayFile written;
    platform::ReplayClocks code;
    for (int64_t ns : readings) {
        written.AddFrame({code.SameCounter(ns) ? Call(ReplayCall::Kind::CounterSame, 0)
                                               : Call(ReplayCall::Kind::Counter, code.CodeCounter(ns))});
    }
    const std::vector<uint8_t> bytes = written.Encode();
    ReplayFile read;
    std::string error;
    ASSERT_TRUE(ReplayFile::Decode(bytes.data(), bytes.size(), &read, &error)) << error;
    platform::ReplayClocks decode;
    std::vector<int64_t> decoded;
    for (const ReplayFile::Frames& run : read.FrameRuns()) {
        for (uint64_t i = 0; i < run.count; ++i) {
            const ReplayCall& call = read.CallsOf(run)[0];
            decoded.push_back(call.kind == ReplayCall::Kind::CounterSame ? decode.SameCounterReading()
                                                                         : decode.DecodeCounter(call.value));
        }
    }
    EXPECT_EQ(decoded, readings);
}

TEST_F(ReplayFileTest, RefusesBadFilesWithTheirOwnMessage) {
    const std::vector<uint8_t> good = SmallReplay().Encode();
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "empty, not a replay"},
        {"a picture", [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }, "not a replay"},
        {"half its header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 10); },
         "truncated (it ends in its header)"},
        {"no body", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 35); }, "truncated"},
        {"cut short", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 1); }, "truncated"},
        {"sent as text",
         [&] {
             auto b = good;
             b.erase(b.begin() + 15);  // "\r\n" became "\n"
             return b;
         },
         "damaged in its header (sent as text?)"},
        {"a newer format",
         [&] {
             auto b = good;
             b[19] = 2;
             return b;
         },
         "made by a newer game (replay format 2; this game reads up to 1)"},
        {"bytes after it",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         },
         "damaged (bytes after its end)"},
        {"a byte of its body changed",
         [&] {
             auto b = good;
             b[b.size() / 2] ^= 0x10;
             return b;
         },
         "damaged (its body does not decode)"},
        {"its sum changed",
         [&] {
             auto b = good;
             b[27] ^= 1;
             return b;
         },
         "damaged (its check sum does not match)"},
        {"its body's length changed",
         [&] {
             auto b = good;
             b[24] ^= 1;  // 256 bytes more or fewer
             return b;
         },
         "damaged (its body does not decode)"},
        {"a body beyond any game's",
         [&] {
             auto b = good;
             b[26] = 0x40;
             return b;
         },
         "damaged in its header"},
        {"an unknown record, summed",
         [&] {
             return WithBody(good, {2, 'X', 'E'});
         },
         "damaged (an unknown record at byte 36)"},
        {"a frame named before it was read, summed",
         [&] {
             return WithBody(good, {2, 0x85, 'E'});
         },
         "damaged (a frame named before it was read at byte 36)"},
        {"a change to no frame, summed",
         [&] {
             return WithBody(good, {3, 'D', 0xF2, 'E'});
         },
         "damaged (a change to no frame at byte 36)"},
        {"a change beyond the frame before, summed",
         [&] {
             return WithBody(good, {6, 'F', 0, 'D', 0xF0, 0xF2, 'E'});
         },
         "damaged (a change beyond the frame before at byte 39)"},
        {"a counter's steps out of range, summed",
         [&] {
             // A frame of one counter call (in whole steps), and 2^62 steps.
             return WithBody(good, {4, 'F', 1, 7, 'E', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40});
         },
         "damaged (a number out of range at byte 48)"},
        {"no end record, summed",
         [&] {
             auto body = BodyOf(good);
             body.pop_back();
             return WithBody(good, body);
         },
         "damaged (ends in the middle of a record at "},
    };
    for (const Case& c : cases) {
        const std::string path = WriteBytes(c.bytes());
        ReplayFile read;
        std::string error;
        EXPECT_FALSE(platform::ReadReplayFile(path, &read, &error)) << c.name;
        EXPECT_EQ(error.rfind(path + ": " + c.message, 0), 0u) << c.name << ": " << error;
    }
    std::string error;
    ReplayFile read;
    EXPECT_FALSE(platform::ReadReplayFile(dir + "/none.replay", &read, &error));
    EXPECT_EQ(error, dir + "/none.replay: cannot be opened");
}

}  // namespace
