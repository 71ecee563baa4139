// Answers a game from a replay file (game_inputs.h): the game's state is
// first put back to the file's beginning, then every message its loop
// takes, every frame it runs, every key state and clock it reads comes
// from the file, in the order recorded, and the file's checks of the
// game's state are compared as they come. Where the game asks other than
// it did, or its state differs, playback stops and says at which second of
// the game's own time; at the file's end, or when it stops, the game is
// given WM_CLOSE and closes as a player's would. Messages the viewer puts
// in the queue (its F1, a close) reach the game between the file's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/game_inputs.h"
#include "replay/replay_file.h"

namespace platform {

// What the player asks of the game.
struct PlayedGame {
    std::function<bool(const std::vector<uint8_t>&)> loadState;  // puts the game into a saved state
    std::function<uint32_t()> stateHash;                         // as the recorder's (empty: checks not compared)
    std::function<uint32_t()> placesHash;  // the checks of files of replay::kPlacesFormat (empty: not compared)
};

class GamePlayer : public GameInputs {
public:
    enum class State {
        Playing,   // answers still come from the file
        Finished,  // the file ended, and with it its game
        CutShort,  // the file ended without its end (the recording stopped there)
        Capped,    // the file ended at the size cap
        Diverged,  // the game went apart from the file
        Damaged,   // the file's bytes went wrong partway, or its state could not be taken up
        Left,      // the window closed before the file's end (the viewer left)
    };

    GamePlayer(replay::File file, PlayedGame game);

    State PlaybackState() const { return state_; }
    // For every state but Playing, Finished and Left: what happened, as a line for the player.
    const std::string& Problem() const { return problem_; }
    // The game's own time played so far (its counter since the beginning), in whole seconds.
    int64_t GameSeconds() const;
    // The same in nanoseconds.
    int64_t GameNanoseconds() const { return counter_ - file_.Begins().counter; }
    // Frames the game ran so far.
    uint64_t Frames() const { return frames_; }

    // GameInputs: the answers from the file.
    bool Answers() const override { return true; }
    bool LoopMessage(bool found, MSG* msg, HWND window) override;
    SHORT KeyState(int virtualKey, SHORT live) override;
    int64_t Counter(int64_t live) override;
    DWORD Milliseconds(DWORD live) override;
    void WindowDestroyed() override;

private:
    // The next input if it is of kind; null, and playback stopped, otherwise.
    const replay::Input* Take(replay::Input::Kind kind, const char* asked);
    // Reads the next input into next_ (none at the file's end).
    void Advance();
    void Start();
    void Stop(State state, const std::string& what);
    // Stops playback as gone apart from the file, what saying how, at the game's second.
    void Diverge(const std::string& what);
    // The file ran out: its end, or where it was cut short or damaged.
    void RanOut();

    replay::File file_;
    replay::InputStream stream_;
    PlayedGame game_;
    State state_ = State::Playing;
    std::string problem_;
    bool started_ = false;
    bool closeSent_ = false;
    bool hasNext_ = false;
    replay::Input next_;
    replay::Input taken_;
    int64_t counter_ = 0;
    uint32_t milliseconds_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace platform
