// The browser backend's sound output: Web Audio through the sound's
// library (web_audio.js). The files come from the page's file system,
// each decoded once into an AudioBuffer; audio begins at the page's first
// key, touch or click, as browsers require. A page without Web Audio, or a
// file that does not decode, plays silently with one console line saying why.
#pragma once

#include <string>

#include "platform/api/sound_output.h"

namespace platform {

class WebSound : public SoundOutput {
public:
    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override;
    bool IsMuted() const override { return muted_; }
    void SetPaused(bool paused) override;

    // Holds every sound and the music where they are while the page holds
    // the game (held), whether paused or not; they go on once neither holds.
    void SetHeld(bool held);

private:
    // Tells the page whether the sound stands (paused or held).
    void Stand() const;

    bool muted_ = false;
    bool paused_ = false;
    bool held_ = false;
};

}  // namespace platform
