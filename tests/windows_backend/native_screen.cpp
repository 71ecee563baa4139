#include "native_screen.h"

#include <windows.h>

#include <cstring>

namespace testwin {
namespace {

HWND GameWindow() { return FindWindowW(L"Vantora3", nullptr); }

// The system loop's state.
constexpr UINT kStartSystemLoop = WM_APP + 1;
// Set before the enter message and cleared only after the exit message has been handled, so it
// stays true while the window handles either one.
bool inSystemLoop = false;
// Reset at the start of each loop, so it reports only the latest loop.
bool systemLoopTimedOut = false;

void RunSystemLoop(SystemLoop loop, DWORD timeoutMs) {
    HWND game = GameWindow();
    // Without a window neither flag changes and no loop runs.
    if (game == nullptr) return;
    const bool drag = loop == SystemLoop::Drag;
    inSystemLoop = true;
    systemLoopTimedOut = false;
    // Sent rather than posted, so the window has handled the enter message before this loop pumps
    // anything.
    SendMessageW(game, drag ? WM_ENTERSIZEMOVE : WM_ENTERMENULOOP, 0, 0);
    const DWORD start = GetTickCount();
    // A timer of the loop's own, so that it sees its time run out even
    // when nothing else comes.
    const UINT_PTR tick = SetTimer(nullptr, 0, 50, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Unsigned subtraction keeps the elapsed time right across GetTickCount's wraparound; the
        // 50 ms timer means a message arrives, and this check runs, at least that often.
        if (GetTickCount() - start >= timeoutMs) {
            systemLoopTimedOut = true;
            break;
        }
        // The ending message is swallowed here and never reaches the window.
        if (message.message == WM_LBUTTONUP ||
            (message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN))) {
            break;
        }
        // The loop's own: the window never hears of them.
        if ((message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) || message.message == WM_MOUSEMOVE) {
            continue;
        }
        // Everything else, including what the game posts to itself, is still delivered, as it
        // would be inside the system's own loop.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The timer is killed before the exit message, so nothing of the loop's own is left in the
    // queue afterwards.
    KillTimer(nullptr, tick);
    SendMessageW(game, drag ? WM_EXITSIZEMOVE : WM_EXITMENULOOP, 0, 0);
    inSystemLoop = false;
}

LRESULT CALLBACK LoopStarter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kStartSystemLoop) {
        // PostSystemLoop packs the timeout into wParam and the loop kind into lParam.
        RunSystemLoop(static_cast<SystemLoop>(lParam), static_cast<DWORD>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of the test's own, on the game's thread.
HWND LoopStarterWindow() {
    // Made once, on the first call; a window belongs to the thread that creates it, and its posted
    // messages are dispatched only by that thread's pump.
    static HWND window = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = LoopStarter;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SystemLoopStarter";
        RegisterClassW(&windowClass);
        // HWND_MESSAGE makes it a message-only window: it is never shown and only receives
        // messages.
        return CreateWindowExW(0, L"SystemLoopStarter", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

}  // namespace

bool PostToGameWindow(unsigned message, uintptr_t wParam, intptr_t lParam) {
    HWND window = GameWindow();
    return window != nullptr && PostMessageW(window, message, wParam, lParam) != 0;
}

bool GameWindowHasFrame() {
    HWND window = GameWindow();
    // WS_CAPTION is two bits (border and dialog frame), so both must be set, not just either one.
    return window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

ScreenRect GameWindowInside() {
    HWND window = GameWindow();
    RECT inside{};
    POINT origin{0, 0};
    // A client rect's left and top are always 0, so right and bottom are the width and height; any
    // failure gives an all-zero rect.
    if (window == nullptr || GetClientRect(window, &inside) == 0 || ClientToScreen(window, &origin) == 0) return {};
    return {static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(inside.right),
            static_cast<int>(inside.bottom)};
}

uint32_t ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // COLORREF holds 0x00BBGGRR, reordered here: pure red, COLORREF 0x0000FF, becomes 0xFF0000.
    return static_cast<uint32_t>(GetRValue(colour)) << 16 | static_cast<uint32_t>(GetGValue(colour)) << 8 |
           GetBValue(colour);
}

void MoveMouse(int x, int y) { SetCursorPos(x, y); }

bool CursorShown() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    // A cursor hidden with ShowCursor lacks CURSOR_SHOWING, and one set to null has no handle;
    // either counts as not shown.
    return GetCursorInfo(&info) != 0 && (info.flags & CURSOR_SHOWING) != 0 && info.hCursor != nullptr;
}

bool SizeGameWindowInside(int width, int height) {
    HWND window = GameWindow();
    if (window == nullptr) return false;
    RECT outer{0, 0, width, height};
    // Grows the rect by the frame and title bar of the window's current styles, so left and top
    // turn negative and the outer size is right minus left.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool MoveGameWindow(int dx, int dy) {
    HWND window = GameWindow();
    RECT place{};
    if (window == nullptr || GetWindowRect(window, &place) == 0) return false;
    return SetWindowPos(window, nullptr, place.left + dx, place.top + dy, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

void PostSystemLoop(SystemLoop loop, int timeoutMs) {
    PostMessageW(LoopStarterWindow(), kStartSystemLoop, static_cast<WPARAM>(timeoutMs), static_cast<LPARAM>(loop));
}

bool InSystemLoop() { return inSystemLoop; }

bool SystemLoopTimedOut() { return systemLoopTimedOut; }

std::vector<uint32_t> WindowSmallIcon(int* width, int* height) {
    *width = *height = 0;
    HWND window = GameWindow();
    HICON icon = window != nullptr ? reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM)) : nullptr;
    ICONINFO info{};
    if (icon == nullptr || GetIconInfo(icon, &info) == 0) return {};
    std::vector<uint32_t> pixels;
    BITMAP bitmap{};
    if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) != 0) {
        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof(request.bmiHeader);
        request.bmiHeader.biWidth = bitmap.bmWidth;
        // The negative height asks GetDIBits for rows top-down; 32 bits with BI_RGB gives bytes B,
        // G, R, A, read as 0xAARRGGBB.
        request.bmiHeader.biHeight = -bitmap.bmHeight;  // top-down
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;
        request.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(bitmap.bmWidth) * static_cast<size_t>(bitmap.bmHeight));
        HDC screen = GetDC(nullptr);
        // GetDIBits returns the number of rows copied, so 0 means failure, and the size stays 0.
        if (GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &request,
                      DIB_RGB_COLORS) == 0) {
            pixels.clear();
        } else {
            *width = bitmap.bmWidth;
            *height = bitmap.bmHeight;
        }
        ReleaseDC(nullptr, screen);
    }
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return pixels;
}

