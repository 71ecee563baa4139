#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/open_flags.h"

namespace {

// The path lives as long as the process: the Game's destructor logs during
// static destruction, which may run after this file's own objects are gone,
// so it is never destroyed.
std::string& LogPath() {
    static std::string* const path = new std::string("..//log//log.txt");
    return *path;
}
bool logOpened = false;

#ifdef __EMSCRIPTEN__
// In the page the log is a file in memory (web/log.js keeps it bounded)
// that only the game writes and that a crash cannot cut short: its
// descriptor stays open from line to line, sparing every line the file
// system's walk of the path and a new stream, both in JavaScript.
constexpr bool kKeepOpen = true;
#else
constexpr bool kKeepOpen = false;
#endif
int keptFd = -1;

void CloseKept() {
    if (keptFd >= 0) close(keptFd);
    keptFd = -1;
}

}  // namespace

bool Log(std::string message) {
    // No path: the log is off (a replay checked keeps nothing).
    if (LogPath().empty()) return false;
    // The first line of a run replaces the previous run's log; until one
    // line has made it to disk every call tries to truncate again. The
    // flags are those of the C library's "w" and "a+": the line goes
    // straight to the file in one write, without a stream's allocation and
    // buffer around it, as a frame writes some twenty lines. The log is a
    // text file: on Windows its lines end in CR LF.
    const bool first = !logOpened;
    const int flags = first ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_RDWR | O_CREAT | O_APPEND);
    int fd = first ? -1 : keptFd;
    while (fd < 0) {
        fd = open(LogPath().c_str(), flags | kOpenNoInherit | kOpenText, 0666);
        if (fd < 0 && errno != EINTR) return false;
    }
    message += '\n';
    // Written as plain bytes, never as a format: a '%' in a message is text.
    // A write that fails is not reported, as with the stream before it.
    const char* data = message.data();
    size_t left = message.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (kKeepOpen) {
        keptFd = fd;
    } else {
        close(fd);
    }
    if (first) logOpened = true;
    return true;
}

void SetLogPath(const std::string& path) {
    CloseKept();
    LogPath() = path;
    logOpened = false;
}
