// The backend of the native Windows program: the window and its messages,
// the keys, the pause sign and the clocks through the native_*.h interface
// (this side never sees <windows.h>; native_window.h says why), the frames
// through Direct3D 9 or, where it has no device, GDI.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"

namespace platform {

// A new Windows backend; the window opens with OpenWindow. Install it with InstallBackend.
std::shared_ptr<Backend> CreateWindowsBackend();

// The program's command line (its name, then its arguments), each in UTF-8
// whatever the language: argc/argv for ReadCommandLine.
std::vector<std::string> ProgramArguments();

// For a file the program was started with (a path as the player gave it,
// relative to the folder the program started in): *path made whole, then
// the program's own folder made the working one, where the shortcut starts
// the game (Explorer starts a program for a file elsewhere). False, and why
// in *error, when either cannot be done.
bool EnterProgramFolder(const std::string& file, std::string* path, std::string* error);
// Shows a problem the player must hear of before the program ends (UTF-8)
// in the system's message box, captioned with the game's name, and waits
// until it is closed.
void ShowProblemBox(const std::string& text);

}  // namespace platform
