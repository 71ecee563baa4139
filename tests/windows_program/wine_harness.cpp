/*
 * Implements the Wine side of the Windows program's tests: finding Wine's loader and server,
 * making and removing a throwaway prefix, starting the program from a copied run directory, and
 * parsing what Windows programs leave behind. Every process spawned here gets WinePrefix::Env,
 * with the caller's entries appended after it. The prefix's constructor and destructor, and
 * GameUnderWine before each start, wait for the prefix's server, so each program meets either no
 * server or one that is settling. UnpackedZip unpacks the zip once per process, and each
 * WindowsRunDirectory copies that folder so tests cannot disturb one another. The registry, shell
 * link and CR LF readers only parse file contents.
 */
#include "wine_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "e2e_harness.h"

namespace fs = std::filesystem;

namespace win {

namespace {

// No Mono or Gecko (nothing here needs .NET or HTML, and Wine would ask to
// download them), and no desktop menu entries for the Start menu's shortcuts.
const std::string kOverrides = "mscoree=;mshtml=;winemenubuilder.exe=d";

// Seconds on the monotonic clock, so MadeInSeconds and Seconds are unaffected by wall-clock
// changes; only the difference between two calls means anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Reads an unsigned little-endian integer of width bytes (at most 4) at offset at, shifting in
// from the last byte down to the first; e.g. bytes 4C 00 00 00 give 0x4C. The caller keeps at +
// width within data.
uint32_t Le(const std::string& data, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
}

// UTF-16LE as Wine writes a link's strings, for the ASCII the tests compare.
std::string Narrow(const std::string& data, size_t at, size_t characters) {
    std::string text;
    for (size_t i = 0; i < characters; ++i) {
        // Each character takes two bytes, so character i starts at at + 2 * i.
        const uint32_t c = Le(data, at + 2 * i, 2);
        // Some writers count the terminating zero too.
        if (c == 0) break;
        // Anything above ASCII becomes a single '?', which keeps one output byte per character.
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

}  // namespace

std::string Setting(const char* name) {
    // std::getenv gives null for an unset name, and a std::string cannot be built from null, hence
    // the check.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WineLoader() {
    // The first executable candidate wins, the 64-bit loaders before plain wine; if none is
    // executable, the bare name is returned.
    for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return "wine64";
}

std::string WineServer() {
    // The server is looked for beside the loader first, so the loader and server come from one
    // install; e.g. /usr/lib/wine/wine64 gives /usr/lib/wine/wineserver.
    const std::string beside = fs::path(WineLoader()).parent_path() / "wineserver";
    return access(beside.c_str(), X_OK) == 0 ? beside : "wineserver";
}

WinePrefix::WinePrefix() {
    root_ = e2e::MakeTempDir("vantora3-wine-");
    // Nothing else is made and ok_ stays false; the destructor then skips its cleanup because
    // root_ is empty.
    if (root_.empty()) {
        error_ = "no temporary folder";
        return;
    }
    dir_ = root_ + "/prefix";
    home_ = root_ + "/home";
    // home_ must exist before wineboot runs, since Env points HOME and the XDG folders into it.
    fs::create_directories(home_);
    const double start = Now();
    // No extra entries are given, so wineboot runs without a display; it gets two minutes.
    const int booted = Run({"wineboot", "-i"}, {}, 120000);
    // A zero exit is not enough: the server must also have ended, having written the registry, and
    // user.reg must exist.
    ok_ = booted == 0 && WaitForServer(60000) && e2e::FileExists(UserRegistry());
    // The time includes the wait for the server.
    madeIn_ = Now() - start;
    if (!ok_) error_ = "wineboot -i gave " + std::to_string(booted) + " and no prefix in " + dir_;
}

WinePrefix::~WinePrefix() {
    if (root_.empty()) return;
    // Every program still running in this prefix ends with its server.
    const pid_t pid = e2e::Spawn({WineServer(), "-k"}, Env());
    e2e::WaitForExit(pid, 10000);
    // The spawned -k only asks; waiting with -w until the server is gone keeps the tree removal
    // below from racing a server still writing into the prefix.
    WaitForServer(10000);
    e2e::RemoveTree(root_);
}

std::vector<std::string> WinePrefix::Env() const {
    // WINEDEBUG=-all silences Wine's debug channels. The '-DISPLAY' and '-WAYLAND_DISPLAY' entries
    // go with running without a display unless a later entry names one, as Run's env and
    // GameUnderWine add after these.
    return {"WINEPREFIX=" + dir_,
            "WINEARCH=win64",
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=" + kOverrides,
            "HOME=" + home_,
            "XDG_DATA_HOME=" + home_ + "/.local/share",
            "XDG_CONFIG_HOME=" + home_ + "/.config",
            "-DISPLAY",
            "-WAYLAND_DISPLAY"};
}

std::string WinePrefix::UserDir() const {
    std::error_code error;
    // A missing users folder sets error and yields no entries, so the result is empty rather than
    // an exception. Public is skipped; the first other folder in directory order wins.
    for (const auto& entry : fs::directory_iterator(dir_ + "/drive_c/users", error)) {
        const std::string name = entry.path().filename().string();
        if (name != "Public" && entry.is_directory()) return entry.path().string();
    }
    return "";
}

std::string WinePrefix::UnixPath(const std::string& windowsPath) const {
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || windowsPath[2] != '\\') return "";
    std::string rest = windowsPath.substr(3);
    for (char& c : rest) c = c == '\\' ? '/' : c;
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    if (drive == 'z') return "/" + rest;
    if (drive == 'c') return dir_ + "/drive_c/" + rest;
    return "";
}

int WinePrefix::Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
                    const std::string& workingDirectory, const std::string& stdoutFile) const {
    // The loader runs argv's first entry as the Windows program; e.g. {"wineboot", "-i"} becomes
    // {loader, "wineboot", "-i"}.
    std::vector<std::string> command = {WineLoader()};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<std::string> environment = Env();
    // env comes after Env so that its entries, such as a DISPLAY, take effect over the prefix's.
    environment.insert(environment.end(), env.begin(), env.end());
    const pid_t pid = e2e::Spawn(command, environment, workingDirectory, stdoutFile);
    return e2e::WaitForExit(pid, timeoutMs);
}

std::vector<std::string> WinePrefix::SilentEnv() const {
    // WINEDLLOVERRIDES repeats kOverrides because this entry replaces Env's whole value, adding
    // winealsa.drv=d to turn off Wine's ALSA driver. PULSE_SERVER names a socket path in the
    // prefix that this harness never creates, and PULSE_RUNTIME_PATH is dropped so it cannot point
    // elsewhere.
    return {"WINEDLLOVERRIDES=" + kOverrides + ";winealsa.drv=d", "PULSE_SERVER=unix:" + dir_ + "/no-sound-server",
            "-PULSE_RUNTIME_PATH"};
}

bool WinePrefix::WaitForServer(int timeoutMs) const {
    // wineserver -w blocks until the prefix's server has exited. False on time-out or a non-zero
    // status.
    const pid_t pid = e2e::Spawn({WineServer(), "-w"}, Env());
    return e2e::WaitForExit(pid, timeoutMs) == 0;
}

WinePrefix& SharedPrefix() {
    // Constructed on the first call and destroyed at program exit, which ends its server and
    // removes its folder.
    static WinePrefix prefix;
    return prefix;
}

RegistryFile ReadRegistry(const std::string& file) {
    RegistryFile registry;
    std::istringstream in(e2e::ReadFile(file));
    std::string key;
    // Drops each backslash and keeps the character after it literally, so a doubled backslash
    // becomes one and an escaped quote becomes a quote; a lone backslash at the end is kept.
    auto unescape = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            out += text[i];
        }
        return out;
    };
    for (std::string line; std::getline(in, line);) {
        // The header line sets ok; without it ok stays false, though keys and values are still
        // collected.
        if (line.rfind("WINE REGISTRY", 0) == 0) registry.ok = true;
        if (!line.empty() && line[0] == '[') {
            // The key path ends at "] "; e.g. [Software\\Wine] 1234 gives Software\Wine. Without
            // that separator, everything after "[" is taken.
            const size_t end = line.find("] ");
            key = unescape(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
            registry.keys.insert(key);
            continue;
        }
        // Only lines after a key that start with a quoted name or @ are values; others, such as
        // lines starting with # or spaces, are skipped.
        if (key.empty() || line.empty() || (line[0] != '"' && line[0] != '@')) continue;
        // "Name"="text", "Name"=dword:00000001, @="default".
        std::string name;
        size_t at = 0;
        if (line[0] == '@') {
            // @ is the default value and is stored under an empty name.
            at = 1;
        } else {
            at = 1;
            // A backslash in the name escapes the next character, so an escaped quote does not end
            // the name.
            while (at < line.size() && line[at] != '"') {
                if (line[at] == '\\') ++at;
                name += line[at++];
            }
            // Steps past the closing quote; the next character must be '='.
            ++at;
        }
        if (at >= line.size() || line[at] != '=') continue;
        std::string value = line.substr(at + 1);
        // Only quoted values are unquoted and unescaped; dword: and hex: values stay as written.
        // E.g. "Path"="C:\\x" stores C:\x under Path.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = unescape(value.substr(1, value.size() - 2));
        }
        // A name repeated under one key keeps its last value.
        registry.values[key][name] = value;
    }
    return registry;
}

