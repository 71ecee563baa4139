#include "platform/browser/web_sound.h"

// The page side, in web_audio.js (the rumble in web_backend.js, beside the
// pads); each function's contract is written there.
extern "C" {
void WebSoundLoad(int index, const char* path);
void WebSoundStart(int musicIndex);
void WebSoundPlay(int index);
void WebSoundSetMuted(int muted);
void WebSoundSetPaused(int paused);
}

namespace platform {

void WebSound::Open(const std::string& folder) {
    for (int i = 0; i < kSoundCount; ++i) WebSoundLoad(i, (folder + SoundFileName(static_cast<Sound>(i))).c_str());
    // The music takes the index after the effects.
    WebSoundLoad(kSoundCount, (folder + kMusicFileName).c_str());
    WebSoundStart(kSoundCount);
}

void WebSound::Play(Sound sound) { WebSoundPlay(static_cast<int>(sound)); }

void WebSound::SetMuted(bool muted) {
    muted_ = muted;
    WebSoundSetMuted(muted ? 1 : 0);
}

void WebSound::SetPaused(bool paused) {
    paused_ = paused;
    Stand();
}

void WebSound::SetHeld(bool held) {
    held_ = held;
    Stand();
}

void WebSound::Stand() const { WebSoundSetPaused(paused_ || held_ ? 1 : 0); }

}  // namespace platform
