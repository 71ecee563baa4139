/*
 * Helpers for end-to-end tests that start child processes (the game, Xvfb, openbox, X tools, a
 * PulseAudio server and its recorder) and read what they leave behind. Spawn forks each child into
 * its own process group with an edited environment and redirected output, and WaitForExit polls
 * through WaitUntil for its end, killing it on timeout. The server and window classes spawn their
 * process in the constructor and SIGKILL and reap it in the destructor, so a test's processes end
 * when its objects leave scope. CaptureOutput runs a tool into a temporary file; CaptureScreen
 * hands xwd's dump to ParseXwd, and ReadBitmap reads the game's screenshots.
 */
#include "e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "run_directory.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace e2e {

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& workingDirectory, const std::string& stdoutFile, const std::string& stderrFile) {
    pid_t pid = fork();
    // The parent gets the child's PID, or -1 when fork fails; only the child goes on past this
    // line.
    if (pid != 0) return pid;

    // Child: its own process group, so nothing of ours is hit by its signals.
    setpgid(0, 0);
    // Entries apply in order, so a later entry for the same name wins: "-NAME" unsets NAME and
    // "NAME=value" sets it, e.g. {"DISPLAY=:5", "-WAYLAND_DISPLAY"}.
    for (const std::string& entry : env) {
        if (!entry.empty() && entry[0] == '-') {
            unsetenv(entry.c_str() + 1);
            continue;
        }
        const size_t eq = entry.find('=');
        // Only the first '=' splits, so "A=b=c" sets A to "b=c"; an entry with neither a leading
        // '-' nor an '=' is ignored.
        if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
    // Exit status 126 tells a failed chdir apart from 127, a failed exec; an empty directory keeps
    // the parent's.
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    auto redirect = [](const std::string& file, int target) {
        // An empty file name discards the stream; if open fails the child keeps the inherited
        // stream.
        const char* path = file.empty() ? "/dev/null" : file.c_str();
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, target);
            close(fd);
        }
    };
    redirect(stdoutFile, STDOUT_FILENO);
    redirect(stderrFile, STDERR_FILENO);
    // Standard input reads end of file at once, so no child can wait on the test's terminal.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH, so bare names such as "Xvfb" or "xdotool" work; the pointers stay
    // valid because argv lives in the child's copy of memory.
    execvp(args[0], args.data());
    // Reached only when exec failed; _exit skips the parent's atexit handlers and does not flush
    // stdio buffers copied from it.
    _exit(127);
}