ShellLink ReadShellLink(const std::string& path) {
    ShellLink link;
    const std::string data = e2e::ReadFile(path);
    // The header: its size (0x4C), the shell link's class id, the flags.
    if (data.size() < 0x4C || Le(data, 0, 4) != 0x4C) {
        link.error = "not a shell link: " + path;
        return link;
    }
    // The link flags are the 32-bit word at offset 0x14 of the header.
    const uint32_t flags = Le(data, 0x14, 4);
    constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                       kHasWorkingDir = 0x10, kHasArguments = 0x20, kIsUnicode = 0x80;
    size_t at = 0x4C;
    // The ID list is skipped whole: a 2-byte size and then that many bytes; e.g. size 0x120 moves
    // at by 0x122.
    if ((flags & kHasIdList) != 0) at += 2 + Le(data, at, 2);
    if ((flags & kHasLinkInfo) != 0) {
        // Every field read below lies within 28 bytes of at.
        if (at + 28 > data.size()) {
            link.error = "link information cut short";
            return link;
        }
        // size covers the whole link-info block, so at jumps past it whatever else the block
        // holds.
        const uint32_t size = Le(data, at, 4);
        // The local base path, as ANSI text (the Unicode one is optional).
        const uint32_t baseOffset = Le(data, at + 16, 4);
        // A local base path exists only when bit 1 of the link-info flags is set; its offset
        // counts from the block's start, and the path runs to the next zero byte.
        if ((Le(data, at + 8, 4) & 1) != 0 && at + baseOffset < data.size()) {
            link.target = data.c_str() + at + baseOffset;
        }
        at += size;
    }
    // Then the strings, each with its length in characters first, in this order.
    auto next = [&](uint32_t flag, std::string* out) {
        if ((flags & flag) == 0) return true;
        if (at + 2 > data.size()) return false;
        const size_t count = Le(data, at, 2);
        const size_t bytes = (flags & kIsUnicode) != 0 ? 2 * count : count;
        if (at + 2 + bytes > data.size()) return false;
        *out = (flags & kIsUnicode) != 0 ? Narrow(data, at + 2, count) : data.substr(at + 2, count);
        at += 2 + bytes;
        return true;
    };
    // name and relativePath are read only to move at past them to the later strings, so the order
    // of the calls matters.
    std::string name, relativePath;
    if (!next(kHasName, &name) || !next(kHasRelativePath, &relativePath) ||
        !next(kHasWorkingDir, &link.workingDirectory) || !next(kHasArguments, &link.arguments)) {
        link.error = "link strings cut short";
        return link;
    }
    // The local base path is required: a link whose strings parsed but which names no such path is
    // not ok.
    link.ok = !link.target.empty();
    if (!link.ok) link.error = "the link names no local path";
    return link;
}

