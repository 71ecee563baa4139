/*
 * Takes a RIFF WAVE file's bytes apart into a WaveFile. It checks the 12-byte "RIFF"/"WAVE"
 * header, walks the chunks and keeps the bytes of "fmt " and "data", then reads the channels, rate
 * and block size from the format and rejects data that is not a whole number of blocks. On failure
 * *error says why, and *wave may already be partly filled.
 */
#include "platform/windows/wave_file.h"

namespace platform {
namespace {

// Little-endian reads: the bytes 0x44 0xAC 0x00 0x00 give 0xAC44, which is 44100.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

}  // namespace

bool ParseWaveFile(const std::vector<uint8_t>& bytes, WaveFile* wave, std::string* error) {
    const uint8_t* p = bytes.data();
    if (bytes.size() < 12 || std::string(p, p + 4) != "RIFF" || std::string(p + 8, p + 12) != "WAVE") {
        *error = "not a WAVE file";
        return false;
    }
    bool haveFormat = false;
    bool haveData = false;
    size_t at = 12;
    // A trailing fragment shorter than a chunk header is ignored; a repeated "fmt " or "data"
    // chunk replaces the earlier one.
    while (at + 8 <= bytes.size()) {
        const std::string id(p + at, p + at + 4);
        const uint32_t size = Le32(p + at + 4);
        // Subtracting instead of adding keeps a huge size from wrapping around; the loop's test
        // guarantees at + 8 <= size. For a 20-byte file with a chunk at 12 that claims 4 bytes, 4
        // > 0 fails.
        if (size > bytes.size() - at - 8) {
            *error = "the chunk \"" + id + "\" runs past the end of the file";
            return false;
        }
        const uint8_t* body = p + at + 8;
        if (id == "fmt ") {
            wave->format.assign(body, body + size);
            haveFormat = true;
        } else if (id == "data") {
            wave->data.assign(body, body + size);
            haveData = true;
        }
        // Chunks are padded to an even size.
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    if (!haveFormat || wave->format.size() < 16) {
        *error = "no format chunk";
        return false;
    }
    if (!haveData) {
        *error = "no data chunk";
        return false;
    }
    const uint8_t* f = wave->format.data();
    // Offsets 0, 2, 4 and 12 of the format chunk; the four bytes at 8 are skipped.
    wave->formatTag = static_cast<int>(Le16(f));
    wave->channels = static_cast<int>(Le16(f + 2));
    wave->sampleRate = static_cast<int>(Le32(f + 4));
    wave->blockAlign = static_cast<int>(Le16(f + 12));
    if (wave->channels == 0 || wave->sampleRate == 0 || wave->blockAlign == 0) {
        *error = "a format of no channels, rate or block size";
        return false;
    }
    // XAudio2 takes whole frames or blocks only.
    if (wave->data.empty() || wave->data.size() % static_cast<size_t>(wave->blockAlign) != 0) {
        *error = "data of " + std::to_string(wave->data.size()) + " bytes, no whole number of " +
                 std::to_string(wave->blockAlign) + "-byte blocks";
        return false;
    }
    return true;
}

}  // namespace platform
