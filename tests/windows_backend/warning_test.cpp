// A GUI program's warnings reach whoever looks: started from a console with
// its stderr going nowhere, each line appears in that console and a
// debugger gets it; with its stderr redirected to a file, the file holds
// the lines byte for byte and the console gets no second copy. The program
// is warning_child.exe, started here as a console's shell starts it; the
// console is Wine's own, which needs the X display (wine-on-xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kTimeoutMs = 20000;
const char kFirst[] = "no sound: no audio device (error 0x88890004); playing silently";
const char kSecond[] = "Sound file missing or unreadable: ..\\SFX\\boom.wav; playing without it";

std::wstring ChildPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring child = path;
    return child.substr(0, child.find_last_of(L"\\/") + 1) + L"warning_child.exe";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A console of this process's own, made fresh, as the one a player starts the game from.
class WarningTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << "no console: error " << GetLastError();
        console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(console, INVALID_HANDLE_VALUE);
    }

    void TearDown() override {
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
    }

    // Starts the child with the warnings and its stderr (null: none, as a
    // GUI program started from a console has); a debugger of it, when asked,
    // collects what it gives OutputDebugString. Waits for its end.
    void RunChild(HANDLE standardError, bool debug, std::string* debugged = nullptr) {
        std::wstring command = L"\"" + ChildPath() + L"\" \"" + Wide(kFirst) + L"\" \"" + Wide(kSecond) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = standardError;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, standardError != nullptr,
                                   debug ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr, nullptr, &startup, &process))
            << "cannot start warning_child.exe: error " << GetLastError();
        if (debug) Debug(process, debugged);
        const bool ended = WaitForSingleObject(process.hProcess, kTimeoutMs) == WAIT_OBJECT_0;
        if (!ended) TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ASSERT_TRUE(ended) << "warning_child.exe did not end";
    }

    // The console's text so far, its rows' trailing blanks left out, one line each.
    std::string ConsoleText() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(console, &info)) return "(no screen buffer)";
        std::string text;
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
            row.resize(read);
            row.erase(row.find_last_not_of(L' ') + 1);
            for (wchar_t c : row) text += c < 0x80 ? static_cast<char>(c) : '?';
            text += '\n';
        }
        return text;
    }

    HANDLE console = INVALID_HANDLE_VALUE;

private:
    // Runs the debugger's loop until the child ends, or the time is out.
    static void Debug(const PROCESS_INFORMATION& process, std::string* debugged) {
        DEBUG_EVENT event{};
        while (WaitForDebugEvent(&event, kTimeoutMs)) {
            if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT && debugged != nullptr) {
                const OUTPUT_DEBUG_STRING_INFO& string = event.u.DebugString;
                const size_t unit = string.fUnicode ? 2 : 1;
                std::string bytes(string.nDebugStringLength * unit, '\0');
                SIZE_T read = 0;
                ReadProcessMemory(process.hProcess, string.lpDebugStringData, bytes.data(), bytes.size(), &read);
                if (string.fUnicode) {
                    std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data()), read / 2);
                    for (wchar_t c : wide) *debugged += c < 0x80 ? static_cast<char>(c) : '?';
                } else {
                    *debugged += bytes.substr(0, read);
                }
                // The terminator is counted in the length.
                while (!debugged->empty() && debugged->back() == '\0') debugged->pop_back();
            }
            if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile != nullptr) {
                CloseHandle(event.u.CreateProcessInfo.hFile);
            }
            if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile != nullptr) {
                CloseHandle(event.u.LoadDll.hFile);
            }
            const bool end = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            if (end) return;
        }
        ADD_FAILURE() << "the debugger heard nothing more for " << kTimeoutMs << " ms";
        DebugActiveProcessStop(process.dwProcessId);
    }
};

TEST_F(WarningTest, StartedFromAConsoleWithoutStderrTheLinesReachTheConsoleAndADebugger) {
    std::string debugged;
    RunChild(nullptr, true, &debugged);
    const std::string lines = std::string("vantora3: ") + kFirst + "\nvantora3: " + kSecond + "\n";
    EXPECT_EQ(ConsoleText(), lines + "\n");
    EXPECT_EQ(debugged, std::string("vantora3: ") + kFirst + "\r\nvantora3: " + kSecond + "\r\n");
}

TEST_F(WarningTest, WithStderrRedirectedToAFileTheFileHasTheLinesAndTheConsoleNoCopy) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"vantora3-warnings.txt";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    RunChild(file, false);
    CloseHandle(file);

    std::string written;
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    char buffer[1024];
    DWORD read = 0;
    while (ReadFile(reader, buffer, sizeof buffer, &read, nullptr) && read > 0) written.append(buffer, read);
    CloseHandle(reader);
    DeleteFileW(path.c_str());

    // Byte for byte as on Linux: the C runtime's text mode writes CR LF.
    EXPECT_EQ(written, std::string("vantora3: ") + kFirst + "\r\nvantora3: " + kSecond + "\r\n");
    EXPECT_EQ(ConsoleText(), "\n");
}

}  // namespace
