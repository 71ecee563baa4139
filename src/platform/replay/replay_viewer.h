// Watching a replay: the file read, its game played by the game itself over
// a PlaybackBackend around the screen's backend, from start-up unseen to
// the start of the file's last game and from there at 1x (the viewer's keys
// in playback_backend.h). Watching writes no replay, and the game's log
// goes to kWatchedLogPath, so the last run's log and replays stay as they
// were. A file that cannot be read, or whose game goes apart from its
// checks, is one line on stderr naming the file and what is wrong.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/api/backend.h"
#include "platform/replay/playback_backend.h"

namespace platform {

// Where the game's log goes while a replay is watched (beside log.txt).
constexpr const char* kWatchedLogPath = "..//log//replay.txt";

// The replay a program's command line names: "--replay FILE", or, where
// loneFile (a system that opens a file by starting its program with the
// file, as Windows' Explorer does), a lone FILE; nullptr where it names none.
const char* ReplayFileArgument(int argc, char** argv, bool loneFile);

// Plays the replay at path on screen; runGame runs the game (WinMain) once
// the player is installed. Returns 0 at the replay's end or when the viewer
// leaves, 1 for a bad file or a game that went apart (said on stderr, and
// to tell where given: a system whose players see no stderr), or the
// game's own code where it failed (no window).
int WatchReplay(const std::string& path, std::shared_ptr<Backend> screen, PlaybackBackend::StateCheck stateCheck,
                const std::function<int()>& runGame, const std::function<void(const std::string&)>& tell = nullptr);

}  // namespace platform
