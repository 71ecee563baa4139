/*
 * Finds the player's shot in a recorded stream by sliding a template along it and scoring each
 * offset with normalised correlation; also gives a stretch's peak magnitude. FindShots builds the
 * template anew on each call from the run directory's shot WAV, so that file must exist before any
 * search.
 */
#include "shot_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "e2e_harness.h"
#include "wav_reader.h"

namespace e2e {

namespace {

// The player's shot as the build wrote it (mono 16-bit WAV at 22050 Hz),
// raised to twice its rate, its first 30 ms: the falling zap that marks it.
std::vector<float> ShotTemplate(int rate) {
    const std::vector<float> source = WavSamples<float>(ReadFile(std::string(V3_RUN_DIR) + "/SFX/player_shot.wav"));
    std::vector<float> raised;
    const size_t length = static_cast<size_t>(rate) * 30 / 1000;
    // Each source sample becomes two: even slots copy it, odd slots take the midpoint with the
    // next one. For example, at rate 44100 the template is 1323 samples long, and it ends early if
    // the source has fewer than 663.
    for (size_t i = 0; i < length && i / 2 + 1 < source.size(); ++i) {
        const float a = source[i / 2];
        const float b = source[i / 2 + 1];
        raised.push_back(i % 2 == 0 ? a : 0.5f * (a + b));
    }
    return raised;
}

}  // namespace

std::vector<size_t> FindShots(const std::vector<float>& recording, int rate, size_t from, size_t to) {
    const std::vector<float> shot = ShotTemplate(rate);
    double shotEnergy = 0.0;
    for (float s : shot) shotEnergy += s * s;
    std::vector<size_t> found;
    // A recording shorter than the template yields no matches.
    if (recording.size() < shot.size()) return found;
    // Clamping `to` keeps `at + i` inside the recording; if `from >= to`, nothing is scanned.
    to = std::min(to, recording.size() - shot.size());
    for (size_t at = from; at < to; ++at) {
        double dot = 0.0;
        double energy = 0.0;
        for (size_t i = 0; i < shot.size(); ++i) {
            dot += recording[at + i] * shot[i];
            energy += recording[at + i] * recording[at + i];
        }
        // A silent window is skipped, which also avoids dividing by zero. The score ignores
        // loudness, so a quiet shot still matches.
        if (energy <= 0.0 || dot / std::sqrt(energy * shotEnergy) < 0.6) continue;
        // This measures from the last accepted start: at 44100 Hz, any match within 6615 samples
        // of it is skipped, so one shot counts once.
        if (!found.empty() && at - found.back() < static_cast<size_t>(rate) * 150 / 1000) continue;
        found.push_back(at);
    }
    return found;
}

float Loudest(const std::vector<float>& recording, size_t from, size_t to) {
    float loudest = 0.0f;
    // `to` is clamped to the recording's size; an empty range gives 0.
    for (size_t i = from; i < std::min(to, recording.size()); ++i) loudest = std::max(loudest, std::fabs(recording[i]));
    return loudest;
}

}  // namespace e2e
