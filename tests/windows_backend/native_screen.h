// The tests' own side of the system: messages posted to the backend's
// window, its mode, and the colours the screen shows. These files see
// <windows.h>, so the tests (which see our Win32 subset) call them through
// plain C++ types only, as the backend itself does.
#pragma once

#include <cstdint>
#include <vector>

namespace testwin {

// Posts a message to the backend's window, as the system would send it;
// false when there is no such window.
bool PostToGameWindow(unsigned message, uintptr_t wParam, intptr_t lParam);
// Whether the backend's window has the windowed mode's frame and title bar.
bool GameWindowHasFrame();
// The backend's window's inside on the screen: its top-left corner and size.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ScreenRect GameWindowInside();
// The colour the screen shows at (x, y), as 0xRRGGBB.
uint32_t ScreenPixel(int x, int y);
// Moves the mouse to (x, y) on the screen, as the player would.
void MoveMouse(int x, int y);
// Whether the system shows a cursor now.
bool CursorShown();
// Whether d3d9.dll can be loaded here at all.
bool Direct3DLoadable();
// The system's execution state for this thread (SetThreadExecutionState's
// flags: 0x80000000 continuous, 2 the display required, 1 the system),
// read by setting it and putting it back.
unsigned long ExecutionState();
// Gives the backend's (windowed) window an inside of width x height, where
// it is; false when it cannot.
bool SizeGameWindowInside(int width, int height);
// Moves the backend's window by dx, dy pixels; false when it cannot.
bool MoveGameWindow(int dx, int dy);

// The system's two loops that hold the game's thread: a drag of the window
// (WM_ENTERSIZEMOVE, ..., WM_EXITSIZEMOVE) and its menu (WM_ENTERMENULOOP,
// ..., WM_EXITMENULOOP).
enum class SystemLoop { Drag, Menu };
// A loop of the system's kind, as Windows runs one while the player drags
// the window or has its menu open (its enter message, then GetMessage and
// DispatchMessage, the keys' and the mouse's messages its own, until
// Escape, Return or the mouse button's release, then its exit message),
// started by the next dispatch of the thread's messages: posted now, it
// runs inside the backend's next pump. It ends by itself after timeoutMs,
// should nothing else end it.
void PostSystemLoop(SystemLoop loop, int timeoutMs);
// Whether that loop has begun and not ended (held on the way, or running).
bool InSystemLoop();
// Whether the loop ran out its time rather than being ended.
bool SystemLoopTimedOut();

// The backend's window's small icon (the class's), as top-down 0xAARRGGBB
// rows, and its size; empty where there is none.
std::vector<uint32_t> WindowSmallIcon(int* width, int* height);
// The program's first icon group's image of size x size pixels, read from
// its resources as they are stored (top-down 0xAARRGGBB); empty where it
// has no 32-bit image of that size.
std::vector<uint32_t> ProgramIconImage(int size);

// The Win32 messages and keys the tests post.
constexpr unsigned kKeyDown = 0x0100;        // WM_KEYDOWN
constexpr unsigned kKeyUp = 0x0101;          // WM_KEYUP
constexpr unsigned kSysKeyDown = 0x0104;     // WM_SYSKEYDOWN
constexpr unsigned kClose = 0x0010;          // WM_CLOSE
constexpr unsigned kActivateApp = 0x001C;    // WM_ACTIVATEAPP
constexpr unsigned kSize = 0x0005;           // WM_SIZE
constexpr uintptr_t kSizeMinimised = 1;      // SIZE_MINIMIZED
constexpr unsigned kDisplayChange = 0x007E;  // WM_DISPLAYCHANGE
constexpr uintptr_t kEscape = 0x1B;          // VK_ESCAPE

}  // namespace testwin
