// The Windows program's sound: XAudio2 on the default audio device. The
// effects (16-bit PCM WAV) are loaded whole, each played on the next free
// one of a few voices of its own, the oldest giving way when all are busy,
// so a burst of explosions never cuts off the player's shot. The music is
// one voice looping MS-ADPCM data (XAudio2 decodes no Vorbis), in whole
// blocks, so the loop has no seam. A pause stops the engine, which holds
// every voice where it is; mute stops the voices. Without XAudio2 or an
// audio device the game plays silently, after one line on stderr; a file
// that does not load is named once and stays silent.
//
// Needs xaudio2_9.dll (Windows 10 on) or xaudio2_8.dll (Windows 8), loaded
// when the sound opens, so that a system without either still runs the game.
// This header stays plain C++: the backend that includes it sees our Win32
// subset, whose HWND, DWORD and the like collide with <windows.h>; only
// windows_sound.cpp sees the system's headers.
#pragma once

#include <memory>
#include <string>

#include "platform/api/sound_output.h"

namespace platform {

class WindowsSound : public SoundOutput {
public:
    WindowsSound();
    ~WindowsSound() override;
    WindowsSound(const WindowsSound&) = delete;
    WindowsSound& operator=(const WindowsSound&) = delete;

    // Stops every sound and lets go of XAudio2 and the device; harmless when closed.
    void Close();

    // SoundOutput.
    void Open(const std::string& folder) override;
    void Play(Sound sound) override;
    void SetMuted(bool muted) override;
    bool IsMuted() const override { return muted_; }
    void SetPaused(bool paused) override;

private:
    struct Engine;  // XAudio2's objects, in windows_sound.cpp
    std::unique_ptr<Engine> engine_;
    bool opened_ = false;  // Open was called: it says why once, and only once
    bool muted_ = false;
    bool paused_ = false;
};

}  // namespace platform
