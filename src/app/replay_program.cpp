#include "app/replay_program.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/globals.h"
#include "app/replay_folder.h"
#include "app/replay_queries.h"
#include "app/rules_version.h"
#include "base/log.h"
#include "platform/api/game_inputs.h"
#include "platform/api/warning.h"
#include "platform/replay/check_backend.h"
#include "platform/replay/game_player.h"
#include "platform/replay/viewer_backend.h"

namespace {

using platform::GamePlayer;

// The player of the file at path, or null and why in *error.
std::shared_ptr<GamePlayer> Player(const std::string& path, std::string* error) {
    replay::File file;
    if (!replay::ReadFile(path, kRulesVersion, &file, error)) return nullptr;
    return std::make_shared<GamePlayer>(std::move(file), platform::PlayedGame{[](const std::vector<uint8_t>& state) {
                                                                                  return LoadGameState(state.data(),
                                                                                                       state.size());
                                                                              },
                                                                              &ReplayStateHash, &ReplayPlacesHash});
}

bool WentWrong(GamePlayer::State state) {
    return state == GamePlayer::State::Diverged || state == GamePlayer::State::Damaged;
}

}  // namespace

ProgramCommand ReadCommandLine(int argc, const char* const* argv, bool loneFile) {
    ProgramCommand command;
    if (argc <= 1) return command;
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return {ProgramCommand::Kind::Watch, argv[2]};
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return {ProgramCommand::Kind::Check, argv[2]};
    // A lone argument that is an option names no file.
    if (loneFile && argc == 2 && std::strncmp(argv[1], "--", 2) != 0) return {ProgramCommand::Kind::Watch, argv[1]};
    return command;
}

int WatchReplay(const std::string& path, std::shared_ptr<platform::Backend> screen, const RunGameFunction& runGame,
                const std::function<void(const std::string&)>& tell) {
    auto say = [&](const std::string& what) {
        platform::Warn("%s", what.c_str());
        if (tell) tell(what);
    };
    // First of all: the game's globals log as the process ends, whatever
    // becomes of the file, and the last run's log stays as it was.
    SetLogPath(kWatchedLogPath);
    std::string error;
    std::shared_ptr<GamePlayer> player = Player(path, &error);
    if (!player) {
        say(error);
        return 1;
    }
    screen->SetReplaySign(true);
    platform::InstallBackend(std::make_shared<platform::ViewerBackend>(std::move(screen)));
    platform::InstallGameInputs(player);
    const int code = runGame();
    const GamePlayer::State state = player->PlaybackState();
    if (WentWrong(state)) {
        say(path + ": " + player->Problem());
        return 1;
    }
    if (state == GamePlayer::State::CutShort || state == GamePlayer::State::Capped)
        say(path + ": " + player->Problem());
    return code;
}

ReplayCheck CheckReplay(const std::string& path, const RunGameFunction& runGame) {
    ReplayCheck check;
    // Nothing of a check is kept: no log, no screenshot, no replay.
    SetLogPath("");
    std::shared_ptr<GamePlayer> player = Player(path, &check.why);
    if (!player) return check;
    platform::InstallBackend(platform::CreateCheckBackend());
    platform::InstallGameInputs(player);
    const int code = runGame();
    platform::InstallGameInputs(nullptr);
    check.score = game.GetScore();
    check.level = game.GetLevel();
    check.seconds = static_cast<double>(player->GameNanoseconds()) / 1e9;
    check.frames = player->Frames();
    switch (player->PlaybackState()) {
        case GamePlayer::State::Finished:
            check.verified = code == 0;
            if (!check.verified) check.why = "the game could not run here (status " + std::to_string(code) + ")";
            break;
        case GamePlayer::State::Playing:
        case GamePlayer::State::Left: check.why = "the game closed before the replay's end"; break;
        default: check.why = path + ": " + player->Problem(); break;
    }
    return check;
}

std::string CheckLine(const std::string& path, const ReplayCheck& check) {
    if (!check.verified) return check.why;
    char line[256];
    std::snprintf(line, sizeof line, "%s: score %d, level %d, %.0f s of play: verified", path.c_str(), check.score,
                  check.level, check.seconds);
    return line;
}

int PlayAndRecord(std::shared_ptr<platform::Backend> screen, const RunGameFunction& runGame,
                  const std::string& folder) {
    platform::InstallBackend(std::move(screen));
    auto replays = std::make_shared<ReplayFolder>(folder);
    replays->FinishLeftovers();
    platform::InstallGameInputs(std::make_shared<platform::GameRecorder>(
        platform::RecordedGame{&SaveGameState, &ReplayStateHash, &ReplayScore}, replays));
    const int code = runGame();
    // The last game's end is on its way to the disk: the process waits for it.
    replays->Drain();
    return code;
}

int RunCommand(const ProgramCommand& command, const std::function<std::shared_ptr<platform::Backend>()>& screen,
               const RunGameFunction& runGame, const std::function<void(const std::string&)>& watchTell) {
    switch (command.kind) {
        case ProgramCommand::Kind::Watch: return WatchReplay(command.file, screen(), runGame, watchTell);
        case ProgramCommand::Kind::Check: {
            const ReplayCheck check = CheckReplay(command.file, runGame);
            std::printf("%s\n", CheckLine(command.file, check).c_str());
            std::fflush(stdout);
            return check.verified ? 0 : 1;
        }
        case ProgramCommand::Kind::Play: break;
    }
    return PlayAndRecord(screen(), runGame);
}
