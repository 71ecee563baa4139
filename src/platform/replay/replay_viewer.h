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

// Plays the replay at path on screen; runGame runs the game (WinMain) once
// the player is installed. Returns 0 at the replay's end or when the viewer
// leaves, 1 for a bad file or a game that went apart (said on stderr), or
// the game's own code where it failed (no window). With inBox, what is
// wrong also goes into the screen's message box (Windows, whose program
// has no console to say it in).
int WatchReplay(const std::string& path, std::shared_ptr<Backend> screen, PlaybackBackend::StateCheck stateCheck,
                const std::function<int()>& runGame, bool inBox = false);

}  // namespace platform
