// Microsoft ADPCM (WAVE_FORMAT_ADPCM), mono: four bits a sample in blocks
// that each start afresh from two plain samples, which XAudio2 decodes
// itself. A block of n samples takes 7 + (n - 2) / 2 bytes, so the music
// comes to about a quarter of its 16-bit size. Each block is encoded with
// whichever of the format's seven predictors (and starting step) loses the
// least, the same way every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfxgen {

// One predictor of the format: the next sample foreseen as
// (first * previous + second * the one before) / 256.
struct AdpcmPredictor {
    int first;
    int second;
};

// The format's fixed seven predictors, as every file lists them.
inline constexpr AdpcmPredictor kAdpcmPredictors[7] = {
    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232},
};
// How a nibble scales the step for the next sample (in 1/256), by the
// nibble's four bits.
inline constexpr int kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};
// The smallest step a decoder keeps.
inline constexpr int kAdpcmMinStep = 16;
// XAudio2 takes blocks of 32 to 512 samples.
inline constexpr int kAdpcmMinBlockSamples = 32;
inline constexpr int kAdpcmMaxBlockSamples = 512;

// The bytes of one mono block of samplesPerBlock samples.
constexpr int AdpcmBlockBytes(int samplesPerBlock) { return 7 + (samplesPerBlock - 2) / 2; }

// The largest block size XAudio2 takes that divides sampleCount exactly, so
// that a loop of them ends on a whole block (a partial last block would be
// padded with silence, a gap at every turn); 0 when there is none.
int AdpcmBlockSamplesFor(size_t sampleCount);

// Encodes mono 16-bit samples into whole blocks of samplesPerBlock samples
// (even, 32..512); the sample count must be a multiple of it. Empty when
// the arguments do not fit, with *error set.
std::vector<uint8_t> EncodeMsAdpcm(const std::vector<int16_t>& samples, int samplesPerBlock, std::string* error);

}  // namespace sfxgen
