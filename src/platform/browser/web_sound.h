// The browser backend's sound output: Web Audio through the backend's
// library (web_backend.js). The files come from the page's file system,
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

private:
    bool muted_ = false;
};

}  // namespace platform
