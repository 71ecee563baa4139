// The program's warnings (no sound, no gamepad, a file missing...): one
// line each, "vantora3: " and the text, on stderr. On Windows, where a GUI
// program's stderr goes nowhere, the line also goes to a debugger and to
// the console the game was started from (warning_windows.cpp). The game's
// trace (log.txt, base/log.h) is another thing and never gets them.
#pragma once

#include <string>

namespace platform {

// Writes "vantora3: ", the printf-formatted text and a line break to stderr
// in one piece, then echoes the line where the system shows it.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's own echo of a warning's line (without its line break):
// nothing on Linux and in the page, the debugger and the parent's console
// on Windows. Warn calls it.
void EchoWarning(const std::string& line);

}  // namespace platform
