/*
 * Answers each of the game's questions with the next input of the replay stream, in recorded
 * order. The first loop message starts playback: it loads the file's beginning state, then reads
 * one input ahead into next_. Take hands out that input only when its kind matches what the game
 * asks. On a mismatch or at the stream's end, Stop sets a final state and problem once; every
 * answer after that falls back to held values or none.
 */
#include "platform/replay/game_player.h"

#include <utility>

namespace platform {

using replay::Input;

GamePlayer::GamePlayer(replay::File file, PlayedGame game)
    : file_(std::move(file)), stream_(file_), game_(std::move(game)) {
    // Until the file supplies a counter or milliseconds, the clocks read the values the recording
    // began with, so GameNanoseconds starts at zero.
    counter_ = file_.Begins().counter;
    milliseconds_ = file_.Begins().milliseconds;
}

int64_t GamePlayer::GameSeconds() const { return GameNanoseconds() / 1000000000; }

void GamePlayer::Advance() { hasNext_ = stream_.Next(&next_); }

void GamePlayer::Start() {
    started_ = true;
    if (game_.loadState && !game_.loadState(file_.Begins().state)) {
        Stop(State::Damaged, "damaged (its game's state cannot be taken up)");
        return;
    }
    Advance();
}

void GamePlayer::Stop(State state, const std::string& what) {
    // Only the first stop counts: later divergences, or the stream's end, never overwrite the
    // state and problem set first.
    if (state_ != State::Playing) return;
    state_ = state;
    problem_ = what;
}

void GamePlayer::Diverge(const std::string& what) {
    Stop(State::Diverged, "the replay went apart from this game after " + std::to_string(GameSeconds()) +
                              " s of play (" + what + "); the file is damaged, or was recorded by a game that differs");
}

void GamePlayer::RanOut() {
    const std::string at = " after " + std::to_string(GameSeconds()) + " s of play";
    // Order matters here: a damaged stream is reported before a cut-short or capped file, and only
    // a clean end counts as Finished, with an empty problem.
    if (stream_.Damaged()) {
        Stop(State::Damaged, "damaged" + at);
    } else if (file_.CutShort()) {
        Stop(State::CutShort, "cut short" + at + ": the recording stopped there");
    } else if (file_.EndReason() == replay::kCapped) {
        Stop(State::Capped, "the recording reached its size cap" + at + " and stops there");
    } else {
        Stop(State::Finished, "");
    }
}

const Input* GamePlayer::Take(Input::Kind kind, const char* asked) {
    if (state_ != State::Playing || !started_) return nullptr;
    if (!hasNext_) {
        RanOut();
        return nullptr;
    }
    if (next_.kind != kind) {
        Diverge(std::string("the game ") + asked + " where it did otherwise");
        return nullptr;
    }
    // The input is copied out before Advance overwrites next_, so the returned pointer stays valid
    // until the next Take.
    taken_ = next_;
    Advance();
    return &taken_;
}

bool GamePlayer::LoopMessage(bool found, MSG* msg, HWND window) {
    if (!started_) Start();
    // The viewer's own messages (F1, a close) go to the game as they come.
    if (found) return true;
    // A check is consumed before the next message or frame is answered, so the state hash is
    // compared at the same place in the loop as it was recorded.
    if (state_ == State::Playing && hasNext_ && next_.kind == Input::Kind::Check) {
        const Input* check = Take(Input::Kind::Check, "");
        // Files of the earlier format hash the places of things only.
        const auto& hash = file_.Format() == replay::kPlacesFormat ? game_.placesHash : game_.stateHash;
        if (hash && static_cast<int64_t>(hash()) != check->value) {
            Diverge("the game's state differs");
        }
    }
    if (state_ == State::Playing && hasNext_ && next_.kind == Input::Kind::Message) {
        const Input* message = Take(Input::Kind::Message, "");
        *msg = MSG{};
        msg->hwnd = window;
        msg->message = message->message;
        msg->wParam = static_cast<WPARAM>(message->wParam);
        msg->lParam = static_cast<LPARAM>(message->value);
        return true;
    }
    // A frame input makes the loop run a frame (false: no message). A mismatch or the stream's end
    // stops playback inside Take.
    if (Take(Input::Kind::Frame, "ran a frame") != nullptr) {
        ++frames_;
        return false;
    }
    // Stopped: the game closes its window, as a player would at the end.
    if (closeSent_ || window == nullptr) return false;
    closeSent_ = true;
    *msg = MSG{};
    msg->hwnd = window;
    msg->message = WM_CLOSE;
    return true;
}

SHORT GamePlayer::KeyState(int virtualKey, SHORT /*live*/) {
    if (!started_) return 0;
    const Input* input = Take(Input::Kind::KeyState, "read a key");
    if (input == nullptr) return 0;
    // The recorded input keeps the key that was read in its message field, so a different key
    // means the game asked other than recorded.
    if (input->message != static_cast<uint32_t>(virtualKey)) {
        Diverge("the game read another key");
        return 0;
    }
    return static_cast<SHORT>(input->value);
}

int64_t GamePlayer::Counter(int64_t /*live*/) {
    // Once stopped the clock stands where the file left it.
    if (const Input* input = Take(Input::Kind::Counter, "read the counter")) counter_ = input->value;
    return counter_;
}

DWORD GamePlayer::Milliseconds(DWORD /*live*/) {
    if (const Input* input = Take(Input::Kind::Milliseconds, "read the milliseconds"))
        milliseconds_ = static_cast<uint32_t>(input->value);
    return milliseconds_;
}

void GamePlayer::WindowDestroyed() {
    if (state_ != State::Playing) return;
    // The game closed its window with the file's last message (Escape, the
    // window's close): the file's end. Before its end: the viewer left.
    if (!hasNext_) {
        RanOut();
    } else {
        state_ = State::Left;
    }
}

}  // namespace platform
