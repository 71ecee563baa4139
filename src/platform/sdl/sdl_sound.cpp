#include "platform/sdl/sdl_sound.h"

#include <SDL.h>

#include "platform/api/warning.h"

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

SdlSound::SdlSound() : keeper_(*this) {}

SdlSound::~SdlSound() { Close(); }

void SdlSound::Open(const std::string& folder) {
    if (keeper_.Started()) return;
    folder_ = folder;
    keeper_.Start();
}

bool SdlSound::OpenDevice(std::string* why) {
    if (!OpenMixer(why)) return false;
    const std::lock_guard<std::mutex> hold(lock_);
    StartMusic(musicAt_);
    open_ = true;
    return true;
}

void SdlSound::CloseDevice() {
    // The music stopped where the device went.
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return;
        open_ = false;
        if (music_ != nullptr) musicAt_ = Mix_GetMusicPosition(music_);
    }
    CloseMixer();
}

void SdlSound::ThreadEnds() {
    // SDL keeps an error buffer for every thread that meets an error and
    // frees it only for its own threads: the keeper's gives it back itself.
    SDL_TLSCleanup();
}

bool SdlSound::OpenMixer(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        *why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(1);
    Mix_GroupChannels(1, kChannels - 1, kEffectGroup);
    // Loaded for each device: the mixer converts the effects to its format.
    for (int n = 0; n < kSoundCount; ++n) {
        const std::string path = folder_ + SoundFileName(static_cast<Sound>(n));
        chunks_[static_cast<size_t>(n)] = Mix_LoadWAV(path.c_str());
        if (chunks_[static_cast<size_t>(n)] == nullptr && !reported_) ReportFile(path);
    }
    const std::string musicPath = folder_ + kMusicFileName;
    music_ = Mix_LoadMUS(musicPath.c_str());
    if (music_ == nullptr && !reported_) ReportFile(musicPath);
    reported_ = true;
    return true;
}

void SdlSound::CloseMixer() {
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    if (music_ != nullptr) Mix_FreeMusic(music_);
    music_ = nullptr;
    for (Mix_Chunk*& chunk : chunks_) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSound::StartMusic(double seconds) {
    if (music_ == nullptr || Mix_PlayMusic(music_, -1) != 0) return;
    if (seconds > 0.0) Mix_SetMusicPosition(seconds);
    // Held at once should the game be muted or paused.
    if (muted_ || paused_) Mix_PauseMusic();
    if (paused_) Mix_Pause(-1);
}

void SdlSound::Close() {
    keeper_.Stop();
    const std::lock_guard<std::mutex> hold(lock_);
    if (!open_) return;
    open_ = false;
    CloseMixer();
    Mix_Quit();
}

void SdlSound::DeviceLost() { keeper_.DeviceLost(); }

void SdlSound::Play(Sound sound) {
    const auto n = static_cast<size_t>(sound);
    const std::lock_guard<std::mutex> hold(lock_);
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
    const std::lock_guard<std::mutex> hold(lock_);
    muted_ = muted;
    if (!open_) return;
    if (muted) {
        Mix_HaltChannel(-1);
        Mix_PauseMusic();
    } else {
        ResumeMusicIfDue();
    }
}

bool SdlSound::IsMuted() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return muted_;
}

void SdlSound::SetPaused(bool paused) {
    const std::lock_guard<std::mutex> hold(lock_);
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

int SdlSound::TEST_Reopens() const { return keeper_.TEST_Reopens(); }

}  // namespace platform
