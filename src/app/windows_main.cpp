// The process entry of the native Windows program: installs the Windows
// backend, tells the platform how to know that a game is being played (for
// the pause and the replays) and runs the game, recording every game into
// the run directory's replays. `vantora3.exe FILE` (a replay dropped on the
// program or opened from Explorer; `--replay FILE` as on Linux) watches a
// replay instead, and `--check FILE` checks one; the arguments are read in
// UTF-16, so a file named in any language opens. A GUI program (linked with
// -mwindows): no console window, and stderr goes nowhere unless
// redirected, so warnings also go to a debugger and to the console it was
// started from (warning.h), and a replay that cannot be watched is said in
// a message box as well.
#include <string>
#include <vector>

#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/api/warning.h"
#include "platform/windows/windows_backend.h"

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

}  // namespace

int main() {
    platform::SetPlayQuery(&IsGamePlayed);
    // The arguments as the system keeps them, not C's argv in the code page:
    // a replay's name may be in any language.
    const std::vector<std::string> arguments = platform::ProgramArguments();
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    ProgramCommand command = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), true);
    if (command.kind == ProgramCommand::Kind::Watch) {
        // Explorer starts a program for a file in the file's folder (or its
        // own): the game's folders lie beside the program's.
        std::string path;
        std::string error;
        if (!platform::EnterProgramFolder(command.file, &path, &error)) {
            platform::Warn("%s", error.c_str());
            platform::ShowProblemBox(error);
            return 1;
        }
        command.file = path;
    }
    return RunCommand(command, &platform::CreateWindowsBackend, &RunGame, &platform::ShowProblemBox);
}