std::vector<std::string> CrlfLines(const std::string& text, int* bareLineFeeds) {
    std::vector<std::string> lines;
    int bare = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // i > start keeps an empty line from looking back into the previous line; e.g. "a\r\n\nb"
        // gives a, an empty line and b, with one bare line feed.
        const bool crlf = i > start && text[i - 1] == '\r';
        bare += crlf ? 0 : 1;
        lines.push_back(text.substr(start, i - start - (crlf ? 1 : 0)));
        start = i + 1;
    }
    // A last line without a terminator is still returned and not counted as bare; a text ending in
    // a line feed adds no empty last line.
    if (start < text.size()) lines.push_back(text.substr(start));
    if (bareLineFeeds != nullptr) *bareLineFeeds = bare;
    return lines;
}

const std::string& UnpackedZip() {
    // The lambda runs once, on the first call; its result, empty on failure too, is kept for the
    // whole run, so a failed unzip is not retried.
    static const std::string folder = [] {
        const std::string zip = Setting("V3_WINDOWS_ZIP");
        // parent is static so that the Remover below, which captures nothing, can refer to it.
        static const std::string parent = e2e::MakeTempDir("vantora3-zip-");
        if (zip.empty() || parent.empty()) return std::string();
        const pid_t pid = e2e::Spawn({"unzip", "-q", zip, "-d", parent}, {});
        if (e2e::WaitForExit(pid, 60000) != 0) return std::string();
        // Removed with the test run.
        static const struct Remover {
            // A static local is destroyed at program exit, removing the unpacked tree; it is
            // constructed only once unzip has succeeded.
            ~Remover() { e2e::RemoveTree(parent); }
        } remover;
        std::error_code error;
        // The first folder found is taken as the zip's one top folder.
        for (const auto& entry : fs::directory_iterator(parent, error)) {
            if (entry.is_directory()) return entry.path().string();
        }
        return std::string();
    }();
    return folder;
}

