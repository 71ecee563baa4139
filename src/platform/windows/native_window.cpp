// The game's one real window on user32: a window class and window procedure
// of our own, the window's two modes and the messages the backend hears of.
// Needs: user32 (and gdi32 for the black background); from Windows 10 1607
// on, the window's own DPI for the windowed mode's size (looked up, so older
// systems still start, at 96 dots per inch). The window's messages are
// dispatched on a fiber of their own: while the player drags or sizes the
// window, or has its menu open (the title bar's icon), the system's loop
// runs inside that dispatch, and a timer started as the loop begins
// (WM_ENTERSIZEMOVE, WM_ENTERMENULOOP, as SDL's) switches back to the game's
// fiber at each tick, so that the frames go on; the next pump switches into
// the loop again. The loop takes the keyboard's and the mouse's messages for
// itself, so every key and button is let go as it begins.
// Limits: one window per process; a frame comes at most every 10 ms of the
// system's timer while the window is dragged or its menu is open.
#include "platform/windows/native_window.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/native_system.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"Vantora3";
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;
// The system's arrow cursor and application icon (IDC_ARROW, IDI_APPLICATION).
constexpr WORD kArrowCursor = 32512;
constexpr WORD kApplicationIcon = 32512;
// The resource type of an icon with its sizes (RT_GROUP_ICON).
constexpr WORD kIconGroupType = 14;
// The timer that hands the thread back to the game while the system's loop
// drags or sizes the window or runs its menu; its period, the shortest a
// timer has.
constexpr UINT_PTR kSystemLoopTimer = 1;
constexpr UINT kSystemLoopTickMs = USER_TIMER_MINIMUM;
// Every monitor's rate in tests (NativeWindow::TEST_SetRefreshHz); 0: the system's.
int testRefreshHz = 0;
// A window's own DPI and the frame around an inside at that DPI, where the
// system has them (Windows 10 1607 and later).
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

HWND AsWindow(void* handle) { return static_cast<HWND>(handle); }

template <typename Function>
Function User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                             : nullptr;
}

UINT WindowDpi(HWND window) {
    static const auto getDpi = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    const UINT dpi = getDpi != nullptr ? getDpi(window) : 0;
    return dpi != 0 ? dpi : kDefaultDpi;
}

// The window rectangle around an inside of rect's size at dpi.
void AddFrame(RECT* rect, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto adjust = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || adjust(rect, style, FALSE, exStyle, dpi) == 0) {
        AdjustWindowRectEx(rect, style, FALSE, exStyle);
    }
}

MONITORINFOEXW MonitorOf(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info) == 0) {
        // No monitor answers (it went away): the primary screen's size.
        info.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        info.rcWork = info.rcMonitor;
    }
    return info;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        bool handled = false;
        const intptr_t result = self->Receive(window, message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The first icon group's name: a number or a string, kept while the module lies loaded.
BOOL CALLBACK KeepFirstName(HMODULE /*module*/, LPCWSTR /*type*/, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

// The program's own icon at width x height: the first icon group in its
// resources (the one Explorer shows), whatever its name, its image of that
// size where it has one; the system's application icon where it has none.
HICON ProgramIcon(HINSTANCE instance, int width, int height) {
    LPWSTR name = nullptr;
    EnumResourceNamesW(instance, MAKEINTRESOURCEW(kIconGroupType), KeepFirstName, reinterpret_cast<LONG_PTR>(&name));
    HICON icon = nullptr;
    if (name != nullptr) {
        icon = static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, width, height, LR_DEFAULTCOLOR | LR_SHARED));
    }
    return icon != nullptr ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(kApplicationIcon));
}

