// Helpers for the tests of the Windows program on this machine: a Wine
// prefix of the test run's own, the shipped folder (the portable zip
// unpacked) copied into a run directory per test, the program started there
// under Wine, and readers for what Windows keeps: the registry file of a
// prefix, shell links (.lnk) and CR LF text. The display, keys, screens,
// screenshots and sound server come from the end-to-end harness
// (tests/e2e/e2e_harness.h). Only processes started here are signalled, by
// their PIDs; the prefix's own Wine server is told to end by its prefix.
//
// Where the Windows build put its files reaches the tests in the
// environment, set by the Windows build's ctest (tests/windows_program/CMakeLists.txt):
// V3_WINDOWS_STAGE, V3_WINDOWS_ZIP, V3_WINDOWS_INSTALLER, V3_WINDOWS_OBJDUMP,
// V3_WINDOWS_WINDRES.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace win {

// An entry of the environment the Windows build's ctest sets; empty when unset.
std::string Setting(const char* name);

// Wine's loader and server (Debian's wine64 keeps them outside PATH).
std::string WineLoader();
std::string WineServer();

// A fresh Wine prefix in a temporary folder, with a home of its own for the
// Wine programs (so that nothing reaches the user's desktop menus). Made
// without a display; removed, after its server was told to end, on
// destruction.
class WinePrefix {
public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    // How long wineboot took.
    double MadeInSeconds() const { return madeIn_; }
    // Environment entries (for e2e::Spawn) that run a program in this prefix.
    std::vector<std::string> Env() const;
    // More entries that keep a program of the prefix from every sound
    // device: no sound server (one of the test's may be named after them)
    // and none of the machine's sound cards (Wine's ALSA driver off).
    std::vector<std::string> SilentEnv() const;
    // The prefix's user folder (C:\users\NAME) on this machine.
    std::string UserDir() const;
    // A Windows path of the prefix (C:\... or Z:\...) on this machine.
    std::string UnixPath(const std::string& windowsPath) const;
    // Runs a Windows program (its path and arguments after the loader) to
    // its end, without a display unless env gives one; its exit code, or -1
    // on time-out (the program is then killed).
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
            const std::string& workingDirectory = "", const std::string& stdoutFile = "") const;
    // Waits until every program of the prefix has ended and the server has
    // written the registry to its files.
    bool WaitForServer(int timeoutMs) const;
    // The registry files' paths.
    std::string UserRegistry() const { return dir_ + "/user.reg"; }
    std::string SystemRegistry() const { return dir_ + "/system.reg"; }

private:
    std::string root_;
    std::string dir_;
    std::string home_;
    std::string error_;
    double madeIn_ = 0.0;
    bool ok_ = false;
};

// The test run's one prefix, made on first use (a fresh prefix takes
// seconds) and shared by the run's tests.
WinePrefix& SharedPrefix();

// A registry file as Wine writes it (user.reg, system.reg): every key's path
// (as "Software\Microsoft\...", single backslashes) and the values of each
// (strings unescaped, dwords as "dword:0000abcd", others as written).
struct RegistryFile {
    bool ok = false;
    std::set<std::string> keys;
    std::map<std::string, std::map<std::string, std::string>> values;
};
RegistryFile ReadRegistry(const std::string& file);

// A shell link (.lnk) as Windows keeps a shortcut: where it points and in
// which folder it starts the program.
struct ShellLink {
    bool ok = false;
    std::string error;
    std::string target;  // the local path it points to
    std::string workingDirectory;
    std::string arguments;
};
ShellLink ReadShellLink(const std::string& path);

// The lines of a text with Windows line endings, without them; *bareLineFeeds
// counts the line feeds without a carriage return before them.
std::vector<std::string> CrlfLines(const std::string& text, int* bareLineFeeds = nullptr);

// The shipped folder: the portable zip unpacked once per test run (its one
// top folder, e.g. ".../Vantora3"); empty when the zip cannot be unpacked.
const std::string& UnpackedZip();

// A run directory per test: a copy of the shipped folder (bin\ beside the
// pictures, the sounds and empty log\ and SCREENSHOTS\ folders), some folder
// left out if asked. Removed on destruction.
class WindowsRunDirectory {
public:
    explicit WindowsRunDirectory(const std::string& without = "");
    ~WindowsRunDirectory();
    WindowsRunDirectory(const WindowsRunDirectory&) = delete;
    WindowsRunDirectory& operator=(const WindowsRunDirectory&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Root() const { return root_; }
    std::string Bin() const { return root_ + "/bin"; }
    std::string Program() const { return root_ + "/bin/vantora3.exe"; }
    std::string LogFile() const;
    std::string ScreenshotFolder() const;

private:
    std::string parent_;
    std::string root_;
    bool ok_ = false;
};

// The Windows program started under Wine in a run directory (from bin\, as
// its shortcut starts it, unless another working folder is given), on the
// given display, with more environment entries and its arguments. Without
// a sound server of the test's it finds none.
class GameUnderWine {
public:
    GameUnderWine(const WinePrefix& prefix, const WindowsRunDirectory& dir, const std::string& display,
                  const std::vector<std::string>& env = {}, const std::vector<std::string>& arguments = {},
                  const std::string& workingFolder = "");
    ~GameUnderWine();
    GameUnderWine(const GameUnderWine&) = delete;
    GameUnderWine& operator=(const GameUnderWine&) = delete;
    bool Started() const { return pid_ > 0; }
    // The log's lines so far (CR LF taken off).
    std::vector<std::string> LogLines() const;
    int CountLogLines(const std::string& line) const;
    // Waits until the log shows `count` finished frames ("Scene ended").
    bool WaitForFrames(int count, int timeoutMs) const;
    // Exit code after the program ended by itself (-1 as 255); -1 on time-out.
    int WaitForExit(int timeoutMs);
    std::string Stderr() const;
    // The log's last lines, for a message.
    std::string LogTail(size_t lines = 6) const;
    // Seconds since the start.
    double Seconds() const;

private:
    const WindowsRunDirectory& dir_;
    pid_t pid_ = -1;
    std::string stderrFile_;
    double startedAt_ = 0.0;
};

// A path of this machine as a Windows program under Wine names it (Z:\...).
std::string WindowsPath(const std::string& unixPath);

// The newest whole screenshot in a folder (3145782 bytes, "screenN.bmp"), and
// its score N; empty and -1 when there is none.
std::string NewestScreenshot(const std::string& folder, int* score = nullptr);

}  // namespace win