WindowsRunDirectory::WindowsRunDirectory(const std::string& without) {
    const std::string shipped = UnpackedZip();
    parent_ = e2e::MakeTempDir("vantora3-win-");
    // On failure root_ stays empty and ok_ false; the destructor still removes parent_.
    if (shipped.empty() || parent_.empty()) return;
    // The copy keeps the shipped folder's name, e.g. parent_/Vantora3 when that is the zip's top
    // folder.
    root_ = parent_ + "/" + fs::path(shipped).filename().string();
    std::error_code error;
    fs::copy(shipped, root_, fs::copy_options::recursive, error);
    // without is relative to the copy's root, e.g. a folder name gives a run directory lacking
    // that folder; ok_ then also needs the program to be there.
    if (!without.empty()) fs::remove_all(root_ + "/" + without, error);
    ok_ = !error && e2e::FileExists(Program());
}

WindowsRunDirectory::~WindowsRunDirectory() { e2e::RemoveTree(parent_); }

// The path is only built; the file is not checked.
std::string WindowsRunDirectory::LogFile() const { return root_ + "/" + V3_LOG_FOLDER + "/log.txt"; }

std::string WindowsRunDirectory::ScreenshotFolder() const { return root_ + "/" + V3_SCREENSHOT_FOLDER; }

