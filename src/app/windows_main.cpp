// The process entry of the native Windows program: installs the Windows
// backend, tells the platform how to know that a game is being played (for
// the pause) and runs the game. `vantora3.exe FILE` (a file dropped on the
// program) watches a replay instead; what is wrong with a file goes into a
// message box. A GUI program (linked with -mwindows): no console window, and
// stderr goes nowhere unless redirected, so warnings also go to a debugger
// and to the console it was started from (warning.h).
#include "app/replay_queries.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/replay/replay_viewer.h"
#include "platform/windows/windows_backend.h"

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    platform::SetPlayQuery(&IsGamePlayed);
    // The game itself takes no command line and no options; the viewer a file.
    if (argc == 2) {
        return platform::WatchReplay(argv[1], platform::CreateWindowsBackend(), &ReplayStateHash, &RunGame, true);
    }
    platform::InstallBackend(platform::CreateWindowsBackend());
    return RunGame();
}
