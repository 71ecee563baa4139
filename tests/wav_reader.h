// Sound as the tests read it: 16-bit little-endian PCM samples, raw (as
// parec records them) or in a mono WAV file as the sound generator writes
// it (a 44-byte header whose data chunk comes last). Samples are in
// [-1, 1), as float or double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The samples of bytes from offset on.
template <class Sample = double>
std::vector<Sample> Pcm16Samples(const std::string& bytes, size_t offset = 0) {
    std::vector<Sample> samples;
    for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
        const auto value =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        samples.push_back(static_cast<Sample>(value) / static_cast<Sample>(32768));
    }
    return samples;
}

// The samples of a WAV file's bytes; none when they are no such file.
template <class Sample = double>
std::vector<Sample> WavSamples(const std::string& bytes) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return {};
    return Pcm16Samples<Sample>(bytes, 44);
}
