// The process entry: installs the SDL2 platform backend, recording every
// game into the run directory's replays, tells the platform how to know
// that a game is being played (for the pause and the replays) and runs the game.
#include "app/replay_queries.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/replay/replay_folder.h"
#include "platform/sdl/sdl_backend.h"

int main() {
    // The game takes no command line and no options.
    platform::SetPlayQuery(&IsGamePlayed);
    platform::InstallBackend(platform::RecordEveryGame(platform::CreateSdlBackend(), &ReplayStateHash, &ReplayScore));
    return WinMain(nullptr, nullptr, nullptr, 0);
}
