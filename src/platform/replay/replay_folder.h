// The run directory's folder of replays: a file per game, named after its
// score as the screenshots are (a second game of the same score replaces
// the first), the newest kKept of them kept. A folder that is missing or
// cannot be written, or a full disk, costs the replays only: one warning,
// and the game plays on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/replay/recording_backend.h"
#include "platform/replay/replay_file.h"

namespace platform {

// The folder as the game's paths spell it (beside ..//SCREENSHOTS//): the one
// home of its name in the code; the build's layout names it too.
constexpr const char* kReplayFolder = "..//REPLAYS//";
// What a replay's file name ends with.
constexpr const char* kReplayExtension = ".v3replay";

class ReplayFolder {
public:
    // How many replays the folder keeps.
    static constexpr size_t kKept = 100;

    // The folder (a path ending in a separator).
    explicit ReplayFolder(std::string folder = kReplayFolder);

    // The path of the file a game of this score is written to.
    std::string PathFor(int score) const;
    // Writes replay for a game of this score, then removes the oldest of
    // the folder's replays beyond kKept (files of other names are left
    // alone). False when it cannot be written: said once on stderr.
    bool Save(const ReplayFile& replay, int score);

private:
    void RemoveOldest() const;

    std::string folder_;
    bool warned_ = false;
};

// Wraps inner in a recorder of the whole run that writes each game's
// replay into folder as it ends, named after score() then; stateCheck is
// the recorder's (RecordingBackend).
std::shared_ptr<RecordingBackend> RecordEveryGame(std::shared_ptr<Backend> inner,
                                                  RecordingBackend::StateCheck stateCheck, std::function<int()> score,
                                                  const std::string& folder = kReplayFolder);

}  // namespace platform
