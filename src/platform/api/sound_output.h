// What a backend implements to play the game's sounds, and the names of
// their files. The rules every backend shares live in front of it
// (sound.cpp): an output plays what it is given.
#pragma once

#include <string>

#include "platform/api/sound.h"

namespace platform {

// The run directory's folder of sounds as the game's paths spell it, and
// each sound's file in it: the one home of these names (the generator
// writes them, the backends load them).
constexpr const char* kSoundFolder = "..//SFX//";
const char* SoundFileName(Sound sound);
// The looped music's file in the same folder, in the form each backend
// plays: Ogg Vorbis (SDL2_mixer, Web Audio), or MS-ADPCM in a WAV for
// XAudio2, which decodes no Vorbis. A run directory holds the one its
// program plays.
constexpr const char* kMusicFileName = "music.ogg";
constexpr const char* kWavMusicFileName = "music.wav";

// What a backend does with the game's sounds.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Opens the sound device, loads every sound from folder (ending in a
    // separator) and starts the music. Never fails the game: without a
    // device it stays silent, saying why on stderr once; a file that does not
    // load is named on stderr and stays silent.
    virtual void Open(const std::string& folder) = 0;
    // Starts one effect now, over whatever plays.
    virtual void Play(Sound sound) = 0;
    // Mutes (true): every effect stops at once, none starts, and the music
    // holds where it is; unmuted, the music goes on from there. The same on
    // every system.
    virtual void SetMuted(bool muted) = 0;
    virtual bool IsMuted() const = 0;
    // Whether an effect started now would be heard: not while muted, nor
    // where the frame's sounds are passed over (a replay watched faster).
    // One not heard holds back no later one of its kind.
    virtual bool Heard() const { return !IsMuted(); }
    // Holds (true) or resumes every playing sound and the music where they are.
    virtual void SetPaused(bool paused) = 0;
};

}  // namespace platform
