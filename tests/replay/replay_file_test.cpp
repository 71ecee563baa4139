// The replay file on its own: inputs of every kind and clocks of every
// shape come back as they went in, across the chunks of one file; a file
// cut short anywhere after its beginning reads as cut short, up to its last
// whole chunk; a table of bad files, each refused with its reason before
// anything plays (another version of the game's rules among them); the
// writer keeps the size cap, so that it never writes a file the reader
// refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "replay/replay_coding.h"
#include "replay/replay_file.h"
#include "replay/replay_writer.h"
#include "temp_directory.h"

namespace {

using replay::Input;
using Kind = replay::Input::Kind;

constexpr uint32_t kRules = 7;

// Inputs of every kind, the clocks in every shape the coding tells apart.
std::vector<Input> EveryKind() {
    const int64_t ms = 1000000;
    return {
        {Kind::Milliseconds, 0, 0, 4242},
        {Kind::Counter, 0, 0, 5 * ms},
        {Kind::Message, 0x0100, 0x20, 1},                       // a key-down
        {Kind::Message, 0x0100, 0x25, 1 | (int64_t{1} << 30)},  // an auto-repeat
        {Kind::Message, 0x0010, 0, 0},                          // WM_CLOSE
        {Kind::Message, 0x1234, 0xFFFFFFFFFFull, -5},           // anything else
        {Kind::Frame},
        {Kind::Counter, 0, 0, 5 * ms},         // the same reading again
        {Kind::Counter, 0, 0, 22 * ms},        // whole steps
        {Kind::Counter, 0, 0, 22 * ms + 777},  // not whole
        {Kind::Counter, 0, 0, -3},             // backwards, below zero
        {Kind::Counter, 0, 0, INT64_MAX},
        {Kind::KeyState, 0x25, 0, static_cast<int16_t>(0x8000)},
        {Kind::KeyState, 0x20, 0, static_cast<int16_t>(0x8001)},
        {Kind::KeyState, 0x27, 0, 1},
        {Kind::KeyState, 0x26, 0, 0x1234},
        {Kind::Milliseconds, 0, 0, 0xFFFFFFFF},  // wraps
        {Kind::Milliseconds, 0, 0, 3},
        {Kind::Check, 0, 0, 0xDEADBEEF},
        {Kind::Frame},
    };
}

// A whole file of chunks of the inputs given (each inner list a chunk),
// with or without its end.
std::vector<uint8_t> FileOf(const std::vector<std::vector<Input>>& chunks, bool ended = true, uint32_t rules = kRules) {
    std::vector<uint8_t> bytes = replay::FileHeader(rules);
    replay::Beginning beginning{123456789012345, 4242, {1, 2, 3, 4, 5}};
    auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(replay::BeginningChunk(beginning));
    replay::InputCoder coder;
    RangeCoder::Context context;
    int score = 0;
    for (const std::vector<Input>& chunk : chunks) {
        std::vector<uint8_t> plain;
        for (const Input& input : chunk) coder.Put(input, &plain);
        append(replay::InputsChunk(plain, score += 250, context));
    }
    if (ended) append(replay::EndChunk(replay::kEnded));
    return bytes;
}

std::vector<Input> ReadAll(const replay::File& file, bool* damaged = nullptr) {
    replay::InputStream stream(file);
    std::vector<Input> inputs;
    Input input;
    while (stream.Next(&input)) inputs.push_back(input);
    if (damaged != nullptr) *damaged = stream.Damaged();
    return inputs;
}

TEST(ReplayFileTest, EveryInputComesBackAcrossChunks) {
    const std::vector<Input> inputs = EveryKind();
    // The same inputs in one chunk and split over three: the clocks carry over.
    const std::vector<Input> first(inputs.begin(), inputs.begin() + 7);
    const std::vector<Input> second(inputs.begin() + 7, inputs.begin() + 12);
    const std::vector<Input> third(inputs.begin() + 12, inputs.end());
    for (const auto& chunks : {std::vector<std::vector<Input>>{inputs}, {first, second, third}}) {
        const std::vector<uint8_t> bytes = FileOf(chunks);
        replay::File file;
        std::string error;
        ASSERT_TRUE(replay::File::Read(bytes.data(), bytes.size(), kRules, &file, &error)) << error;
        EXPECT_FALSE(file.CutShort());
        EXPECT_EQ(file.Begins().counter, 123456789012345);
        EXPECT_EQ(file.Begins().milliseconds, 4242u);
        EXPECT_EQ(file.Begins().state, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(file.LastScore(), static_cast<int>(250 * chunks.size()));
        bool damaged = true;
        const std::vector<Input> back = ReadAll(file, &damaged);
        EXPECT_FALSE(damaged);
        ASSERT_EQ(back.size(), inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(back[i], inputs[i]) << "input " << i;
    }
}

TEST(ReplayFileTest, AFileCutShortReadsUpToItsLastWholeChunk) {
    const std::vector<Input> inputs = EveryKind();
    const std::vector<uint8_t> whole = FileOf({inputs, inputs, inputs});
    const std::vector<uint8_t> twoChunks = FileOf({inputs, inputs}, false);
    // Every length from the end of the second chunk to the end of the third
    // (a chunk torn while written, its end never written): two chunks.
    for (size_t size = twoChunks.size(); size < whole.size() - replay::EndChunkSize(); ++size) {
        replay::File file;
        std::string error;
        ASSERT_TRUE(replay::File::Read(whole.data(), size, kRules, &file, &error)) << size << ": " << error;
        EXPECT_TRUE(file.CutShort());
        EXPECT_EQ(file.Chunks(), 2u) << size;
        EXPECT_EQ(ReadAll(file).size(), 2 * inputs.size());
    }
    // A torn last chunk whose bytes were written wrong (a power cut): the same.
    std::vector<uint8_t> torn(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(replay::EndChunkSize()));
    torn[torn.size() - 2] ^= 0x10;
    replay::File file;
    std::string error;
    ASSERT_TRUE(replay::File::Read(torn.data(), torn.size(), kRules, &file, &error)) << error;
    EXPECT_TRUE(file.CutShort());
    EXPECT_EQ(file.Chunks(), 2u);
}

TEST(ReplayFileTest, BadFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = FileOf({EveryKind(), EveryKind()});
    const size_t magic = std::string("VANTORA3 REPLAY\r\n\x1a\n").size();
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        std::string said;
    };
    const Case cases[] = {
        {"a text", [] { return std::vector<uint8_t>{'P', 'u', 'n', 'k', 't', 'e', '\n'}; }, "not a replay"},
        {"empty", [] { return std::vector<uint8_t>{}; }, "not a replay"},
        {"line ends changed by a transfer",
         [&] {
             std::vector<uint8_t> b = good;
             b.erase(b.begin() + 15);  // the \r
             return b;
         },
         "not a replay"},
        {"another version of the rules", [] { return FileOf({EveryKind()}, true, 3); },
         "recorded by version 3 of the game; this is version 7"},
        {"the first format (the whole run, no rules version)",
         [&] {
             std::vector<uint8_t> b = good;
             b[magic] = 1;
             return b;
         },
         "recorded by an earlier version of the game; this is version 7"},
        {"a newer format",
         [&] {
             std::vector<uint8_t> b = good;
             b[magic] = 9;
             return b;
         },
         "recorded by a newer version of the game; this is version 7"},
        {"only its header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 25); },
         "cut short before its game began"},
        {"a chunk damaged before the end",
         [&] {
             std::vector<uint8_t> b = good;
             b[b.size() / 2] ^= 0x01;
             return b;
         },
         "damaged"},
        {"bytes after its end",
         [&] {
             std::vector<uint8_t> b = good;
             b.push_back(0);
             return b;
         },
         "damaged (bytes after its end)"},
        {"over the cap",
         [] {
             std::vector<uint8_t> b = FileOf({});
             b.resize(replay::kMaxFileBytes + 1);
             return b;
         },
         "too large for a replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bytes();
        replay::File file;
        std::string error;
        EXPECT_FALSE(replay::File::Read(bytes.data(), bytes.size(), kRules, &file, &error));
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
}

TEST(ReplayFileTest, TheWriterKeepsTheCapAndWritesWhatTheReaderTakes) {
    const std::string root = tempdir::Make("vantora3-writer");
    ASSERT_NE(root, "");
    const std::string path = root + "/game.v3replay.part";
    std::vector<std::string> problems;
    {
        replay::Writer writer([&problems](const std::string& what) { problems.push_back(what); });
        writer.Begin(path, kRules, replay::Beginning{1, 2, std::vector<uint8_t>(1000, 7)});
        // Noise the coder cannot shrink, far past the cap.
        std::mt19937 noise(44);
        replay::InputCoder coder;
        for (size_t written = 0; written < replay::kMaxFileBytes + (size_t{4} << 20);) {
            std::vector<uint8_t> plain;
            while (plain.size() < 500000) coder.Put(Input{Kind::Check, 0, 0, static_cast<int64_t>(noise())}, &plain);
            written += plain.size();
            writer.Inputs(std::move(plain), 0);
        }
        bool ended = false;
        writer.End([&ended](const std::string&, bool whole) { ended = whole; });
        writer.Drain();
        EXPECT_TRUE(ended);
    }
    EXPECT_TRUE(problems.empty());
    const auto size = std::filesystem::file_size(path);
    EXPECT_LE(size, replay::kMaxFileBytes);
    EXPECT_GT(size, replay::kMaxFileBytes - (size_t{1} << 20));
    replay::File file;
    std::string error;
    ASSERT_TRUE(replay::ReadFile(path, kRules, &file, &error)) << error;
    EXPECT_FALSE(file.CutShort());
    EXPECT_EQ(file.EndReason(), replay::kCapped);
    std::filesystem::remove_all(root);
}

}  // namespace
