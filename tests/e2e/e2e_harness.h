// Helpers for the end-to-end tests: an Xvfb of our own on a free display,
// the real game started in a private run directory, xdotool key presses,
// and reading the screenshots it writes. Only processes started here are
// ever signalled, by their PIDs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Runs a program (argv[0] searched in PATH) with extra environment entries;
// returns its PID, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& workingDirectory = "", const std::string& stdoutFile = "",
            const std::string& stderrFile = "");

// Waits up to timeoutMs for the process to end; returns its exit status
// (signals as 128 + n), or -1 on time-out (the process is then killed).
int WaitForExit(pid_t pid, int timeoutMs);

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Sleeps in small steps until condition() holds or the time runs out.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs);
// A new empty directory under the system's temporary directory.
std::string MakeTempDir(const std::string& prefix);
void RemoveTree(const std::string& path);

// An Xvfb server on a display it picks itself, width x height x 24 (the
// game's own 1024x768 unless told), key repeat after 200 ms every 20 ms;
// stopped (SIGKILL of its own PID) on destruction.
class Xvfb {
public:
    explicit Xvfb(int width = 1024, int height = 768);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool Ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; }  // e.g. ":17"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A window manager (openbox) on a display, as a desktop has one; ready once
// it has announced itself on the root window and managed a window of
// another client (xlogo, closed again). Stopped on destruction.
class WindowManager {
public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Ok() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string home_;
};

// Another program's small window (xlogo) in the display's top-left corner,
// as a desktop has beside the game; closed on destruction.
class OtherWindow {
public:
    explicit OtherWindow(const std::string& display);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    bool Ok() const { return !id_.empty(); }
    // Gives it the keyboard focus, taking it from the game.
    bool TakeFocus();

private:
    std::string display_;
    pid_t pid_ = -1;
    std::string id_;  // its X window id
};

// Runs a program on the display and returns what it printed on stdout
// (empty on failure or time-out).
std::string CaptureOutput(const std::string& display, const std::vector<std::string>& argv);

// Presses keys on the display: "key F1", or "keydown Right" ... "keyup Right".
bool XdoTool(const std::string& display, const std::vector<std::string>& args);

// A private run directory laid out as the build's (art and sounds linked,
// empty log and screenshot folders) with the game in bin; removed on
// destruction.
class RunDirectory {
public:
    RunDirectory();
    ~RunDirectory();
    const std::string& Root() const { return root_; }
    std::string Bin() const { return root_ + "/bin"; }
    std::string LogFile() const { return root_ + "/log/log.txt"; }
    std::string Screenshot(int score) const;

private:
    std::string root_;
};

// Starts the Linux program of dir watching the replay file (`vantora3
// --replay file`) on the X display, silent, its output in dir's root as
// NAME-stdout.txt and NAME-stderr.txt; returns its PID, or -1.
pid_t SpawnViewer(const RunDirectory& dir, const std::string& display, const std::string& file,
                  const std::string& name);

// A game's log, watched for growth: a paused game writes nothing to it.
class LogWatch {
public:
    explicit LogWatch(const RunDirectory& dir) : file_(dir.LogFile()) {}
    // Any log file, by its path.
    explicit LogWatch(std::string file) : file_(std::move(file)) {}
    size_t Size() const;
    // How much the log grows over the given time.
    size_t Growth(int ms) const;
    // Until the log stands still for half a second (the frame under way when
    // a pause came has ended), at most timeoutMs.
    bool WaitForStill(int timeoutMs) const;
    // Until the log grows, at most timeoutMs.
    bool WaitForGrowth(int timeoutMs) const;

private:
    std::string file_;
};

// The game running in a run directory on a display. Its sound goes to
// SDL's dummy device unless env (entries as for Spawn) says otherwise, so
// that no test plays through the machine's speakers by chance.
class Game {
public:
    // On an X display (no Wayland socket, SDL's own choice of driver).
    Game(const RunDirectory& dir, const std::string& display);
    // With these environment entries ("NAME=value", or "-NAME" to unset).
    Game(const RunDirectory& dir, const std::vector<std::string>& env);
    ~Game();
    bool Started() const { return pid_ > 0; }
    // Waits until the log shows `count` finished frames ("Scene ended").
    bool WaitForFrames(int count, int timeoutMs) const;
    int CountLogLines(const std::string& line) const;
    // Exit status after the game ended by itself; -1 on time-out.
    int WaitForExit(int timeoutMs);
    std::string Stderr() const;

private:
    const RunDirectory& dir_;
    pid_t pid_ = -1;
    std::string stderrFile_;
};

// A PulseAudio server of our own, as a desktop's would serve the game: a
// null sink in a private runtime directory, reached through a socket there.
// The sink's monitor can be recorded (parec) to hear what the game played.
// Server and recorder are stopped (their own PIDs) on destruction.
class PulseServer {
public:
    static constexpr int kRate = 44100;
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    // Whether the server answers.
    bool Ok() const { return ok_; }
    // Stops the server and the recorder, as a sound server that goes away
    // does (its clients lose their connection).
    void Stop();
    // Starts the server again on the same socket; whether it answers.
    bool Start();
    // Environment entries (for Spawn) that lead a client to this server.
    std::vector<std::string> ClientEnvironment() const;
    // Starts recording the sink's monitor (a new recording, after a Start
    // too): mono, 16 bits, kRate; false on failure.
    bool StartRecording();
    // Samples recorded so far.
    size_t RecordedSamples() const;
    // The recording so far, in [-1, 1).
    std::vector<float> Recording() const;
    // The server's own messages.
    std::string Log() const;

private:
    std::string dir_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
    bool ok_ = false;
};

// A 32-bit bottom-up BMP as written by the game.
struct Bitmap {
    bool ok = false;
    std::string error;
    size_t fileSize = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top-down, 0xAARRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Bitmap ReadBitmap(const std::string& path);

// The whole screen of a display as xwd (from x11-apps) dumps its root
// window: true-colour pixels of 24 or 32 bits, as Xvfb's depth 24 gives.
struct ScreenCapture {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top-down, 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
ScreenCapture CaptureScreen(const std::string& display);
// Reads an xwd dump (the X Window Dump format: a big-endian header, then
// the colour map, then the image rows).
ScreenCapture ParseXwd(const std::string& data);

}  // namespace e2e

#include "e2e_harness_inl.h"
