#include "platform/replay/replay_viewer.h"

#include <utility>

#include "base/log.h"
#include "platform/api/warning.h"
#include "platform/replay/replay_file.h"

namespace platform {

// The caption of the viewer's message box.
constexpr char kCaption[] = "Vantora3";

int WatchReplay(const std::string& path, std::shared_ptr<Backend> screen, PlaybackBackend::StateCheck stateCheck,
                const std::function<int()>& runGame, bool inBox) {
    const auto refuse = [&](const std::string& what) {
        Warn("%s", what.c_str());
        if (inBox) screen->ShowMessageBox(kCaption, what.c_str());
        return 1;
    };
    // First of all: the game's globals log as the process ends, whatever
    // becomes of the file, and the last run's log stays as it was.
    SetLogPath(kWatchedLogPath);
    ReplayFile replay;
    std::string error;
    if (!ReadReplayFile(path, &replay, &error)) return refuse(error);
    if (replay.GameStarts().empty()) return refuse(path + ": holds no game to watch");
    const uint64_t start = replay.GameStarts().back();
    screen->SetReplaySign(true);
    auto player = std::make_shared<PlaybackBackend>(screen, std::move(replay), std::move(stateCheck));
    player->ShowFrom(start);
    InstallBackend(player);
    const int code = runGame();
    if (player->PlaybackState() == PlaybackBackend::State::Diverged) return refuse(path + ": " + player->Problem());
    return code;
}

}  // namespace platform
