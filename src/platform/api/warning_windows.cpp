// Warnings on Windows. The game is a GUI program: started from Explorer or
// a console, its stderr is connected to nothing, so each line also goes to
// OutputDebugStringW (a debugger, DebugView) and, when the game was started
// from a console and its stderr is not redirected, to that console
// (AttachConsole(ATTACH_PARENT_PROCESS)), as SDL's log does. Needs:
// kernel32. Limits: the console is looked for once, at the first warning;
// the text is read in the system's ANSI code page, as FormatMessageA writes it.
// This file sees <windows.h> and so never our subset.
#include <windows.h>

#include <string>

#include "platform/api/warning.h"

namespace platform {
namespace {

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The console of the process that started the game, or null: none, or
// stderr already goes somewhere (redirected to a file or a pipe, or a
// console of the program's own), where the line is written already.
HANDLE ParentConsole() {
    static const HANDLE console = []() -> HANDLE {
        HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
        if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE &&
            GetFileType(standardError) != FILE_TYPE_UNKNOWN) {
            return nullptr;
        }
        // ERROR_ACCESS_DENIED: attached already.
        if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
        HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        return output != INVALID_HANDLE_VALUE ? output : nullptr;
    }();
    return console;
}

}  // namespace

void EchoWarning(const std::string& line) {
    // The console starts a new line only at CR LF; debuggers take either.
    const std::wstring wide = Wide(line) + L"\r\n";
    OutputDebugStringW(wide.c_str());
    if (HANDLE console = ParentConsole()) {
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
}

}  // namespace platform
