#include "app/replay_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/rules_version.h"
#include "platform/api/warning.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "replay";

// True for a name the game gives its replays: "replay", a score, the extension.
bool IsReplayName(const std::string& name) {
    const std::string_view extension = kReplayExtension;
    if (name.size() <= kPrefix.size() + extension.size()) return false;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
    std::string_view score(name);
    score = score.substr(kPrefix.size(), score.size() - kPrefix.size() - extension.size());
    if (score.front() == '-') score.remove_prefix(1);
    return !score.empty() && std::all_of(score.begin(), score.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// This process's own ".part": another copy of the game running beside
// this one writes its own.
std::string PartName() {
#ifdef _WIN32
    const long id = static_cast<long>(_getpid());
#else
    const long id = static_cast<long>(getpid());
#endif
    return "playing-" + std::to_string(id) + kReplayExtension + kPartSuffix;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ReplayFolder::ReplayFolder(std::string folder)
    : folder_(std::move(folder)),
      part_(folder_ + PartName()),
      writer_([this](const std::string& what) { Warn(what); }) {}

ReplayFolder::~ReplayFolder() { writer_.Drain(); }

void ReplayFolder::Warn(const std::string& what) {
    // Once a run: a folder that cannot be written now will hardly be at the next game.
    if (!warned_.exchange(true)) platform::Warn("%s; playing on without saving replays", what.c_str());
}

std::string ReplayFolder::PathFor(int score) const {
    return folder_ + std::string(kPrefix) + std::to_string(score) + kReplayExtension;
}

void ReplayFolder::Begin(const replay::Beginning& beginning) { writer_.Begin(part_, kRulesVersion, beginning); }

void ReplayFolder::Inputs(std::vector<uint8_t> plain, int score) { writer_.Inputs(std::move(plain), score); }

void ReplayFolder::End(int score) {
    writer_.End([this, score](const std::string& part, bool whole) {
        if (!whole) return;  // said; the ".part" is finished at the next start
        Settle(part, score);
    });
}

void ReplayFolder::Settle(const std::string& part, int score) const {
    std::error_code error;
    fs::rename(part, PathFor(score), error);
    if (error) {
        fs::remove(part, error);
        return;
    }
    RemoveOldest();
}

void ReplayFolder::FinishLeftovers() {
    std::error_code error;
    std::vector<fs::path> parts;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (EndsWith(name, std::string(kReplayExtension) + kPartSuffix) && name != PartName())
            parts.push_back(it->path());
    }
    bool settled = false;
    for (const fs::path& part : parts) {
        // Another copy of the game is still playing this one.
        if (replay::InUse(part.string())) continue;
        replay::File file;
        // A file with inputs to watch becomes its game's replay, named after
        // the score its game had at its last whole part, as if it ended
        // there: a later game of that score (a newer file) keeps its place.
        // One without inputs, or one that cannot be read, goes.
        if (replay::ReadFile(part.string(), kRulesVersion, &file, nullptr) && file.Chunks() > 0) {
            const fs::path named = PathFor(file.LastScore());
            const fs::file_time_type partTime = fs::last_write_time(part, error);
            std::error_code namedError;
            const fs::file_time_type namedTime = fs::last_write_time(named, namedError);
            if (namedError || namedTime <= partTime) {
                fs::rename(part, named, error);
                if (!error) {
                    settled = true;
                    continue;
                }
            }
        }
        fs::remove(part, error);
    }
    if (settled) RemoveOldest();
}

void ReplayFolder::RemoveOldest() const {
    struct Entry {
        fs::file_time_type written;
        fs::path path;
    };
    std::vector<Entry> replays;
    std::error_code error;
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
    for (size_t i = kKept; i < replays.size(); ++i) fs::remove(replays[i].path, error);
}