bool RegisterWindowClass(HINSTANCE instance, std::string* why) {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Its own device context, kept for the window's life: the GDI picture
    // draws through it every frame.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    // Each size from its own image: the title bar's and the taskbar's small
    // icon is the icon's 16 x 16 picture, not the large one shrunk.
    windowClass.hIcon = ProgramIcon(instance, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    windowClass.hIconSm = ProgramIcon(instance, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    // The arrow over the frame and title bar of the windowed mode; over the
    // inside the game's wish decides (WM_SETCURSOR).
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrowCursor));
    // Black until the first frame, and behind the picture's bars.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        *why = "RegisterClassEx: " + SystemMessage(GetLastError());
        return false;
    }
    registered = true;
    return true;
}

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::Open(const char* title, int width, int height, bool visible,
                                                 std::string* why) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance, why)) return nullptr;
    std::unique_ptr<NativeWindow> self(new NativeWindow());
    self->windowedWidth_ = width;
    self->windowedHeight_ = height;
    // Full screen from the first moment: the game asks for it, and a window
    // that first showed at another size would flash.
    const RECT monitor = MonitorOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)).rcMonitor;
    HWND window = CreateWindowExW(WS_EX_APPWINDOW, kClassName, WideFrom1252(title).c_str(), WS_POPUP, monitor.left,
                                  monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top, nullptr,
                                  nullptr, instance, self.get());
    if (window == nullptr) {
        *why = "CreateWindowEx: " + SystemMessage(GetLastError());
        return nullptr;
    }
    self->window_ = window;
    self->ReadRefreshInterval();
    if (visible) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        UpdateWindow(window);
    }
    return self;
}

NativeWindow::~NativeWindow() {
    if (window_ == nullptr) return;
    if (messageFiber_ != nullptr) {
        // A drag or a menu held where it was ends first, as Escape ends it,
        // so that nothing of the system's loop is left on the fiber's stack.
        for (int tries = 0; inSystemLoop_ && tries < 100; ++tries) {
            PostMessageW(AsWindow(window_), WM_KEYDOWN, VK_ESCAPE, 0);
            onMessageFiber_ = true;
            SwitchToFiber(messageFiber_);
            onMessageFiber_ = false;
        }
        DeleteFiber(messageFiber_);
        if (madeThreadAFiber_) ConvertFiberToThread();
    }
    // The procedure hears nothing more of this object while the window goes.
    SetWindowLongPtrW(AsWindow(window_), GWLP_USERDATA, 0);
    DestroyWindow(AsWindow(window_));
}

void NativeWindow::TEST_SetRefreshHz(int hz) { testRefreshHz = hz; }

intptr_t NativeWindow::Receive(void* handle, unsigned message, uintptr_t wParam, intptr_t lParam, bool* handled) {
    HWND window = AsWindow(handle);
    *handled = true;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            WindowEvent key;
            key.virtualKey = static_cast<int>(wParam & 0xFF);
            key.down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            key.repeat = key.down && (lParam & (LPARAM{1} << 30)) != 0;
            key.alt = (lParam & (LPARAM{1} << 29)) != 0;
            events_.push_back(key);
            // The system keys go on to the system: Alt+F4 closes the window
            // (as WM_CLOSE). Alt+Enter is ours alone.
            *handled = message == WM_KEYDOWN || message == WM_KEYUP || (key.down && wParam == VK_RETURN);
            return 0;
        }
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                // Alt or F10 alone would take the keyboard to a menu bar the
                // window does not have: they stay the game's keys.
                case SC_KEYMENU:
                // The screen saver and the display's power saving wait while the game runs.
                case SC_SCREENSAVE:
                case SC_MONITORPOWER: return 0;
                default: break;
            }
            break;
        case WM_CLOSE:
            // The game decides: its window procedure hears WM_CLOSE and
            // destroys the window through the backend.
            events_.push_back({WindowEvent::Kind::Close});
            return 0;
        case WM_ACTIVATEAPP:
            events_.push_back({wParam == FALSE ? WindowEvent::Kind::Away : WindowEvent::Kind::Back});
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) events_.push_back({WindowEvent::Kind::Away});
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && !cursorVisible_) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            // A presentation paints every pixel of the inside itself;
            // erasing first would only flicker.
            if (presenting_) return TRUE;
            break;
        case WM_PAINT:
            ++exposures_;
            if (presenting_) {
                ValidateRect(window, nullptr);
                return 0;
            }
            break;
        case WM_DISPLAYCHANGE:
            if (fullScreen_) CoverMonitor();
            ReadRefreshInterval();
            return 0;
        case WM_WINDOWPOSCHANGED:
            // Moved, perhaps to another monitor, at another rate.
            if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOMOVE) == 0) ReadRefreshInterval();
            break;  // the system's handling sends WM_SIZE and WM_MOVE
        case WM_ENTERSIZEMOVE:
        case WM_ENTERMENULOOP:
            // The loop keeps the key and button releases to itself: what is
            // held now would stay held after it (as SDL, which resets its
            // keyboard here).
            events_.push_back({WindowEvent::Kind::LetGo});
            inSystemLoop_ = true;
            SetTimer(window, kSystemLoopTimer, kSystemLoopTickMs, nullptr);
            return 0;
        case WM_EXITSIZEMOVE:
        case WM_EXITMENULOOP:
            inSystemLoop_ = false;
            KillTimer(window, kSystemLoopTimer);
            return 0;
        case WM_TIMER:
            if (wParam != kSystemLoopTimer) break;
            // Inside the system's loop, on the message fiber: the game's turn
            // for a frame; the loop goes on at the next pump.
            if (inSystemLoop_ && onMessageFiber_) SwitchToFiber(gameFiber_);
            return 0;
        case WM_DPICHANGED:
            // Full screen covers the monitor as ever; a window takes the
            // size the system proposes for the new scale.
            if (fullScreen_) {
                CoverMonitor();
            } else {
                const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                             proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        default: break;
    }
    *handled = false;
    return 0;
}