// Returns the exit status, 128 plus the signal number for a child ended by a signal (SIGTERM, 15,
// gives 143), and -1 for a PID that is not positive, a timeout or any other state.
int WaitForExit(pid_t pid, int timeoutMs) {
    if (pid <= 0) return -1;
    int status = 0;
    const bool ended = WaitUntil(
        [&] {
            // WNOHANG makes each poll return at once; r is 0 while the child still runs.
            pid_t r = waitpid(pid, &status, WNOHANG);
            return r == pid;
        },
        timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        // After SIGKILL a blocking wait reaps the child, so no zombie is left.
        waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened yields an empty string; binary mode keeps the bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string MakeTempDir(const std::string& prefix) {
    // mkdtemp replaces the trailing XXXXXX and writes into the buffer it gets, hence the copy; the
    // result is "" on failure.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return "";
    return buffer.data();
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    // Errors are ignored, and an empty path, as from a failed MakeTempDir, is skipped.
    if (!path.empty()) fs::remove_all(path, ignored);
}

Xvfb::Xvfb(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd: Xvfb picks a free display and writes its number to the pipe.
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-ardelay", "200", "-arinterval", "20",
                  "-nolisten", "tcp", "-noreset"},
                 {});
    // The parent closes its write end so that, should Xvfb end without writing, read sees end of
    // file instead of waiting.
    close(fds[1]);
    std::string number;
    pollfd pfd = {fds[0], POLLIN, 0};
    // Read one byte at a time until the newline, end of file, or ten seconds without data.
    while (poll(&pfd, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // "5\n" gives ":5"; with nothing read, display_ stays empty.
    if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

WindowManager::WindowManager(const std::string& display) {
    // A home of its own, so no user's openbox settings come into play.
    home_ = MakeTempDir("vantora3-wm-");
    // --sm-disable keeps openbox from looking for a session manager.
    pid_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display, "HOME=" + home_});
    if (pid_ <= 0) return;
    // A window manager that runs marks the root window with its check window.
    const bool announced = WaitUntil(
        [&] {
            const std::string out = CaptureOutput(display, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return out.find("window id") != std::string::npos;
        },
        10000);
    if (!announced) return;
    // Openbox marks the root window before it has finished starting: a
    // window mapped in between may never be managed (and SDL then waits
    // for it to be mapped for ever). Ready once a window of another client
    // is managed, tried again until one is; the probe is gone again after.
    auto managedWindows = [&] {
        const std::string out = CaptureOutput(display, {"xprop", "-root", "_NET_CLIENT_LIST"});
        // xprop lists the managed windows' ids after '#' as hexadecimal "0x..." values; no such
        // value means no client window is managed.
        const size_t list = out.find('#');
        return list != std::string::npos && out.find("0x", list) != std::string::npos;
    };
    // Up to five probe windows, each given two seconds to be managed.
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
        const pid_t probe =
            Spawn({"xlogo", "-name", "window-manager-probe", "-geometry", "16x16+0+0"}, {"DISPLAY=" + display});
        if (probe <= 0) return;
        ready_ = WaitUntil(managedWindows, 2000);
        kill(probe, SIGKILL);
        waitpid(probe, nullptr, 0);
    }
    // Then up to five seconds for the killed probe to leave the list, so a test starts with no
    // managed window but its own.
    if (ready_) ready_ = WaitUntil([&] { return !managedWindows(); }, 5000);
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    RemoveTree(home_);
}

OtherWindow::OtherWindow(const std::string& display) : display_(display) {
    pid_ = Spawn({"xlogo", "-name", "beside-the-game", "-geometry", "64x64+0+0"}, {"DISPLAY=" + display});
    if (pid_ <= 0) return;
    WaitUntil(
        [&] {
            const std::string out = CaptureOutput(display, {"xdotool", "search", "--classname", "beside-the-game"});
            // The first line of xdotool's output is the window id; id_ stays empty if no window
            // appears within ten seconds.
            id_ = out.substr(0, out.find('\n'));
            return !id_.empty();
        },
        10000);
}

OtherWindow::~OtherWindow() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// --sync makes xdotool wait until the focus has moved before it exits.
bool OtherWindow::TakeFocus() { return Ok() && XdoTool(display_, {"windowraise", id_, "windowfocus", "--sync", id_}); }

std::string CaptureOutput(const std::string& display, const std::vector<std::string>& argv) {
    const std::string dir = MakeTempDir("vantora3-out-");
    if (dir.empty()) return "";
    const std::string file = dir + "/stdout";
    // Output is returned only if the tool exits with status 0 within ten seconds, otherwise "";
    // the temporary directory goes either way.
    pid_t pid = Spawn(argv, {"DISPLAY=" + display}, "", file);
    std::string out = WaitForExit(pid, 10000) == 0 ? ReadFile(file) : "";
    RemoveTree(dir);
    return out;
}

bool XdoTool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = Spawn(argv, {"DISPLAY=" + display});
    // True only when xdotool exits with status 0 within ten seconds.
    return WaitForExit(pid, 10000) == 0;
}

RunDirectory::RunDirectory() {
    root_ = MakeTempDir("vantora3-e2e-");
    rundir::Make(root_);
    // The game's executable appears as bin/vantora3 through a symlink, so Bin() + "/vantora3" runs
    // it from inside the run directory.
    fs::create_symlink(V3_GAME_EXE, root_ + "/bin/vantora3");
}

RunDirectory::~RunDirectory() { RemoveTree(root_); }

std::string RunDirectory::Screenshot(int score) const {
    // Score 1200 gives <root>/SCREENSHOTS/screen1200.bmp.
    return root_ + "/SCREENSHOTS/screen" + std::to_string(score) + ".bmp";
}

pid_t SpawnViewer(const RunDirectory& dir, const std::string& display, const std::string& file,
                  const std::string& name) {
    // Each viewer's output files carry its name, so several viewers in one run directory do not
    // overwrite each other.
    return Spawn({dir.Bin() + "/vantora3", "--replay", file},
                 {"DISPLAY=" + display, "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}, dir.Bin(),
                 dir.Root() + "/" + name + "-stdout.txt", dir.Root() + "/" + name + "-stderr.txt");
}

Game::Game(const RunDirectory& dir, const std::string& display)
    : Game(dir, std::vector<std::string>{"DISPLAY=" + display, "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"}) {}

Game::Game(const RunDirectory& dir, const std::vector<std::string>& env) : dir_(dir) {
    stderrFile_ = dir.Root() + "/stderr.txt";
    // SDL's dummy sound device unless the caller's entries (which come after) say otherwise.
    std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"};
    // Entries are applied in order by Spawn, so a caller's SDL_AUDIODRIVER entry or
    // "-SDL_AUDIODRIVER" overrides the dummy device.
    environment.insert(environment.end(), env.begin(), env.end());
    pid_ = Spawn({dir.Bin() + "/vantora3"}, environment, dir.Bin(), dir.Root() + "/stdout.txt", stderrFile_);
}

Game::~Game() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int Game::CountLogLines(const std::string& line) const {
    std::istringstream in(ReadFile(dir_.LogFile()));
    int count = 0;
    for (std::string l; std::getline(in, l);) {
        // Counts only whole lines equal to `line`, read afresh from the log each call.
        if (l == line) ++count;
    }
    return count;
}

bool Game::WaitForFrames(int count, int timeoutMs) const {
    return WaitUntil([&] { return CountLogLines("Scene ended") >= count; }, timeoutMs);
}

int Game::WaitForExit(int timeoutMs) {
    int status = e2e::WaitForExit(pid_, timeoutMs);
    // The PID is forgotten once reaped, so the destructor never signals a number the system may
    // have given to another process.
    pid_ = -1;
    return status;
}

std::string Game::Stderr() const { return ReadFile(stderrFile_); }

namespace {

// Little-endian: bytes 36 00 00 00 at `at` give 54; the caller must ensure data holds at+4 bytes.
uint32_t Le32(const std::string& data, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[at + i]);
    return v;
}

}  // namespace

