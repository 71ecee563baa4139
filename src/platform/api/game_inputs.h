// The one place where the game's own inputs cross our Win32 subset: the
// messages its loop takes, the key states it reads and the two clocks, as
// the game is given them, after the pause's hold and everything else the
// platform does of its own. A replay records them here or answers them
// here, so nothing the platform does beneath (a pause from any source, a
// hidden page, the focus, the mute, the sound, full screen or a window, the
// pacing, the display's rate) is in a recording or can change what a game
// played back is told. Installing a backend takes the inputs out again.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/api/win32.h"

namespace platform {

class GameInputs {
public:
    virtual ~GameInputs() = default;

    // True when the answers come from here (a replay played back) and the
    // backend is not asked; false when the live answers pass through here.
    virtual bool Answers() const = 0;
    // The message loop's own PeekMessageA: found says whether the queue
    // gave a message (in *msg). Returns whether the game gets one (in *msg:
    // one made here is for window) or none, and so runs a frame.
    virtual bool LoopMessage(bool found, MSG* msg, HWND window) = 0;
    // GetAsyncKeyState(virtualKey): the answer the game gets (live: the
    // backend's, 0 when Answers()).
    virtual SHORT KeyState(int virtualKey, SHORT live) = 0;
    // QueryPerformanceCounter: the reading the game gets, in nanoseconds.
    virtual int64_t Counter(int64_t live) = 0;
    // timeGetTime: the reading the game gets.
    virtual DWORD Milliseconds(DWORD live) = 0;
    // The main window was destroyed (the game's WM_DESTROY has run).
    virtual void WindowDestroyed() {}
};

// Installs inputs (null: none) for the backend installed now.
void InstallGameInputs(std::shared_ptr<GameInputs> inputs);
// The inputs installed, or null.
GameInputs* InstalledGameInputs();

}  // namespace platform