void NativeWindow::DispatchWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        // No TranslateMessage: the game reads keys, never characters.
        DispatchMessageW(&message);
    }
}

namespace {

// The fiber the thread runs now, where it is one already.
void* CurrentFiber() {
// GCC takes the TEB read of mingw-w64's inline GetCurrentFiber for an array's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    return GetCurrentFiber();
#pragma GCC diagnostic pop
}

VOID CALLBACK MessageFiber(LPVOID self) { static_cast<NativeWindow*>(self)->RunMessageFiber(); }

}  // namespace

void NativeWindow::RunMessageFiber() {
    for (;;) {
        DispatchWaiting();
        SwitchToFiber(gameFiber_);
    }
}

void NativeWindow::Pump(std::vector<WindowEvent>* events) {
    if (messageFiber_ == nullptr) {
        // The thread becomes a fiber (where it is none yet) beside the message fiber.
        gameFiber_ = IsThreadAFiber() != 0 ? CurrentFiber() : nullptr;
        if (gameFiber_ == nullptr) {
            gameFiber_ = ConvertThreadToFiber(nullptr);
            madeThreadAFiber_ = gameFiber_ != nullptr;
        }
        if (gameFiber_ != nullptr) messageFiber_ = CreateFiber(0, MessageFiber, this);
    }
    if (messageFiber_ != nullptr) {
        // Back here once the waiting messages are dispatched, or at a tick
        // of a drag's timer.
        onMessageFiber_ = true;
        SwitchToFiber(messageFiber_);
        onMessageFiber_ = false;
    } else {
        // No fibers to be had: the messages as ever, a drag holding the frames.
        DispatchWaiting();
    }
    events->insert(events->end(), events_.begin(), events_.end());
    events_.clear();
}

