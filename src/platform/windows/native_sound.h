// The Windows program's sound: XAudio2 on the default audio device. The
// effects (16-bit PCM WAV) are loaded whole, each played on the next free
// one of a few voices of its own, the oldest giving way when all are busy,
// so a burst of explosions never cuts off the player's shot. The music is
// one voice looping MS-ADPCM data (XAudio2 decodes no Vorbis), in whole
// blocks, so the loop has no seam. A pause stops the engine, which holds
// every voice where it is; mute stops the effects and holds the music.
// Without XAudio2 the game plays silently, after one line on stderr; a file
// that does not load is named once and stays silent.
//
// The device is kept by the rule every desktop output shares
// (SoundDeviceKeeper): with none at the start, once it is lost (a headset
// unplugged: XAudio2's critical error), or when the system's default
// output changes (headphones plugged in beside the speakers: the device
// list's OnDefaultDeviceChanged), XAudio2 is opened again on the default
// device, off the game's frames, the music going on where it stood. One
// function makes an engine, at the start or on the keeper's thread.
//
// Needs xaudio2_9.dll (Windows 10 on) or xaudio2_8.dll (Windows 8), loaded
// when the sound opens, so that a system without either still runs the game.
// This header stays plain C++: the backend that includes it sees our Win32
// subset, whose HWND, DWORD and the like collide with <windows.h>; only
// native_sound.cpp sees the system's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/api/sound_device_keeper.h"
#include "platform/api/sound_output.h"

namespace platform {

class NativeSound : public SoundOutput, private SoundDeviceKeeper::Device {
public:
    NativeSound();
    ~NativeSound() override;
    NativeSound(const NativeSound&) = delete;
    NativeSound& operator=(const NativeSound&) = delete;

    // Stops every sound and the keeper's thread, and lets go of XAudio2 and
    // the device; harmless when closed. Called on the thread that opened it.
    void Close();

    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override;
    bool IsMuted() const override;
    void SetPaused(bool paused) override;

    // XAudio2 reports the device gone, as its engine callback does (any thread).
    void TEST_RaiseCriticalError();
    // The system's device list reports a new default device for flow
    // (0 output, 1 input) in role (0 console, 1 multimedia, 2
    // communications), as its notification does (any thread); nothing
    // before Open.
    void TEST_RaiseDefaultDeviceChanged(int flow, int role);
    // Whether each voice of sound's effect has something to play; empty
    // while no device plays.
    std::vector<bool> TEST_EffectVoicesBusy(Sound sound) const;
    // Which start (1 the first effect started on this device) each voice of
    // sound's effect plays once it has begun it, 0 for none; empty while no
    // device plays.
    std::vector<uint64_t> TEST_EffectVoiceStarts(Sound sound) const;
    // The music's place in its loop, in samples; false while no device plays.
    bool TEST_MusicAt(uint64_t* at) const;
    // Makes the system have no audio output (none), as with none plugged
    // in, or brings its own back.
    static void TEST_SetNoDevice(bool none);
    // How often a device was opened off the game's thread (after none at
    // the start, a loss or a new default device).
    int TEST_Reopens() const;

private:
    struct Files;        // the sounds as loaded, kept across devices
    struct Engine;       // XAudio2's objects on one device
    struct DeviceWatch;  // the system's word of a new default device
    friend struct Engine;
    friend struct DeviceWatch;

    // SoundDeviceKeeper::Device: an engine on the default device with every
    // loaded sound's voices, the music from musicAt_.
    bool OpenDevice(std::string* why) override;
    void CloseDevice() override;
    void ThreadBegins() override;
    void ThreadEnds() override;

    std::string folder_;
    std::unique_ptr<Files> files_;
    void* library_ = nullptr;  // the XAudio2 DLL (an HMODULE)
    std::unique_ptr<DeviceWatch> watch_;
    bool comStarted_ = false;
    bool opened_ = false;     // Open was called: it says why once, and only once
    bool reported_ = false;   // the effects XAudio2 refused were named
    bool keeperCom_ = false;  // the keeper's thread joined COM
    uint64_t musicAt_ = 0;    // where the music stood when its device went

    // Held by the game's calls and by the keeper's thread while it takes
    // the engine out or puts the new one in; never while an engine is made
    // (XAudio2's callback may wait for it on XAudio2's own thread).
    mutable std::mutex lock_;
    std::unique_ptr<Engine> engine_;
    bool muted_ = false;
    bool paused_ = false;

    SoundDeviceKeeper keeper_;
};

}  // namespace platform
