// The headless backend's sound output: plays nothing and records every
// sound started, with the frame it was started in, so that a test can read
// which sounds each frame made. Also records mute and pause.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/sound_output.h"

namespace platform {

class HeadlessSound : public SoundOutput {
public:
    // One sound started: the present count when it was (the index of the
    // frame being made) and which.
    struct Played {
        uint64_t frame;
        Sound sound;
    };
    // frame tells the index of the frame being made.
    explicit HeadlessSound(std::function<uint64_t()> frame);

    // Every sound started so far, in order.
    const std::vector<Played>& PlayedSounds() const { return played_; }
    // The sounds started while frame `frame` was made, in order.
    std::vector<Sound> SoundsOfFrame(uint64_t frame) const;
    // The folder Open was given; empty before.
    const std::string& OpenedFolder() const { return folder_; }
    // Whether the music was started (by Open).
    bool MusicPlaying() const { return musicPlaying_; }
    bool IsPaused() const { return paused_; }

    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override { muted_ = muted; }
    bool IsMuted() const override { return muted_; }
    void SetPaused(bool paused) override { paused_ = paused; }

private:
    std::function<uint64_t()> frame_;
    std::vector<Played> played_;
    std::string folder_;
    bool musicPlaying_ = false;
    bool muted_ = false;
    bool paused_ = false;
};

}  // namespace platform
