#include "platform/headless/headless_sound.h"

#include <utility>

namespace platform {

HeadlessSound::HeadlessSound(std::function<uint64_t()> frame) : frame_(std::move(frame)) {}

std::vector<Sound> HeadlessSound::SoundsOfFrame(uint64_t frame) const {
    std::vector<Sound> sounds;
    for (const Played& played : played_) {
        if (played.frame == frame) sounds.push_back(played.sound);
    }
    return sounds;
}

void HeadlessSound::Open(const std::string& folder) {
    folder_ = folder;
    musicPlaying_ = true;
}

void HeadlessSound::Play(Sound sound) {
    // Only what would be heard: the front leaves muted sounds and repeats
    // out already, so a record of either shows a fault there.
    played_.push_back({frame_(), sound});
}

}  // namespace platform
