#include "platform/sdl/sdl_sound.h"
#include "platform/api/warning.h"

#include <SDL.h>

#include <cstdio>

namespace platform {
namespace {

constexpr int kRate = 44100;
// At most 1024 frames: a sound starts within about 25 ms of its frame.
constexpr int kBufferFrames = 1024;
constexpr int kChannels = 16;
// Channel 0 is the player shot's alone; the others form this group.
constexpr int kShotChannel = 0;
constexpr int kEffectGroup = 1;

void ReportFile(const std::string& path) {
    platform::Warn("Sound file missing or unreadable: %s (%s); playing without it", path.c_str(), Mix_GetError());
}

}  // namespace

SdlSound::~SdlSound() { Close(); }

void SdlSound::Open(const std::string& folder) {
    if (open_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform::Warn("no sound: %s; playing silently", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        platform::Warn("no sound: %s; playing silently", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(1);
    Mix_GroupChannels(1, kChannels - 1, kEffectGroup);

    for (int n = 0; n < kSoundCount; ++n) {
        const std::string path = folder + SoundFileName(static_cast<Sound>(n));
        chunks_[static_cast<size_t>(n)] = Mix_LoadWAV(path.c_str());
        if (chunks_[static_cast<size_t>(n)] == nullptr) ReportFile(path);
    }
    const std::string musicPath = folder + kMusicFileName;
    music_ = Mix_LoadMUS(musicPath.c_str());
    if (music_ == nullptr) {
        ReportFile(musicPath);
    } else if (Mix_PlayMusic(music_, -1) == 0) {
        // Held at once should the game have been muted or paused before.
        if (muted_ || paused_) Mix_PauseMusic();
    }
}

void SdlSound::Close() {
    if (!open_) return;
    open_ = false;
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    if (music_ != nullptr) Mix_FreeMusic(music_);
    music_ = nullptr;
    for (Mix_Chunk*& chunk : chunks_) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSound::Play(Sound sound) {
    const auto n = static_cast<size_t>(sound);
    if (!open_ || muted_ || n >= chunks_.size() || chunks_[n] == nullptr) return;
    if (sound == Sound::PlayerShot) {
        Mix_PlayChannel(kShotChannel, chunks_[n], 0);
        return;
    }
    // With every channel busy, the oldest effect gives way.
    if (Mix_PlayChannel(-1, chunks_[n], 0) < 0) {
        const int oldest = Mix_GroupOldest(kEffectGroup);
        if (oldest >= 0) Mix_PlayChannel(oldest, chunks_[n], 0);
    }
}

void SdlSound::SetMuted(bool muted) {
    muted_ = muted;
    if (!open_) return;
    if (muted) {
        Mix_HaltChannel(-1);
        Mix_PauseMusic();
    } else {
        ResumeMusicIfDue();
    }
}

void SdlSound::SetPaused(bool paused) {
    paused_ = paused;
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        ResumeMusicIfDue();
    }
}

void SdlSound::ResumeMusicIfDue() const {
    if (!muted_ && !paused_) Mix_ResumeMusic();
}

}  // namespace platform
