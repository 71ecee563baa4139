// A RIFF WAVE file taken apart for XAudio2: its format chunk as it stands
// (a WAVEFORMATEX, or the longer ADPCMWAVEFORMAT) and its sample data. Plain
// C++ without <windows.h>: the sound checks the format's fields it needs
// and hands both to XAudio2 as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WaveFile {
    std::vector<uint8_t> format;  // the "fmt " chunk's bytes
    std::vector<uint8_t> data;    // the "data" chunk's bytes
    int formatTag = 0;            // 1 PCM, 2 MS-ADPCM, ...
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;  // bytes a frame (PCM) or a block (ADPCM)
};

// Takes a WAVE file's bytes apart; false with *error saying why when they
// are no WAVE file, lack either chunk or hold data of no whole blocks.
bool ParseWaveFile(const std::vector<uint8_t>& bytes, WaveFile* wave, std::string* error);

}  // namespace platform
