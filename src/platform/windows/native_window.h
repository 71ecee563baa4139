// The narrow interface between the Windows backend and the system, in plain
// C++ types. Our Win32 subset (platform/api/win32.h) declares HWND, MSG,
// DWORD, PeekMessageA and more, as <windows.h> does, with other types, so no
// file can see both: the files that include <windows.h> (native_*.cpp) never
// include our subset, the backend's files (windows_*.cpp) never include
// <windows.h>, and between them lie only the native_*.h headers.
//
// NativeWindow is the one real window: its own window class and window
// procedure (user32), which turn the messages the backend cares about into
// WindowEvents; full screen as a borderless window covering its monitor (no
// change of display mode) or a resizable window; the cursor hidden over it.
// While the player drags or sizes the window, or has its menu open, the
// system's own loop holds the thread: the window's messages are taken on a
// fiber of their own, so that a timer can hand the thread back to the game
// for its frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One thing the window procedure saw, in the order it came, in plain types;
// the backend makes the platform's NativeEvents of them.
struct WindowEvent {
    enum class Kind {
        Key,    // a key went down (WM_KEYDOWN, WM_SYSKEYDOWN) or up
        Close,  // the window is asked to close (WM_CLOSE: the close button, Alt+F4)
        Away,   // the program lost the focus (WM_ACTIVATEAPP) or the window was minimised
        Back,   // the program has the focus again (WM_ACTIVATEAPP)
        LetGo,  // a loop of the system's took the keyboard and mouse: all they held is let go
    };
    Kind kind = Kind::Key;
    int virtualKey = 0;   // Key: the Win32 virtual key
    bool down = false;    // Key: went down (or auto-repeated)
    bool repeat = false;  // Key: an auto-repeat (bit 30 of the message's lParam)
    bool alt = false;     // Key: Alt was held (bit 29)
};

class NativeWindow {
public:
    // Opens the window, titled with Windows-1252 text, full screen over the
    // primary monitor, shown or not; a later windowed mode is a window whose
    // inside is width x height at the monitor's scale. Null, and the
    // system's reason in why, when it cannot.
    static std::unique_ptr<NativeWindow> Open(const char* title, int width, int height, bool visible, std::string* why);
    // Destroys the window.
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // Dispatches the messages waiting on the thread's queue and appends what
    // the window saw since the last call (some messages come outside any
    // pump: a resize, a message box's own loop).
    // While the system's loop for a drag, a resize or the menu of the window runs,
    // this returns at each tick of a timer, the loop held where it was, so
    // that the game draws its frames; the next call lets the loop go on.
    void Pump(std::vector<WindowEvent>* events);
    // Sleeps until a message arrives on the thread's queue, or timeoutMs pass.
    static void WaitForMessages(int timeoutMs);

    // Full screen (a borderless window covering the monitor it is on) or a
    // resizable window, back where it was last.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }
    // Shows or hides the mouse cursor over the window.
    void SetCursorVisible(bool visible);
    // The inside of the window, in pixels; 0 x 0 while minimised.
    void ClientSize(int* width, int* height) const;
    // Counts the times the window's inside was exposed (WM_PAINT): a change
    // means that what was shown there must be shown again.
    uint64_t Exposures() const { return exposures_; }
    // The refresh interval of the monitor the window is on, in nanoseconds;
    // 60 Hz's when unknown. Read again when the display settings change
    // (WM_DISPLAYCHANGE) and when the window moves (to another monitor).
    int64_t RefreshIntervalNs() const { return refreshIntervalNs_; }
    // Counts the times RefreshIntervalNs changed.
    uint64_t RefreshChanges() const { return refreshChanges_; }
    // The window's handle (an HWND), for the other native files.
    void* Handle() const { return window_; }
    // Whether what the window shows is drawn by a presentation (which then
    // paints every pixel) rather than the class's black background.
    void SetPresenting(bool presenting) { presenting_ = presenting; }

    // The window procedure's part for this window (handle: its HWND): sets
    // handled and returns the result where it takes the message, else the
    // system's default handling follows. Not for the backend.
    intptr_t Receive(void* handle, unsigned message, uintptr_t wParam, intptr_t lParam, bool* handled);
    // The message fiber's life: dispatches the waiting messages, then hands
    // the thread back to the game, for ever. Not for the backend.
    [[noreturn]] void RunMessageFiber();

    // For tests: every monitor's rate taken as hz, in place of what the
    // system says; 0 for the system's again.
    static void TEST_SetRefreshHz(int hz);

private:
    NativeWindow() = default;
    void CoverMonitor();
    // Dispatches the messages waiting on the thread's queue.
    static void DispatchWaiting();
    // Reads the refresh interval of the monitor the window is on now.
    void ReadRefreshInterval();

    void* window_ = nullptr;  // HWND
    int windowedWidth_ = 0;   // the inside of the windowed mode at 96 dots per inch
    int windowedHeight_ = 0;
    bool fullScreen_ = true;
    // The windowed mode's place on the desktop, kept while full screen; none yet at first.
    struct Place {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool maximised = false;
    };
    bool placed_ = false;
    Place place_;
    bool cursorVisible_ = true;
    bool presenting_ = false;
    uint64_t exposures_ = 0;
    int64_t refreshIntervalNs_ = 0;
    uint64_t refreshChanges_ = 0;
    std::vector<WindowEvent> events_;
    // The game's fiber (the thread's own, made a fiber by the first pump)
    // and the one the window's messages are taken on.
    void* gameFiber_ = nullptr;
    void* messageFiber_ = nullptr;
    bool madeThreadAFiber_ = false;
    bool onMessageFiber_ = false;
    bool inSystemLoop_ = false;  // between WM_ENTERSIZEMOVE or WM_ENTERMENULOOP and its exit
};

}  // namespace platform