Bitmap ReadBitmap(const std::string& path) {
    Bitmap bmp;
    const std::string data = ReadFile(path);
    bmp.fileSize = data.size();
    // 54 bytes is the 14-byte file header plus the 40-byte information header.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') {
        bmp.error = "not a bitmap file";
        return bmp;
    }
    const uint32_t offset = Le32(data, 10);
    const uint32_t headerSize = Le32(data, 14);
    bmp.width = static_cast<int32_t>(Le32(data, 18));
    const int32_t height = static_cast<int32_t>(Le32(data, 22));
    // Bits per pixel is the 16-bit field at offset 28; the upper half read with it is masked away.
    const uint16_t bpp = static_cast<uint16_t>(Le32(data, 28) & 0xFFFF);
    const uint32_t compression = Le32(data, 30);
    // Only uncompressed 32-bit bitmaps with a 40-byte header and positive (bottom-up) height are
    // read; fileSize is set even when refused.
    if (headerSize != 40 || bpp != 32 || compression != 0 || height <= 0 || bmp.width <= 0) {
        bmp.error = "unexpected header";
        return bmp;
    }
    bmp.height = height;
    // For 640 x 480 the pixels need offset + 1228800 bytes.
    const size_t need = offset + static_cast<size_t>(bmp.width) * height * 4;
    if (data.size() < need) {
        bmp.error = "file too short";
        return bmp;
    }
    bmp.pixels.resize(static_cast<size_t>(bmp.width) * height);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const size_t row = offset + static_cast<size_t>(height - 1 - y) * bmp.width * 4;
        for (int x = 0; x < bmp.width; ++x)
            bmp.pixels[static_cast<size_t>(y) * bmp.width + x] = Le32(data, row + x * 4);
    }
    bmp.ok = true;
    return bmp;
}

ScreenCapture ParseXwd(const std::string& data) {
    ScreenCapture capture;
    // The header is 25 big-endian 32-bit fields, the window's name after them.
    constexpr size_t kFields = 25;
    if (data.size() < kFields * 4) {
        capture.error = "no xwd header";
        return capture;
    }
    auto field = [&](size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
        return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
    };
    // Field numbers follow the XWD header: 4 and 5 are the size, 7 the byte order, 11 and 12 the
    // pixel and line sizes, 14 to 16 the channel masks, 19 the colour map count.
    const uint32_t headerSize = field(0), version = field(1), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                   greenMask = field(15), blueMask = field(16), colours = field(19);
    // Version 7, ZPixmap images (format 2) of 24- or 32-bit pixels with 8-bit channels.
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || redMask != 0xFF0000u ||
        greenMask != 0xFF00u || blueMask != 0xFFu) {
        capture.error = "unexpected xwd image: version " + std::to_string(version) + ", format " +
                        std::to_string(format) + ", " + std::to_string(bitsPerPixel) + " bits";
        return capture;
    }
    // Each colour map entry is 12 bytes: pixel, red, green, blue, flags, pad.
    const size_t start = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    const uint32_t bytes = bitsPerPixel / 8;
    // Each line must hold `width` pixels and the data all `height` lines before any pixel is read.
    if (bytesPerLine < width * bytes || data.size() < start + static_cast<size_t>(bytesPerLine) * height) {
        capture.error = "xwd image shorter than its header says";
        return capture;
    }
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
    capture.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(data.data()) + start + static_cast<size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* b = row + bytes * x;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i) {
                // The least significant byte first, or the most.
                v |= uint32_t{b[byteOrder == 0 ? i : bytes - 1 - i]} << (8 * i);
            }
            // Only the 24 colour bits are kept, so a 32-bit pixel's top byte never affects
            // comparisons.
            capture.pixels[static_cast<size_t>(y) * width + x] = v & 0xFFFFFFu;
        }
    }
    capture.ok = true;
    return capture;
}

