#include "ms_adpcm.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sfxgen {
namespace {

// How a decoder divides a prediction by 256: the format's own description
// divides (rounding toward zero), some decoders shift (rounding down). The
// two differ by one now and then, which some predictors carry on through the
// block; each block is judged by its loss under the worse of the two, so it
// sounds right through either.
enum class Rounding { TowardZero, Down };

int Predict(int sample1, int sample2, const AdpcmPredictor& predictor, Rounding rounding) {
    const int sum = sample1 * predictor.first + sample2 * predictor.second;
    return rounding == Rounding::TowardZero ? sum / 256 : sum >> 8;
}

int Clamp16(int value) { return std::clamp(value, -32768, 32767); }

// The step after a nibble (its four bits), as a decoder adapts it.
int NextStep(int step, int nibbleBits) { return std::max(kAdpcmMinStep, kAdpcmAdaptation[nibbleBits] * step / 256); }

// The nibble (-8..7) that brings the prediction nearest the sample. The
// step stays within a decoder's 16 bits: the nearest nibble triples it only
// below 8738 (an error of at most 65535 is 7.5 steps), and grows it less at
// larger steps, so it never passes 26214.
int ChooseNibble(int error, int step) {
    const int magnitude = (std::abs(error) + step / 2) / step;
    return std::clamp(error < 0 ? -magnitude : magnitude, -8, 7);
}

// One decoder's state through a block.
struct Decoder {
    int sample1;  // the latest sample
    int sample2;  // the one before
    int step;

    // Decodes one nibble; returns the sample.
    int Take(int nibble, const AdpcmPredictor& predictor, Rounding rounding) {
        const int sample = Clamp16(Predict(sample1, sample2, predictor, rounding) + nibble * step);
        sample2 = sample1;
        sample1 = sample;
        step = NextStep(step, nibble & 15);
        return sample;
    }
};

struct BlockChoice {
    int predictor = 0;
    int step = kAdpcmMinStep;
    int64_t loss = -1;
    std::array<uint8_t, kAdpcmMaxBlockSamples> nibbles{};
};

// Encodes one block's samples after its first two with one predictor and
// first step: the nibbles, and the squared error of the worse decoder.
void TryBlock(const int16_t* x, int count, int predictorIndex, int step, BlockChoice* out) {
    const AdpcmPredictor& predictor = kAdpcmPredictors[predictorIndex];
    Decoder exact{x[1], x[0], step};
    Decoder shifting{x[1], x[0], step};
    int64_t lossExact = 0;
    int64_t lossShifting = 0;
    for (int i = 2; i < count; ++i) {
        const int nibble =
            ChooseNibble(x[i] - Predict(exact.sample1, exact.sample2, predictor, Rounding::TowardZero), exact.step);
        out->nibbles[static_cast<size_t>(i)] = static_cast<uint8_t>(nibble & 15);
        const int64_t a = x[i] - exact.Take(nibble, predictor, Rounding::TowardZero);
        const int64_t b = x[i] - shifting.Take(nibble, predictor, Rounding::Down);
        lossExact += a * a;
        lossShifting += b * b;
    }
    out->predictor = predictorIndex;
    out->step = step;
    out->loss = std::max(lossExact, lossShifting);
}

void PutLe16(std::vector<uint8_t>& out, int value) {
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    out.push_back(static_cast<uint8_t>(bits & 0xFF));
    out.push_back(static_cast<uint8_t>(bits >> 8));
}

void EncodeBlock(const int16_t* x, int count, std::vector<uint8_t>& out) {
    BlockChoice best;
    BlockChoice trial;
    for (int p = 0; p < 7; ++p) {
        // A first step sized to the block's opening: a quarter of how far
        // the predictor misses over the first samples, and around it.
        const AdpcmPredictor& predictor = kAdpcmPredictors[p];
        int64_t miss = 0;
        const int opening = std::min(count, 10);
        for (int i = 2; i < opening; ++i) {
            miss += std::abs(x[i] - Predict(x[i - 1], x[i - 2], predictor, Rounding::TowardZero));
        }
        const int base = static_cast<int>(std::clamp<int64_t>(miss / std::max(1, opening - 2) / 4, 16, 8192));
        for (const int step : {base, base / 2, base * 2, base * 4}) {
            TryBlock(x, count, p, std::clamp(step, kAdpcmMinStep, 8192), &trial);
            // The first best is kept: the same choice every time.
            if (best.loss < 0 || trial.loss < best.loss) best = trial;
        }
    }
    out.push_back(static_cast<uint8_t>(best.predictor));
    PutLe16(out, best.step);
    PutLe16(out, x[1]);  // the latest sample first
    PutLe16(out, x[0]);
    for (int i = 2; i < count; i += 2) {
        out.push_back(static_cast<uint8_t>((best.nibbles[static_cast<size_t>(i)] << 4) |
                                           best.nibbles[static_cast<size_t>(i) + 1]));
    }
}

}  // namespace

int AdpcmBlockSamplesFor(size_t sampleCount) {
    for (int n = kAdpcmMaxBlockSamples; n >= kAdpcmMinBlockSamples; n -= 2) {
        if (sampleCount > 0 && sampleCount % static_cast<size_t>(n) == 0) return n;
    }
    return 0;
}

std::vector<uint8_t> EncodeMsAdpcm(const std::vector<int16_t>& samples, int samplesPerBlock, std::string* error) {
    std::vector<uint8_t> out;
    if (samplesPerBlock < kAdpcmMinBlockSamples || samplesPerBlock > kAdpcmMaxBlockSamples ||
        samplesPerBlock % 2 != 0) {
        *error = "an ADPCM block of " + std::to_string(samplesPerBlock) + " samples (an even 32 to 512 are possible)";
        return out;
    }
    const auto block = static_cast<size_t>(samplesPerBlock);
    if (samples.empty() || samples.size() % block != 0) {
        *error = std::to_string(samples.size()) + " samples are no whole number of ADPCM blocks of " +
                 std::to_string(samplesPerBlock);
        return out;
    }
    out.reserve(samples.size() / block * static_cast<size_t>(AdpcmBlockBytes(samplesPerBlock)));
    for (size_t at = 0; at < samples.size(); at += block) EncodeBlock(samples.data() + at, samplesPerBlock, out);
    return out;
}

}  // namespace sfxgen
