// The native side of the Win32 / Direct3D 9 subset. A Backend opens the one
// window, turns native input into events, keeps the key state, shows frames
// through a Presenter, shows message boxes and supplies the clocks. Each
// process entry installs its own (src/app/: main.cpp the SDL2 backend,
// windows_main.cpp the Windows one, web_main.cpp the browser's); tests,
// benchmarks and tools install the headless one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api/system_clock.h"
#include "platform/api/win32.h"

namespace platform {

class SoundOutput;

// One native event, turned into a window message by PeekMessageA (or, for
// Away, taken by the pause). Backends make them through the three makers
// below, so every backend speaks the same vocabulary.
struct NativeEvent {
    enum class Type {
        KeyDown,  // a key went down (or auto-repeated): WM_KEYDOWN with virtualKey
        Close,    // the window manager asks the window to close: WM_CLOSE
        Away,     // the player is away (focus lost, minimised, page hidden): play pauses
    };
    Type type = Type::KeyDown;
    int virtualKey = 0;
    bool repeat = false;  // an auto-repeated key-down

    // A key-down (repeat: auto-repeated) of a Win32 virtual key.
    static NativeEvent KeyDown(int virtualKey, bool repeat = false) { return {Type::KeyDown, virtualKey, repeat}; }
    // The window manager asks the window to close.
    static NativeEvent CloseRequest() { return {Type::Close, 0, false}; }
    // The window lost the focus or was minimised (the page was hidden).
    static NativeEvent PlayerAway() { return {Type::Away, 0, false}; }
};

// What the system is asked to keep up for the game (the rule that decides
// it, the same on every system, is in power.h).
struct PowerRequest {
    bool screenOn = false;   // the display (and so the system) kept awake
    bool fineTimer = false;  // the system's timer at its finest resolution, for the pacer's sleeps
    bool operator==(const PowerRequest&) const = default;
};

// Shows the frames of one device. Owned by the device; destroyed with it.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows one frame of width x height A8R8G8B8 pixels whose rows lie
    // pitchPixels apart; the pixels are borrowed for the call only. Paces the
    // caller where the backend does; a no-op once the window is gone.
    virtual void Present(const uint32_t* pixels, int width, int height, int pitchPixels) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Opens the one native window; false when it cannot (no display, already open).
    virtual bool OpenWindow(const char* title, int width, int height, bool visible) = 0;
    // Closes the native window (and whatever presents into it); harmless when closed.
    virtual void CloseWindow() = 0;
    // True between a successful OpenWindow and CloseWindow.
    virtual bool IsWindowOpen() const = 0;
    // Appends the native events gathered since the last call to events.
    virtual void PumpEvents(std::vector<NativeEvent>* events) = 0;
    // While play is paused: sleeps until native events arrive (or a while
    // passes), then appends them as PumpEvents does. A backend that cannot
    // wait only pumps, which makes the paused message loop spin.
    virtual void WaitEvents(std::vector<NativeEvent>* events) { PumpEvents(events); }
    // Play paused (true) or resumed: let go of every key and button held,
    // and show or take down the pause sign over the picture.
    virtual void SetPaused(bool /*paused*/) {}
    // Shows (true) or takes down the sign that the pictures are a replay's
    // (replay_sign.h), over every picture from the next on. Nothing by default.
    virtual void SetReplaySign(bool /*shown*/) {}
    // GetAsyncKeyState for a virtual key: 0x8000 when held, bit 0 when pressed
    // since the previous query of that key; the query clears that bit.
    virtual SHORT QueryKeyState(int virtualKey) = 0;
    // A short rumble on every gamepad that can (on a phone, a vibration): a
    // hit felt as well as heard. Nothing where there are no pads.
    virtual void Rumble() {}
    // Keeps the screen on and the timer fine, or lets them go, as asked
    // (power.h says when); called on each change only. Nothing by default.
    virtual void SetPowerRequest(const PowerRequest& /*request*/) {}
    // Shows (true) or hides the mouse cursor over the window, now or once it opens.
    virtual void SetCursorVisible(bool visible) = 0;
    // Makes the presenter for a device on the open window (full screen unless
    // windowed); null when it cannot. The caller owns the result.
    virtual std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) = 0;
    // Shows a message box where possible; MessageBoxA has already written the
    // text to stderr, so this must never block without a display.
    virtual void ShowMessageBox(const char* caption, const char* text) = 0;
    // The raw clock under QueryPerformanceCounter, in nanoseconds (which
    // stands still while play is paused, see pause.h); the real monotonic
    // clock in whole milliseconds (CoarseCounterNanoseconds) by default.
    virtual int64_t CounterNanoseconds();
    // timeGetTime: milliseconds since boot by default.
    virtual DWORD Milliseconds();
    // What plays the game's sounds; null (silence) by default. Owned by the backend.
    virtual SoundOutput* Sounds() { return nullptr; }
    // False where nothing the game draws is ever seen (a replay checked):
    // the device then skips clearing and drawing, and screenshots.
    virtual bool Paints() const { return true; }
};

// Installs the backend for the process (replacing the previous one) and starts
// a fresh window session: window classes, queued messages, a pending quit
// and the game's inputs (game_inputs.h) are forgotten. Windows and devices made earlier keep their own backend.
void InstallBackend(std::shared_ptr<Backend> backend);
// The installed backend, or null.
std::shared_ptr<Backend> InstalledBackend();

}  // namespace platform
