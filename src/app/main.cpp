// The process entry: installs the SDL2 platform backend, tells the platform
// how to know that a game is being played (for the pause and the replays)
// and runs the game, recording every game into the run directory's
// replays. `vantora3 --replay FILE` watches a replay instead.

#include "app/replay_queries.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/replay/replay_folder.h"
#include "platform/replay/replay_viewer.h"
#include "platform/sdl/sdl_backend.h"

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    platform::SetPlayQuery(&IsGamePlayed);
    // The game itself takes no command line and no options; the viewer one.
    if (const char* replay = platform::ReplayFileArgument(argc, argv, false)) {
        return platform::WatchReplay(replay, platform::CreateSdlBackend(), &ReplayStateHash, &RunGame);
    }
    platform::InstallBackend(platform::RecordEveryGame(platform::CreateSdlBackend(), &ReplayStateHash, &ReplayScore));
    return RunGame();
}
