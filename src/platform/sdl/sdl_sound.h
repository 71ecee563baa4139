// The desktop's sound: SDL2_mixer on whatever device SDL finds (a
// PulseAudio or PipeWire server, ALSA). Effects are loaded whole, the music
// is streamed and looped; the mixer's buffer of 1024 sample frames keeps a
// sound within about 25 ms of its frame. One channel is kept for the
// player's shot, so that a burst of explosions never cuts it off. Mute
// stops every effect and holds the music where it is. Without a device at
// the start the game plays silently, after one line on stderr. The rules
// of what starts (mute, repeats) are the common front's, in sound.cpp.
//
// When the device goes (SDL_AUDIODEVICEREMOVED: a headset unplugged, the
// sound server stopped), a thread of the sound's own opens SDL's audio and
// the mixer again on the new default device, off the game's frames (SDL
// looks for a driver and the server answers in its own time), the music
// going on where it stopped, mute and pause as they are by then; with no
// device left, one line on stderr, and another look every few seconds until
// one comes back.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/api/sound_output.h"

namespace platform {

class SdlSound : public SoundOutput {
public:
    SdlSound() = default;
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Stops every sound and the reopening thread, frees the sounds and
    // closes the device; harmless when closed. The backend calls it before
    // SDL itself quits.
    void Close();

    // The device the mixer plays on is gone (the backend's SDL_AUDIODEVICEREMOVED):
    // the sound opens again, off the calling thread.
    void DeviceLost();

    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override;
    bool IsMuted() const override;
    void SetPaused(bool paused) override;

    // How often the sound was opened again after a lost device.
    int TEST_Reopens() const;

private:
    // Opens SDL's audio and the mixer and loads every sound; false when no
    // device opens (with SDL's or the mixer's reason in *why). Files that do
    // not load are named on stderr when report.
    bool OpenMixer(bool report, std::string* why);
    // Frees the sounds and closes the mixer and SDL's audio.
    void CloseMixer();
    // Starts the music at `seconds` into its loop, then holds what mute and pause hold.
    void StartMusic(double seconds);
    // Brings the music back when neither muted nor paused.
    void ResumeMusicIfDue() const;
    // The reopening thread: waits for a lost device, then opens again.
    void Reopen();

    std::string folder_;
    // Held by the game's calls and by the reopening thread while it closes
    // the mixer or brings a new one in; never while a device is looked for.
    mutable std::mutex lock_;
    bool open_ = false;  // the mixer plays (the game's calls touch it only then)
    bool muted_ = false;
    bool paused_ = false;
    int reopens_ = 0;
    std::array<Mix_Chunk*, kSoundCount> chunks_{};
    Mix_Music* music_ = nullptr;

    std::mutex signalLock_;
    std::condition_variable signal_;
    bool lost_ = false;
    bool stopping_ = false;
    std::thread reopener_;
};

}  // namespace platform
