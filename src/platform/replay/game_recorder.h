// Records each game as the game itself sees its inputs (game_inputs.h):
// the messages its loop takes, the frames it runs, the key states and the
// clocks it reads, with a check of its state every second of its own
// time. A game's file begins just before the messages that started it,
// with the game's whole state then (asked of the game only when messages
// come on the start or game-over screen, where a game may start), and
// reaches its sink as it goes on: its inputs every two seconds of play or
// so, between two frames, and its end at the game-over screen or when the
// window goes. The
// live answers pass through unchanged: recording changes nothing the game
// is told.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/api/game_inputs.h"
#include "replay/replay_coding.h"
#include "replay/replay_file.h"

namespace platform {

// What the recorder asks of the game; each only reads.
struct RecordedGame {
    std::function<std::vector<uint8_t>()> saveState;  // the game's whole state between two frames
    std::function<uint32_t()> stateHash;              // a hash of it, for the checks (empty: no checks)
    std::function<int()> score;                       // the score now (for the file's name)
};

// Where a game's recording goes, in order: Begin, Inputs any number of
// times, End. Called on the game's thread: whoever writes must not wait
// for the disk there.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // A game began, from beginning.
    virtual void Begin(const replay::Beginning& beginning) = 0;
    // The game's next inputs, coded (replay_coding.h); score: its score now.
    virtual void Inputs(std::vector<uint8_t> plain, int score) = 0;
    // The game ended with score.
    virtual void End(int score) = 0;
};

class GameRecorder : public GameInputs {
public:
    // A state check after this much of the game's own time, at the frame after it.
    static constexpr int64_t kCheckNanoseconds = 1000000000;
    // The inputs reach the sink after this much of the game's time, or once this many bytes wait.
    static constexpr int64_t kHandOnNanoseconds = 2000000000;
    static constexpr size_t kHandOnBytes = 64 * 1024;

    // Records the games of game into sink.
    GameRecorder(RecordedGame game, std::shared_ptr<RecordingSink> sink);

    // GameInputs: the live answers, noted.
    bool Answers() const override { return false; }
    bool LoopMessage(bool found, MSG* msg, HWND window) override;
    SHORT KeyState(int virtualKey, SHORT live) override;
    int64_t Counter(int64_t live) override;
    DWORD Milliseconds(DWORD live) override;
    void WindowDestroyed() override;

private:
    void Note(const replay::Input& input);
    void StartGame();
    void EndGame();
    void HandOn();

    RecordedGame game_;
    std::shared_ptr<RecordingSink> sink_;
    bool inGame_ = false;
    bool atBoundary_ = true;  // the next loop message is the first since a frame
    bool batchOpen_ = false;  // a beginning was taken for the messages since that frame
    replay::Beginning pending_;
    std::vector<replay::Input> batch_;
    replay::InputCoder coder_;
    std::vector<uint8_t> plain_;
    int64_t counter_ = 0;
    uint32_t milliseconds_ = 0;
    int64_t lastCheck_ = 0;
    int64_t lastHandOn_ = 0;
};

}  // namespace platform
