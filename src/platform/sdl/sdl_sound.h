// The desktop's sound: SDL2_mixer on whatever device SDL finds (a
// PulseAudio or PipeWire server, ALSA). Effects are loaded whole, the music
// is streamed and looped; the mixer's buffer of 1024 sample frames keeps a
// sound within about 25 ms of its frame. One channel is kept for the
// player's shot, so that a burst of explosions never cuts it off. Without a
// device the game plays silently, after one line on stderr. The rules of
// what starts (mute, repeats) are the common front's, in sound.cpp.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <string>

#include "platform/api/sound_output.h"

namespace platform {

class SdlSound : public SoundOutput {
public:
    SdlSound() = default;
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Stops every sound, frees them and closes the device; harmless when
    // closed. The backend calls it before SDL itself quits.
    void Close();

    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override;
    bool IsMuted() const override { return muted_; }
    void SetPaused(bool paused) override;

private:
    // Brings the music back when neither muted nor paused.
    void ResumeMusicIfDue() const;

    bool open_ = false;
    bool muted_ = false;
    bool paused_ = false;
    std::array<Mix_Chunk*, kSoundCount> chunks_{};
    Mix_Music* music_ = nullptr;
};

}  // namespace platform