GameUnderWine::GameUnderWine(const WinePrefix& prefix, const WindowsRunDirectory& dir, const std::string& display,
                             const std::vector<std::string>& env, const std::vector<std::string>& arguments,
                             const std::string& workingFolder)
    : dir_(dir) {
    // stderr goes to a file inside the run directory and is removed with it.
    stderrFile_ = dir.Root() + "/stderr.txt";
    std::vector<std::string> environment = prefix.Env();
    // No sound server unless the test's entries (which come after) name one,
    // so that no test plays through the machine's speakers by chance.
    const std::vector<std::string> silent = prefix.SilentEnv();
    // Order matters: Env, then SilentEnv, then DISPLAY, then the test's entries, each later entry
    // taking effect over an earlier one, so a test can name a sound server or another display.
    environment.insert(environment.end(), silent.begin(), silent.end());
    environment.push_back("DISPLAY=" + display);
    environment.insert(environment.end(), env.begin(), env.end());
    // The prefix's server of the last program ends a moment after it: a
    // program that starts just then ends at once with no word (status 0 or
    // 1), as if it had failed. Started once that server is gone, it starts
    // a server of its own. (A busy machine makes the moment likelier.)
    prefix.WaitForServer(60000);
    // Taken after the wait, so Seconds measures the program's own run and not the wait for the
    // previous server.
    startedAt_ = Now();
    std::vector<std::string> argv = {WineLoader(), dir.Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The working folder defaults to bin; stdout and stderr go to files in the run directory.
    // Started reports whether Spawn gave a positive PID.
    pid_ = e2e::Spawn(argv, environment, workingFolder.empty() ? dir.Bin() : workingFolder, dir.Root() + "/stdout.txt",
                      stderrFile_);
}

GameUnderWine::~GameUnderWine() {
    // A program still running is killed outright and reaped so it leaves no zombie; after
    // WaitForExit pid_ is -1 and nothing is signalled.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Rereads the whole log file on every call.
std::vector<std::string> GameUnderWine::LogLines() const { return CrlfLines(e2e::ReadFile(dir_.LogFile())); }

int GameUnderWine::CountLogLines(const std::string& line) const {
    int count = 0;
    // Counts exact whole-line matches; CrlfLines has already taken off the carriage return.
    for (const std::string& l : LogLines()) count += l == line ? 1 : 0;
    return count;
}

bool GameUnderWine::WaitForFrames(int count, int timeoutMs) const {
    // e2e::WaitUntil repeats the check, and each check rereads the whole log.
    return e2e::WaitUntil([&] { return CountLogLines("Scene ended") >= count; }, timeoutMs);
}

int GameUnderWine::WaitForExit(int timeoutMs) {
    const int status = e2e::WaitForExit(pid_, timeoutMs);
    // pid_ is cleared whatever the status, so the destructor no longer signals or reaps this
    // process.
    pid_ = -1;
    return status;
}

std::string GameUnderWine::Stderr() const { return e2e::ReadFile(stderrFile_); }

std::string GameUnderWine::LogTail(size_t lines) const {
    const std::vector<std::string> log = LogLines();
    std::string tail = "; the log ends:";
    // Starts lines from the end, or at 0 for a shorter log; e.g. 10 lines with lines = 6 gives
    // entries 4 to 9. The leading text is meant to follow a failure message.
    for (size_t i = log.size() > lines ? log.size() - lines : 0; i < log.size(); ++i) tail += "\n  " + log[i];
    return tail;
}

double GameUnderWine::Seconds() const { return Now() - startedAt_; }

std::string NewestScreenshot(const std::string& folder, int* score) {
    std::string newest;
    fs::file_time_type newestTime;
    int newestScore = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Only finished files: the game writes a temporary one and renames it.
        if (name.rfind("screen", 0) != 0 || name.size() <= 10 || name.compare(name.size() - 4, 4, ".bmp") != 0)
            continue;
        // A failed size read sets error and returns a value that does not match, so that file is
        // skipped too.
        if (entry.file_size(error) != 3145782u) continue;
        const fs::file_time_type time = entry.last_write_time(error);
        // Only strictly older files are skipped, so on equal times the later entry in directory
        // order wins.
        if (!newest.empty() && time < newestTime) continue;
        newest = entry.path().string();
        newestTime = time;
        // The score is the text between screen and .bmp; e.g. screen1234.bmp gives 1234, and text
        // atoi cannot read gives 0.
        newestScore = std::atoi(name.substr(6, name.size() - 10).c_str());
    }
    if (score != nullptr) *score = newestScore;
    return newest;
}

std::string WindowsPath(const std::string& unixPath) {
    // The reverse of UnixPath for drive Z; e.g. /tmp/a b/c.txt gives Z:\tmp\a b\c.txt. An absolute
    // path is needed for a backslash to follow Z:.
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace win
