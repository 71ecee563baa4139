// The system's services beside the window: the program's arguments and
// folder in UTF-8, the real message box, a sleep to a point of the
// performance counter, the display kept awake and the timer made fine, when
// and as long as the backend asks. Needs: kernel32, user32, shell32, winmm. Limits: the sleep is as fine as the
// system's timers, a millisecond or better with the multimedia timer's finest resolution held.
#include "platform/windows/native_system.h"

#include <windows.h>

// After <windows.h>, whose types they use.
#include <mmsystem.h>
#include <shellapi.h>

#include "platform/api/system_clock.h"
#include "platform/windows/native_window.h"

// Windows 10 1803 and later: a waitable timer as fine as the hardware's.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace {

constexpr UINT kWestern = 1252;  // the Windows-1252 code page
constexpr UINT kTimerResolutionMs = 1;

// Whether this process holds the timer's finest resolution (all on the game's thread).
bool fineTimer = false;

// One timer for every sleep of the process (all on the game's thread): the
// high-resolution kind where the system has it, else a plain one.
HANDLE SleepTimer() {
    static HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return made != nullptr ? made : CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }();
    return timer;
}

// text, in the code page codePage, as UTF-16.
std::wstring WideFrom(UINT codePage, const char* text) {
    if (text == nullptr || text[0] == '\0') return {};
    const int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));  // without the terminator
    return wide;
}

// UTF-16 text of the system's (a path, an argument) as UTF-8; empty where it
// has none or cannot be converted.
std::string Utf8From(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes - 1));  // without the terminator
    return utf8;
}

}  // namespace

std::wstring WideFrom1252(const char* text) { return WideFrom(kWestern, text); }

std::string SystemMessage(unsigned long code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    // The system ends its sentences with a line break.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    char number[32];
    wsprintfA(number, "error 0x%08lX", code);
    return message.empty() ? std::string(number) : message + " (" + number + ")";
}

void ShowNativeMessageBox(const NativeWindow* owner, const char* caption, const char* text) {
    // The texts go in as UTF-16: the program's code page is not the game's.
    HWND window = owner != nullptr ? static_cast<HWND>(owner->Handle()) : nullptr;
    MessageBoxW(window, WideFrom1252(text).c_str(), WideFrom1252(caption).c_str(), MB_OK | MB_SETFOREGROUND);
}

void ShowNativeMessageBoxUtf8(const char* caption, const char* text) {
    MessageBoxW(nullptr, WideFrom(CP_UTF8, text).c_str(), WideFrom(CP_UTF8, caption).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::string ProgramFolder(std::string* error) {
    // Long paths too: the buffer grows until the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            *error = SystemMessage(GetLastError());
            return "";
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    name.resize(name.find_last_of(L"\\/") == std::wstring::npos ? 0 : name.find_last_of(L"\\/"));
    std::string folder = Utf8From(name.c_str());
    if (folder.empty()) *error = "the program's folder has no name";
    return folder;
}

std::vector<std::string> CommandLineUtf8() {
    // The command line as the system keeps it, in UTF-16: the ...A functions
    // and the C library's argv see it through the code page, which holds
    // every language only where the manifest's UTF-8 is honoured (Windows
    // 10 1903 and later).
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8From(wide[i]));
    LocalFree(wide);
    return arguments;
}

void NativeSleepUntil(int64_t ns) {
    const int64_t rest = ns - MonotonicNanoseconds();
    if (rest <= 0) return;
    HANDLE timer = SleepTimer();
    LARGE_INTEGER due{};
    due.QuadPart = -(rest / 100);  // relative, in units of 100 ns
    if (timer != nullptr && due.QuadPart < 0 && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0) {
        WaitForSingleObject(timer, INFINITE);
        return;
    }
    Sleep(static_cast<DWORD>(rest / 1000000));
}

void KeepDisplayAwake(bool keep) {
    // Continuous: the state holds until the next call, not for one moment.
    const EXECUTION_STATE state = keep ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
    SetThreadExecutionState(state);
}

void SetFineTimerResolution(bool fine) {
    if (fine == fineTimer) return;
    fineTimer = fine;
    if (fine) {
        timeBeginPeriod(kTimerResolutionMs);
    } else {
        timeEndPeriod(kTimerResolutionMs);
    }
}

bool TEST_FineTimerResolution() { return fineTimer; }

}  // namespace platform
