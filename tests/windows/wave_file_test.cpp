// WAVE files taken apart for XAudio2: the chunks found past others and
// padding, the format's fields read, and files refused with a reason.
#include "platform/windows/wave_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Little-endian, low byte first: Le(44100, 4) gives 0x44, 0xAC, 0x00, 0x00.
std::string Le(uint32_t value, int bytes) {
    std::string out;
    for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    return out;
}

std::string Chunk(const std::string& id, const std::string& body) {
    // The size field holds the body's own size, while an odd body gets a zero pad byte: "odd"
    // makes 4 + 4 + 3 + 1 = 12 bytes.
    return id + Le(static_cast<uint32_t>(body.size()), 4) + body + (body.size() % 2 == 1 ? std::string(1, '\0') : "");
}

// A format chunk: tag, channels, rate, block size, and what follows.
std::string Format(int tag, int channels, int rate, int blockAlign, const std::string& more = "") {
    // The average bytes per second is rate × blockAlign, and bits per sample is always 16.
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * blockAlign, 4) + Le(blockAlign, 2) + Le(16, 2) + more;
}

std::vector<uint8_t> Riff(const std::string& chunks) {
    // The RIFF size counts "WAVE" and the chunks but not the 8-byte RIFF header itself.
    const std::string file = "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
    return {file.begin(), file.end()};
}

TEST(WaveFile, FindsFormatAndDataPastOtherChunks) {
    // An odd-sized chunk before the data: padded to an even size.
    const std::string adpcmTail = Le(32, 2) + std::string(32, 'c');
    // The format chunk is 16 bytes of fields, 2 bytes of extra size and 32 extra bytes, 50 in all;
    // LIST's odd size tests skipping the pad byte.
    const std::vector<uint8_t> bytes = Riff(Chunk("fmt ", Format(2, 1, 44100, 256, adpcmTail)) + Chunk("LIST", "odd") +
                                            Chunk("fact", Le(1000, 4)) + Chunk("data", std::string(512, 'd')));
    platform::WaveFile wave;
    std::string error;
    ASSERT_TRUE(platform::ParseWaveFile(bytes, &wave, &error)) << error;
    EXPECT_EQ(wave.formatTag, 2);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.sampleRate, 44100);
    EXPECT_EQ(wave.blockAlign, 256);
    EXPECT_EQ(wave.format.size(), 50u);  // all of it, for XAudio2
    EXPECT_EQ(wave.data, std::vector<uint8_t>(512, 'd'));
}

TEST(WaveFile, RefusesWhatXAudio2CouldNotPlay) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::string pcm = Chunk("fmt ", Format(1, 1, 22050, 2));
    std::vector<uint8_t> truncated = Riff(pcm + Chunk("data", std::string(100, 'd')));
    // Cutting 10 bytes leaves the data chunk claiming 100 bytes where only 90 remain.
    truncated.resize(truncated.size() - 10);
    const Case cases[] = {
        {"no RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "not a WAVE file"},
        {"too short", {'R', 'I', 'F', 'F'}, "not a WAVE file"},
        {"no format", Riff(Chunk("data", "dd")), "no format chunk"},
        {"a short format", Riff(Chunk("fmt ", "12345678") + Chunk("data", "dd")), "no format chunk"},
        {"no data", Riff(pcm), "no data chunk"},
        {"a chunk past the end", truncated, "runs past the end"},
        {"half a frame", Riff(pcm + Chunk("data", "ddd")), "no whole number"},
        {"empty data", Riff(pcm + Chunk("data", "")), "no whole number"},
        {"no channels", Riff(Chunk("fmt ", Format(1, 0, 22050, 2)) + Chunk("data", "dd")), "no channels"},
    };
    for (const Case& c : cases) {
        platform::WaveFile wave;
        std::string error;
        EXPECT_FALSE(platform::ParseWaveFile(c.bytes, &wave, &error)) << c.what;
        // Each reason need only appear somewhere in the error message, not match it whole.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
