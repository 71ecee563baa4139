#include "platform/replay/replay_viewer.h"

#include <cstring>
#include <utility>

#include "base/log.h"
#include "platform/api/warning.h"
#include "platform/replay/replay_file.h"

namespace platform {

const char* ReplayFileArgument(int argc, char** argv, bool loneFile) {
    const char* const kOption = "--replay";
    if (argc == 3 && std::strcmp(argv[1], kOption) == 0) return argv[2];
    // A lone argument that is the option itself names no file.
    if (loneFile && argc == 2 && std::strcmp(argv[1], kOption) != 0) return argv[1];
    return nullptr;
}

int WatchReplay(const std::string& path, std::shared_ptr<Backend> screen, PlaybackBackend::StateCheck stateCheck,
                const std::function<int()>& runGame, const std::function<void(const std::string&)>& tell) {
    auto problem = [&](const std::string& what) {
        Warn("%s", what.c_str());
        if (tell) tell(what);
        return 1;
    };
    // First of all: the game's globals log as the process ends, whatever
    // becomes of the file, and the last run's log stays as it was.
    SetLogPath(kWatchedLogPath);
    ReplayFile replay;
    std::string error;
    if (!ReadReplayFile(path, &replay, &error)) return problem(error);
    if (replay.GameStarts().empty()) return problem(path + ": holds no game to watch");
    const uint64_t start = replay.GameStarts().back();
    screen->SetReplaySign(true);
    auto player = std::make_shared<PlaybackBackend>(std::move(screen), std::move(replay), std::move(stateCheck));
    player->ShowFrom(start);
    InstallBackend(player);
    const int code = runGame();
    if (player->PlaybackState() == PlaybackBackend::State::Diverged) {
        return problem(path + ": " + player->Problem());
    }
    return code;
}

}  // namespace platform
