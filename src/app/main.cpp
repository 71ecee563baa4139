// The process entry: installs the SDL2 platform backend, tells the platform
// how to know that a game is being played (for the pause and the replays)
// and runs the game, recording every game into the run directory's
// replays. `vantora3 --replay FILE` watches a replay instead, and
// `vantora3 --check FILE` checks one (replay_program.h).

#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/sdl/sdl_backend.h"

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    platform::SetPlayQuery(&IsGamePlayed);
    return RunCommand(ReadCommandLine(argc, argv, false), &platform::CreateSdlBackend, &RunGame);
}
