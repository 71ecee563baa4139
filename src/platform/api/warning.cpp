#include "platform/api/warning.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

void Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line = "vantora3: ";
    if (length > 0) {
        const size_t prefix = line.size();
        line.resize(prefix + static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data() + prefix, static_cast<size_t>(length) + 1, format, args);
        line.resize(prefix + static_cast<size_t>(length));
    }
    va_end(args);
    // One write for the whole line, so that lines from two threads (the
    // sound's, the game's) never interleave, and flushed at once: a crash
    // or a box that waits for a click must not swallow it.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    EchoWarning(line);
}

}  // namespace platform