namespace {

// The resource types of an icon's group and of its images (RT_GROUP_ICON, RT_ICON).
const LPCWSTR kIconGroupType = MAKEINTRESOURCEW(14);
const LPCWSTR kIconImageType = MAKEINTRESOURCEW(3);

BOOL CALLBACK KeepFirstGroup(HMODULE /*module*/, LPCWSTR /*type*/, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    // Returning FALSE stops the enumeration after the first group's name.
    return FALSE;
}

// An icon group's directory as stored in a resource (GRPICONDIR, GRPICONDIRENTRY).
#pragma pack(push, 2)
struct GroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

}  // namespace

std::vector<uint32_t> ProgramIconImage(int size) {
    HMODULE module = GetModuleHandleW(nullptr);
    LPWSTR group = nullptr;
    EnumResourceNamesW(module, kIconGroupType, KeepFirstGroup, reinterpret_cast<LONG_PTR>(&group));
    HRSRC found = group != nullptr ? FindResourceW(module, group, kIconGroupType) : nullptr;
    if (found == nullptr) return {};
    const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(module, found)));
    // The entries follow the 6-byte header directly.
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    for (WORD i = 0; i < header->count; ++i) {
        const GroupEntry& entry = entries[i];
        // Only a 32-bit image of exactly size by size counts, and the first one found is used.
        if (entry.width != size || entry.height != size || entry.bitCount != 32) continue;
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry.id), kIconImageType);
        if (image == nullptr) return {};
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, image)));
        BITMAPINFOHEADER bitmap{};
        std::memcpy(&bitmap, bytes, sizeof(bitmap));
        // Only the width is compared, because an icon image's biHeight counts the colour rows and
        // the mask together: a 32 by 32 image stores 64.
        if (bitmap.biBitCount != 32 || bitmap.biWidth != size) return {};
        // The colour rows bottom-up after the header, then the mask.
        std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
        // With 32 bits there is no colour table, so the colour rows start right after biSize
        // bytes.
        const BYTE* rows = bytes + bitmap.biSize;
        for (int y = 0; y < size; ++y) {
            // Output row y comes from stored row size-1-y: for size 16, row 0 is copied from
            // offset 15 × 64 = 960.
            std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(size)],
                        rows + static_cast<size_t>(size - 1 - y) * static_cast<size_t>(size) * 4,
                        static_cast<size_t>(size) * 4);
        }
        return pixels;
    }
    return {};
}

bool Direct3DLoadable() {
    HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (library == nullptr) return false;
    // Loaded only to prove that it can be; it is freed at once.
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
