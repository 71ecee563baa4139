// The desktop's sound: SDL2_mixer on whatever device SDL finds (a
// PulseAudio or PipeWire server, ALSA). Effects are loaded whole, the music
// is streamed and looped; the mixer's buffer of 1024 sample frames keeps a
// sound within about 25 ms of its frame. One channel is kept for the
// player's shot, so that a burst of explosions never cuts it off. Mute
// stops every effect and holds the music where it is. The rules of what
// starts (mute, repeats) are the common front's, in sound.cpp.
//
// The device is kept by the rule every desktop output shares
// (SoundDeviceKeeper): with none at the start, or once it is lost (the
// backend's SDL_AUDIODEVICEREMOVED: a headset unplugged, the sound server
// stopped), SDL's audio and the mixer are opened again, off the game's
// frames, on the default device, the music going on where it stopped.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <mutex>
#include <string>

#include "platform/api/sound_device_keeper.h"
#include "platform/api/sound_output.h"

namespace platform {

class SdlSound : public SoundOutput, private SoundDeviceKeeper::Device {
public:
    SdlSound();
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Stops every sound and the keeper's thread, frees the sounds and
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

    // How often a device was opened off the game's thread (after none at
    // the start or a loss).
    int TEST_Reopens() const;

private:
    // SoundDeviceKeeper::Device: SDL's audio and the mixer on the default
    // device, every sound loaded, the music from musicAt_.
    bool OpenDevice(std::string* why) override;
    void CloseDevice() override;
    void ThreadEnds() override;

    // Opens SDL's audio and the mixer and loads every sound; false when no
    // device opens (with SDL's or the mixer's reason in *why). Files that do
    // not load are named on stderr the first time only.
    bool OpenMixer(std::string* why);
    // Frees the sounds and closes the mixer and SDL's audio.
    void CloseMixer();
    // Starts the music at `seconds` into its loop, then holds what mute and pause hold.
    void StartMusic(double seconds);
    // Brings the music back when neither muted nor paused.
    void ResumeMusicIfDue() const;

    std::string folder_;
    bool reported_ = false;  // the files that do not load were named
    double musicAt_ = 0.0;   // where the music stood when its device went
    // Held by the game's calls and by the keeper's thread while it closes
    // the mixer or brings a new one in; never while a device is looked for.
    mutable std::mutex lock_;
    bool open_ = false;  // the mixer plays (the game's calls touch it only then)
    bool muted_ = false;
    bool paused_ = false;
    std::array<Mix_Chunk*, kSoundCount> chunks_{};
    Mix_Music* music_ = nullptr;

    SoundDeviceKeeper keeper_;
};

}  // namespace platform