void NativeWindow::WaitForMessages(int timeoutMs) {
    // Input already seen but not yet taken counts as well.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeoutMs), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void NativeWindow::CoverMonitor() {
    HWND window = AsWindow(window_);
    const RECT monitor = MonitorOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).rcMonitor;
    SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void NativeWindow::SetFullScreen(bool fullScreen) {
    HWND window = AsWindow(window_);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (fullScreen) {
        if (!fullScreen_) {
            // The window's place, to go back to.
            WINDOWPLACEMENT placement{};
            placement.length = sizeof(placement);
            if (GetWindowPlacement(window, &placement) != 0) {
                const RECT& normal = placement.rcNormalPosition;
                place_ = {normal.left, normal.top, normal.right, normal.bottom, placement.showCmd == SW_SHOWMAXIMIZED};
                placed_ = true;
            }
        }
        fullScreen_ = true;
        SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
        CoverMonitor();
        return;
    }
    if (!fullScreen_) return;
    fullScreen_ = false;
    const bool visible = (style & WS_VISIBLE) != 0;
    const DWORD windowed = (static_cast<DWORD>(style) & ~WS_POPUP) | WS_OVERLAPPEDWINDOW;
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(windowed));
    if (placed_) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        placement.showCmd = !visible ? SW_HIDE : place_.maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        placement.rcNormalPosition = {place_.left, place_.top, place_.right, place_.bottom};
        SetWindowPlacement(window, &placement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        return;
    }
    // The first time: the game's size at the monitor's scale, smaller where
    // the desktop is (keeping its shape), centred on the desktop.
    const RECT work = MonitorOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).rcWork;
    const UINT dpi = WindowDpi(window);
    int width = MulDiv(windowedWidth_, static_cast<int>(dpi), kDefaultDpi);
    int height = MulDiv(windowedHeight_, static_cast<int>(dpi), kDefaultDpi);
    RECT frame{0, 0, 0, 0};
    AddFrame(&frame, windowed, WS_EX_APPWINDOW, dpi);
    const int workWidth = static_cast<int>(work.right - work.left);
    const int workHeight = static_cast<int>(work.bottom - work.top);
    const int roomWidth = workWidth - static_cast<int>(frame.right - frame.left);
    const int roomHeight = workHeight - static_cast<int>(frame.bottom - frame.top);
    if (width > roomWidth || height > roomHeight) {
        const int byWidth = MulDiv(height, roomWidth, std::max(width, 1));
        if (byWidth <= roomHeight) {
            height = byWidth;
            width = roomWidth;
        } else {
            width = MulDiv(width, roomHeight, std::max(height, 1));
            height = roomHeight;
        }
    }
    RECT outer{0, 0, std::max(width, 1), std::max(height, 1)};
    AddFrame(&outer, windowed, WS_EX_APPWINDOW, dpi);
    const int outerWidth = static_cast<int>(outer.right - outer.left);
    const int outerHeight = static_cast<int>(outer.bottom - outer.top);
    const int x = static_cast<int>(work.left) + std::max(0, (workWidth - outerWidth) / 2);
    const int y = static_cast<int>(work.top) + std::max(0, (workHeight - outerHeight) / 2);
    SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED | (visible ? SWP_SHOWWINDOW : 0));
}

void NativeWindow::SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    // Takes effect now where the cursor is over the window, else when it comes.
    POINT at{};
    RECT inside{};
    HWND window = AsWindow(window_);
    if (GetCursorPos(&at) != 0 && ScreenToClient(window, &at) != 0 && GetClientRect(window, &inside) != 0 &&
        PtInRect(&inside, at) != 0) {
        SetCursor(visible ? LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrowCursor)) : nullptr);
    }
}

void NativeWindow::ClientSize(int* width, int* height) const {
    RECT inside{};
    HWND window = AsWindow(window_);
    if (IsIconic(window) != 0 || GetClientRect(window, &inside) == 0) {
        *width = 0;
        *height = 0;
        return;
    }
    *width = inside.right - inside.left;
    *height = inside.bottom - inside.top;
}

void NativeWindow::ReadRefreshInterval() {
    const MONITORINFOEXW monitor = MonitorOf(MonitorFromWindow(AsWindow(window_), MONITOR_DEFAULTTONEAREST));
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    DWORD hz = 60;
    // 0 and 1 stand for the hardware's default rate.
    if (EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) != 0 && mode.dmDisplayFrequency > 1) {
        hz = mode.dmDisplayFrequency;
    }
    if (testRefreshHz > 0) hz = static_cast<DWORD>(testRefreshHz);
    const int64_t interval = 1000000000 / static_cast<int64_t>(hz);
    if (interval == refreshIntervalNs_) return;
    refreshIntervalNs_ = interval;
    ++refreshChanges_;
}

}  // namespace platform
