// The Windows program's sound: XAudio2 on the default audio device. The
// effects (16-bit PCM WAV) are loaded whole, each played on the next free
// one of a few voices of its own, the oldest giving way when all are busy,
// so a burst of explosions never cuts off the player's shot. The music is
// one voice looping MS-ADPCM data (XAudio2 decodes no Vorbis), in whole
// blocks, so the loop has no seam. A pause stops the engine, which holds
// every voice where it is; mute stops the effects and holds the music.
// Without XAudio2 or an audio device at the start the game plays silently,
// after one line on stderr; a file that does not load is named once and
// stays silent.
//
// When the device goes (a headset unplugged: XAudio2's critical error), a
// thread of the sound's own opens XAudio2 again on the new default device,
// off the game's frames (making the engine and its voices takes longer than
// a frame), the music going on where it stopped, mute and pause as they are
// by then; with no device left, one line on stderr, and another look every
// few seconds until one comes back.
//
// Needs xaudio2_9.dll (Windows 10 on) or xaudio2_8.dll (Windows 8), loaded
// when the sound opens, so that a system without either still runs the game.
// This header stays plain C++: the backend that includes it sees our Win32
// subset, whose HWND, DWORD and the like collide with <windows.h>; only
// native_sound.cpp sees the system's headers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/sound_output.h"

namespace platform {

class NativeSound : public SoundOutput {
public:
    NativeSound();
    ~NativeSound() override;
    NativeSound(const NativeSound&) = delete;
    NativeSound& operator=(const NativeSound&) = delete;

    // Stops every sound and the reopening thread, and lets go of XAudio2 and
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
    // How often the sound was opened again after a lost device.
    int TEST_Reopens() const;

private:
    struct Files;   // the sounds as loaded, kept across devices
    struct Engine;  // XAudio2's objects on one device
    friend struct Engine;

    // Called by the engine's callback: wakes the reopening thread.
    void DeviceLost();
    // The reopening thread: waits for a lost device, then opens again.
    void Reopen();

    std::unique_ptr<Files> files_;
    bool comStarted_ = false;
    bool opened_ = false;  // Open was called: it says why once, and only once

    // Held by the game's calls and by the reopening thread while it takes
    // the engine out or puts the new one in; never while an engine is made.
    mutable std::mutex lock_;
    std::unique_ptr<Engine> engine_;
    bool muted_ = false;
    bool paused_ = false;
    int reopens_ = 0;

    // The reopening thread's signals (never held while XAudio2 is called:
    // its callback takes it on XAudio2's own thread).
    std::mutex signalLock_;
    std::condition_variable signal_;
    bool lost_ = false;
    bool stopping_ = false;
    std::thread reopener_;
};

}  // namespace platform
