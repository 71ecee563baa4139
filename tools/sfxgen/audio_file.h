// Writes generated sounds as files: 16-bit PCM WAV, MS-ADPCM WAV (for
// XAudio2, which has no Vorbis decoder), and Ogg Vorbis through
// libvorbisenc with a fixed stream serial, so the same samples always give
// the same bytes.
#pragma once

#include <string>

#include "synth.h"

namespace sfxgen {

// Writes mono 16-bit PCM; false with *error set when the file cannot be written.
bool WriteWav(const std::string& path, const Samples& samples, int rate, std::string* error);
// Writes mono MS-ADPCM in whole blocks, for a loop: the sample count must be
// a multiple of a block size XAudio2 takes; false with *error set otherwise.
bool WriteMsAdpcmWav(const std::string& path, const Samples& samples, int rate, std::string* error);
// Writes mono Ogg Vorbis at the given quality (-0.1 to 1); false with *error set.
bool WriteOggVorbis(const std::string& path, const Samples& samples, int rate, float quality, std::string* error);

}  // namespace sfxgen
