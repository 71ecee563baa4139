// The run directory's folder of replays: a file per game, written as the
// game goes on (a ".part" until it ends) and named after its score as the
// screenshots are when it ends (a later game of the same score replaces
// the earlier), the newest kKept of them kept. At start-up a ".part" left
// by a run that did not end (killed, a crash, the power gone) is finished:
// it becomes a replay of its game up to where it stopped, named after the
// score it had then, or goes if it holds nothing to watch. A folder that
// is missing or cannot be written, or a full disk, costs the replays only:
// one warning, and the game plays on.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/replay/game_recorder.h"
#include "replay/replay_writer.h"

// The folder as the game's paths spell it (beside ..//SCREENSHOTS//): the one
// home of its name in the code; the build's layout names it too.
constexpr const char* kReplayFolder = "..//REPLAYS//";
// What a replay's file name ends with.
constexpr const char* kReplayExtension = ".v3replay";
// What a replay being written ends with, after its extension.
constexpr const char* kPartSuffix = ".part";

class ReplayFolder : public platform::RecordingSink {
public:
    // How many replays the folder keeps.
    static constexpr size_t kKept = 100;

    // The folder (a path ending in a separator).
    explicit ReplayFolder(std::string folder = kReplayFolder);
    // Writes out what the writer still holds.
    ~ReplayFolder() override;

    // The path of the file a game of this score ends in.
    std::string PathFor(int score) const;
    // Finishes the ".part" files that runs which did not end left behind.
    void FinishLeftovers();
    // Waits until every game handed so far is on the disk.
    void Drain() { writer_.Drain(); }

    // RecordingSink: the game's file, written as it goes on.
    void Begin(const replay::Beginning& beginning) override;
    void Inputs(std::vector<uint8_t> plain, int score) override;
    void End(int score) override;

private:
    // Moves the whole file at part to the name of score, then keeps the newest kKept.
    void Settle(const std::string& part, int score) const;
    void RemoveOldest() const;
    void Warn(const std::string& what);

    std::string folder_;
    std::string part_;
    std::atomic<bool> warned_{false};
    replay::Writer writer_;
};
