#include "native_screen.h"

#include <windows.h>

namespace testwin {
namespace {

HWND GameWindow() { return FindWindowW(L"Vantora3", nullptr); }

}  // namespace

bool PostToGameWindow(unsigned message, uintptr_t wParam, intptr_t lParam) {
    HWND window = GameWindow();
    return window != nullptr && PostMessageW(window, message, wParam, lParam) != 0;
}

bool GameWindowHasFrame() {
    HWND window = GameWindow();
    return window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

ScreenRect GameWindowInside() {
    HWND window = GameWindow();
    RECT inside{};
    POINT origin{0, 0};
    if (window == nullptr || GetClientRect(window, &inside) == 0 || ClientToScreen(window, &origin) == 0) return {};
    return {static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(inside.right),
            static_cast<int>(inside.bottom)};
}

uint32_t ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return static_cast<uint32_t>(GetRValue(colour)) << 16 | static_cast<uint32_t>(GetGValue(colour)) << 8 |
           GetBValue(colour);
}

void MoveMouse(int x, int y) { SetCursorPos(x, y); }

bool CursorShown() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    return GetCursorInfo(&info) != 0 && (info.flags & CURSOR_SHOWING) != 0 && info.hCursor != nullptr;
}

bool Direct3DLoadable() {
    HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (library == nullptr) return false;
    FreeLibrary(library);
    return true;
}

unsigned long ExecutionState() {
    // The call answers with the state before it: set one, then put that back.
    const EXECUTION_STATE state = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(state);
    return state;
}

}  // namespace testwin
