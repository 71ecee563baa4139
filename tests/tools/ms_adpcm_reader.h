// A reader of mono MS-ADPCM for the tests, written from the format's
// description and apart from the encoder: a WAV's chunks, and blocks
// decoded back to 16-bit samples the way a player does. Both ways decoders
// divide the prediction by 256 are offered (rounding toward zero as the
// format describes, or an arithmetic shift, as some decoders do).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace adpcm_reader {

enum class Rounding { TowardZero, Down };

inline int Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LeU16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
inline uint32_t LeU32(const uint8_t* p) { return LeU16(p) | (LeU16(p + 2) << 16); }

// Decodes whole mono blocks of blockBytes each into their samples; empty on
// a block that is not whole or names no predictor.
inline std::vector<int16_t> Decode(const std::vector<uint8_t>& data, int blockBytes, Rounding rounding) {
    static constexpr int kFirst[7] = {256, 512, 0, 192, 240, 460, 392};
    static constexpr int kSecond[7] = {0, -256, 0, 64, 0, -208, -232};
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    std::vector<int16_t> out;
    if (blockBytes < 8 || data.size() % static_cast<size_t>(blockBytes) != 0) return {};
    for (size_t at = 0; at < data.size(); at += static_cast<size_t>(blockBytes)) {
        const uint8_t* block = data.data() + at;
        const int p = block[0];
        if (p > 6) return {};
        int step = Le16(block + 1);
        int sample1 = Le16(block + 3);
        int sample2 = Le16(block + 5);
        out.push_back(static_cast<int16_t>(sample2));
        out.push_back(static_cast<int16_t>(sample1));
        for (int i = 7; i < blockBytes; ++i) {
            for (const int nibble : {block[i] >> 4, block[i] & 15}) {
                const int sum = sample1 * kFirst[p] + sample2 * kSecond[p];
                const int predicted = rounding == Rounding::TowardZero ? sum / 256 : sum >> 8;
                const int sample = std::clamp(predicted + (nibble >= 8 ? nibble - 16 : nibble) * step, -32768, 32767);
                sample2 = sample1;
                sample1 = sample;
                // Kept in 16 bits, as decoders keep it.
                step = static_cast<int16_t>(kAdapt[nibble] * step / 256);
                step = std::max(16, step);
                out.push_back(static_cast<int16_t>(sample));
            }
        }
    }
    return out;
}

// A RIFF WAVE file's chunks by their four-letter names; empty when the
// bytes are no such file.
inline std::map<std::string, std::vector<uint8_t>> Chunks(const std::string& bytes) {
    std::map<std::string, std::vector<uint8_t>> chunks;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return chunks;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = LeU32(p + at + 4);
        if (size > bytes.size() - at - 8) return {};
        chunks[bytes.substr(at, 4)] = std::vector<uint8_t>(p + at + 8, p + at + 8 + size);
        at += 8 + size + (size & 1);
    }
    return chunks;
}

}  // namespace adpcm_reader
