/*
 * Saves each finished game's replay into a folder, named after the game's score, and then prunes
 * the folder so that only the kKept newest files with the game's replay naming remain.
 * RecordEveryGame connects the pieces: it hands a RecordingBackend a game-ended callback that
 * calls Save on a shared ReplayFolder. A failed write warns once per ReplayFolder and skips the
 * pruning, so no replay is removed after a failed save.
 */
#include "platform/replay/replay_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/api/warning.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "replay";

// True for a name the game gives its replays: "replay", a score, the extension.
bool IsReplayName(const std::string& name) {
    const std::string_view extension = kReplayExtension;
    // Requiring more than prefix plus extension guarantees at least one character between them, so
    // front() below is valid.
    if (name.size() <= kPrefix.size() + extension.size()) return false;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
    std::string_view score(name);
    score = score.substr(kPrefix.size(), score.size() - kPrefix.size() - extension.size());
    // One leading minus is allowed, so negative scores written by PathFor match; a name that is
    // only the prefix, a minus and the extension leaves nothing and is refused.
    if (score.front() == '-') score.remove_prefix(1);
    return !score.empty() && std::all_of(score.begin(), score.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

ReplayFolder::ReplayFolder(std::string folder) : folder_(std::move(folder)) {}

std::string ReplayFolder::PathFor(int score) const {
    // folder_ is joined with no separator, so it must already end in one (or be empty for the
    // current folder).
    return folder_ + std::string(kPrefix) + std::to_string(score) + kReplayExtension;
}

bool ReplayFolder::Save(const ReplayFile& replay, int score) {
    std::string error;
    if (!WriteReplayFile(PathFor(score), replay, &error)) {
        // Once a run: a folder that cannot be written now will hardly be at the next game.
        if (!warned_) Warn("%s; playing on without saving replays", error.c_str());
        warned_ = true;
        return false;
    }
    RemoveOldest();
    return true;
}

void ReplayFolder::RemoveOldest() const {
    namespace fs = std::filesystem;
    struct Entry {
        fs::file_time_type written;
        fs::path path;
    };
    std::vector<Entry> replays;
    std::error_code error;
    // A listing error ends the loop, but the entries gathered so far are still pruned.
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (!IsReplayName(it->path().filename().string())) continue;
        std::error_code timeError;
        const fs::file_time_type written = it->last_write_time(timeError);
        if (!timeError && it->is_regular_file(timeError)) replays.push_back({written, it->path()});
    }
    if (replays.size() <= kKept) return;
    // Newest first; files written within the clock's step by name, for an order that never wavers.
    std::sort(replays.begin(), replays.end(), [](const Entry& a, const Entry& b) {
        return a.written != b.written ? a.written > b.written : a.path < b.path;
    });
    // Removal failures are ignored; a file that stays is simply counted again after the next save.
    for (size_t i = kKept; i < replays.size(); ++i) fs::remove(replays[i].path, error);
}

std::shared_ptr<RecordingBackend> RecordEveryGame(std::shared_ptr<Backend> inner,
                                                  RecordingBackend::StateCheck stateCheck, std::function<int()> score,
                                                  const std::string& folder) {
    auto recorder = std::make_shared<RecordingBackend>(std::move(inner), std::move(stateCheck));
    auto replays = std::make_shared<ReplayFolder>(folder);
    recorder->SetGameEnded(
        [replays, score = std::move(score)](const ReplayFile& run) { replays->Save(run, score ? score() : 0); });
    return recorder;
}

}  // namespace platform
