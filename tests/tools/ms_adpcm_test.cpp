// The MS-ADPCM encoder: what it writes, decoded back by the tests' own
// reader, is the input within ADPCM's error, through either way a decoder
// rounds; each block opens on the exact samples; sizes and refusals.
#include "sfxgen/ms_adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ms_adpcm_reader.h"

namespace {

using adpcm_reader::Rounding;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

std::vector<int16_t> Make(size_t count, double (*wave)(size_t i)) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(wave(i), -1.0, 1.0) * 32767));
    return out;
}

// Signal to error in dB; infinite for an exact copy.
double SignalToError(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0.0;
    double error = 0.0;
    for (size_t i = 0; i < original.size(); ++i) {
        signal += static_cast<double>(original[i]) * original[i];
        const double e = static_cast<double>(original[i]) - decoded[i];
        error += e * e;
    }
    if (error == 0.0) return INFINITY;
    return 10.0 * std::log10(signal / error);
}

struct Case {
    const char* name;
    double (*wave)(size_t i);
    int blockSamples;
    double minDb;  // how close the decoded signal must come (a few dB below what it does)
};

// A deterministic noise in [-1, 1).
double Noise(size_t i) {
    uint64_t x = i * 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<double>((x ^ (x >> 31)) >> 11) / 4503599627370496.0 - 1.0;
}

const Case kCases[] = {
    {"silence", [](size_t) { return 0.0; }, 500, INFINITY},
    {"sine 440 Hz", [](size_t i) { return 0.5 * std::sin(2 * kPi * 440 * i / kRate); }, 500, 60},
    {"sine 440 Hz, short blocks", [](size_t i) { return 0.5 * std::sin(2 * kPi * 440 * i / kRate); }, 32, 60},
    // Near the format's smallest step (16): the floor of its resolution.
    {"quiet sine", [](size_t i) { return 0.002 * std::sin(2 * kPi * 200 * i / kRate); }, 500, 18},
    {"sweep to 12 kHz",
     [](size_t i) {
         const double t = static_cast<double>(i) / kRate;
         return 0.3 * std::sin(2 * kPi * (50 * t + 6000 * t * t));
     },
     512, 19},
    {"full-scale square", [](size_t i) { return (i / 200) % 2 == 0 ? 1.0 : -1.0; }, 500, 25},
    // The worst case: nothing to predict.
    // Full scale at the highest pitch: the step grows as far as 16 bits hold.
    {"full-scale highest pitch", [](size_t i) { return i % 2 == 0 ? 1.0 : -1.0; }, 500, 15},
    {"loud noise", [](size_t i) { return 0.9 * Noise(i); }, 500, 16},
    {"steps", [](size_t i) { return i % 1000 < 500 ? 0.8 : -0.1; }, 250, 40},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MsAdpcmCase : public testing::TestWithParam<Case> {};

TEST_P(MsAdpcmCase, DecodesBackWithinAdpcmsErrorWhicheverWayTheDecoderRounds) {
    const Case& c = GetParam();
    const std::vector<int16_t> input = Make(static_cast<size_t>(c.blockSamples) * 200, c.wave);
    std::string error;
    const std::vector<uint8_t> encoded = sfxgen::EncodeMsAdpcm(input, c.blockSamples, &error);
    ASSERT_FALSE(encoded.empty()) << error;
    const int blockBytes = sfxgen::AdpcmBlockBytes(c.blockSamples);
    EXPECT_EQ(encoded.size(), 200u * blockBytes);
    for (const Rounding rounding : {Rounding::TowardZero, Rounding::Down}) {
        const std::vector<int16_t> decoded = adpcm_reader::Decode(encoded, blockBytes, rounding);
        ASSERT_EQ(decoded.size(), input.size());
        EXPECT_GE(SignalToError(input, decoded), c.minDb) << (rounding == Rounding::Down ? "shifting" : "dividing");
        // Every block opens on its two samples exactly: a loop of whole
        // blocks starts again where it started.
        for (size_t at = 0; at < input.size(); at += static_cast<size_t>(c.blockSamples)) {
            ASSERT_EQ(decoded[at], input[at]) << at;
            ASSERT_EQ(decoded[at + 1], input[at + 1]) << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, MsAdpcmCase, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(MsAdpcm, TheSameSamplesGiveTheSameBytes) {
    const std::vector<int16_t> input = Make(500 * 20, [](size_t i) { return 0.7 * Noise(i * 7); });
    std::string error;
    EXPECT_EQ(sfxgen::EncodeMsAdpcm(input, 500, &error), sfxgen::EncodeMsAdpcm(input, 500, &error));
}

TEST(MsAdpcm, RefusesWhatIsNoWholeNumberOfBlocksXAudio2Takes) {
    // As many samples as the longest case takes.
    const std::vector<int16_t> samples(1024, 0);
    struct Refusal {
        size_t count;
        int blockSamples;
    };
    for (const Refusal r :
         {Refusal{999, 333}, Refusal{1000, 30}, Refusal{1024, 1024}, Refusal{1000, 300}, Refusal{0, 500}}) {
        std::string error;
        const std::vector<int16_t> input(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(r.count));
        EXPECT_TRUE(sfxgen::EncodeMsAdpcm(input, r.blockSamples, &error).empty()) << r.count << "/" << r.blockSamples;
        EXPECT_FALSE(error.empty());
    }
}

TEST(MsAdpcm, ChoosesTheLargestBlockThatEndsALoopOnAWholeBlock) {
    EXPECT_EQ(sfxgen::AdpcmBlockSamplesFor(75 * 44100), 500);  // 75 s at 44.1 kHz
    EXPECT_EQ(sfxgen::AdpcmBlockSamplesFor(512 * 9), 512);
    EXPECT_EQ(sfxgen::AdpcmBlockSamplesFor(64 * 3), 192);
    EXPECT_EQ(sfxgen::AdpcmBlockSamplesFor(2 * 7919), 0);  // only 2 and 7919 divide it evenly
    EXPECT_EQ(sfxgen::AdpcmBlockSamplesFor(0), 0);
}

}  // namespace
