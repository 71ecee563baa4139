// The process entry of the native Windows program: installs the Windows
// backend, tells the platform how to know that a game is being played (for
// the pause) and runs the game. A GUI program (linked with -mwindows): no
// console window, and stderr goes nowhere unless redirected, so warnings
// also go to a debugger and to the console it was started from (warning.h).
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/windows/windows_backend.h"

int main() {
    // The game takes no command line and no options.
    platform::InstallBackend(platform::CreateWindowsBackend());
    platform::SetPlayQuery(&IsGamePlayed);
    return WinMain(nullptr, nullptr, nullptr, 0);
}