ScreenCapture CaptureScreen(const std::string& display) {
    const std::string data = CaptureOutput(display, {"xwd", "-root", "-silent"});
    // Empty output means xwd failed or ran past its ten seconds.
    if (data.empty()) {
        ScreenCapture failed;
        failed.error = "xwd gave nothing";
        return failed;
    }
    return ParseXwd(data);
}

PulseServer::PulseServer() {
    dir_ = MakeTempDir("vantora3-pulse-");
    Start();
}

PulseServer::~PulseServer() {
    Stop();
    RemoveTree(dir_);
}

bool PulseServer::Start() {
    // While a server process is known, a second Start changes nothing and repeats the last result.
    if (server_ > 0) return ok_;
    // Started as a user's server would be (also as root, where CI runs): no
    // configuration of the machine's, a null sink, a socket of its own and
    // anonymous clients; never exiting while idle.
    server_ = Spawn({"pulseaudio", "--daemonize=no", "--system=false", "-n", "--exit-idle-time=-1", "--disallow-exit",
                     "--use-pid-file=no", "--log-target=stderr",
                     "--load=module-null-sink sink_name=v3sink rate=" + std::to_string(kRate),
                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir_ + "/native"},
                    {"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "PULSE_RUNTIME_PATH=" + dir_,
                     "PULSE_STATE_PATH=" + dir_, "-DISPLAY", "-DBUS_SESSION_BUS_ADDRESS"},
                    "", "", dir_ + "/server.log");
    if (server_ <= 0) return false;
    std::vector<std::string> env = ClientEnvironment();
    // Ready once "pactl info" succeeds; each try gets five seconds, all of them ten.
    ok_ = WaitUntil([&] { return WaitForExit(Spawn({"pactl", "info"}, env), 5000) == 0; }, 10000);
    return ok_;
}

void PulseServer::Stop() {
    // The recorder stops before the server it records from; each gets SIGTERM and is killed after
    // five seconds.
    for (pid_t* pid : {&recorder_, &server_}) {
        if (*pid <= 0) continue;
        kill(*pid, SIGTERM);
        WaitForExit(*pid, 5000);  // killed outright should it not end
        *pid = -1;
    }
    ok_ = false;
}

std::vector<std::string> PulseServer::ClientEnvironment() const {
    // SDL_AUDIODRIVER is unset so a value from elsewhere in a caller's environment does not keep
    // the client off the server.
    return {"PULSE_SERVER=unix:" + dir_ + "/native", "PULSE_RUNTIME_PATH=" + dir_, "HOME=" + dir_, "-SDL_AUDIODRIVER"};
}

bool PulseServer::StartRecording() {
    // The last recording goes first: until the recorder has made its file,
    // none is there to be read.
    std::error_code ignored;
    fs::remove(dir_ + "/recording.raw", ignored);
    recorder_ = Spawn({"parec", "--device=v3sink.monitor", "--format=s16le", "--rate=" + std::to_string(kRate),
                       "--channels=1", "--latency-msec=10", "--raw"},
                      ClientEnvironment(), "", dir_ + "/recording.raw", dir_ + "/parec.log");
    // Started only once the file holds a sample, so a test does not read a recording that has not
    // begun.
    return recorder_ > 0 && WaitUntil([&] { return RecordedSamples() > 0; }, 5000);
}

size_t PulseServer::RecordedSamples() const {
    std::error_code error;
    const auto size = fs::file_size(dir_ + "/recording.raw", error);
    // Samples are mono 16-bit, two bytes each: 4800 bytes make 2400 samples; a missing file counts
    // as 0.
    return error ? 0 : static_cast<size_t>(size / 2);
}

std::vector<float> PulseServer::Recording() const { return Pcm16Samples<float>(ReadFile(dir_ + "/recording.raw")); }

std::string PulseServer::Log() const { return ReadFile(dir_ + "/server.log") + ReadFile(dir_ + "/parec.log"); }

size_t LogWatch::Size() const { return ReadFile(file_).size(); }

size_t LogWatch::Growth(int ms) const {
    // Reads the whole file twice, ms milliseconds apart, and returns how many bytes were added.
    const size_t before = Size();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return Size() - before;
}

bool LogWatch::WaitForStill(int timeoutMs) const {
    // Still means no growth during one half-second window; each try takes at least that long.
    return WaitUntil([&] { return Growth(500) == 0; }, timeoutMs);
}

bool LogWatch::WaitForGrowth(int timeoutMs) const {
    // Growth is measured against the size when the call begins, not when the watch was made.
    const size_t before = Size();
    return WaitUntil([&] { return Size() > before; }, timeoutMs);
}

}  // namespace e2e
