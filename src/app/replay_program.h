// The replay side of the three programs (Linux, Windows, the page): the
// one reading of their command line, watching a replay, and checking one
// as fast as the machine allows. The game itself takes no options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/replay_folder.h"
#include "platform/api/backend.h"

// Where the game's log goes while a replay is watched (beside log.txt).
constexpr const char* kWatchedLogPath = "..//log//replay.txt";

// What a program's command line asks for.
struct ProgramCommand {
    enum class Kind {
        Play,   // no arguments: the game
        Watch,  // --replay FILE, or (where a lone file is taken) FILE
        Check,  // --check FILE
    };
    Kind kind = Kind::Play;
    std::string file;
};

// Reads argc/argv; loneFile: a system that opens a file by starting its
// program with the file alone (Windows' Explorer) takes FILE as --replay
// FILE. Anything else is the game, which takes no options.
ProgramCommand ReadCommandLine(int argc, const char* const* argv, bool loneFile);

// Runs the game (WinMain) once its backend is installed; its exit code.
using RunGameFunction = std::function<int()>;

// Plays the game on screen (a backend of the system's own), recording every
// game into folder; returns once its replays are on the disk.
int PlayAndRecord(std::shared_ptr<platform::Backend> screen, const RunGameFunction& runGame,
                  const std::string& folder = kReplayFolder);

// Runs the command: the game, a replay watched (watchTell as WatchReplay's
// tell) or checked (its line on stdout). The program's exit code.
int RunCommand(const ProgramCommand& command, const std::function<std::shared_ptr<platform::Backend>()>& screen,
               const RunGameFunction& runGame, const std::function<void(const std::string&)>& watchTell = nullptr);

// Plays the replay at path on screen (a backend of the system's own).
// Returns 0 at the replay's end or when the viewer leaves, 1 for a file
// that cannot be watched or a game that went apart (said on stderr, and to
// tell where given: a system whose players see no stderr), or the game's
// own code where it failed (no window). A replay cut short plays to where
// it stops and says so, status 0. Records nothing; the log goes to
// kWatchedLogPath, so the last run's log and replays stay as they were.
int WatchReplay(const std::string& path, std::shared_ptr<platform::Backend> screen, const RunGameFunction& runGame,
                const std::function<void(const std::string&)>& tell = nullptr);

// What checking a replay found.
struct ReplayCheck {
    bool verified = false;  // played to its end without going apart
    std::string why;        // when not verified: why, as a line for a person
    int score = 0;          // the game's own, as it played here
    int level = 0;
    double seconds = 0;  // the game's length by its own clock
    uint64_t frames = 0;
};

// Plays the replay at path to its end without a window, a picture, sound
// or a log, as fast as the game runs; once per process (the game's
// globals serve one run). For the score server as well as --check.
ReplayCheck CheckReplay(const std::string& path, const RunGameFunction& runGame);

// The line --check prints for check (without the line's end).
std::string CheckLine(const std::string& path, const ReplayCheck& check);
