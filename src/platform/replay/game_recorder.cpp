#include "platform/replay/game_recorder.h"

#include <utility>

#include "platform/api/pause.h"

namespace platform {

using replay::Input;

GameRecorder::GameRecorder(RecordedGame game, std::shared_ptr<RecordingSink> sink)
    : game_(std::move(game)), sink_(std::move(sink)) {}

void GameRecorder::Note(const Input& input) {
    if (inGame_) {
        coder_.Put(input, &plain_);
        // Many messages with no frame between (keys held through a long
        // pause) still reach the sink in parts of bounded size.
        if (plain_.size() >= replay::kMaxChunkPlainBytes / 4) HandOn();
    } else if (batchOpen_) {
        batch_.push_back(input);
    }
}

void GameRecorder::StartGame() {
    inGame_ = true;
    coder_ = replay::InputCoder();
    plain_.clear();
    if (sink_) sink_->Begin(pending_);
    for (const Input& input : batch_) coder_.Put(input, &plain_);
    batch_.clear();
    batchOpen_ = false;
    lastCheck_ = counter_;
    lastHandOn_ = counter_;
}

void GameRecorder::HandOn() {
    if (!plain_.empty() && sink_) sink_->Inputs(std::move(plain_), game_.score ? game_.score() : 0);
    plain_.clear();
    lastHandOn_ = counter_;
}

void GameRecorder::EndGame() {
    HandOn();
    inGame_ = false;
    if (sink_) sink_->End(game_.score ? game_.score() : 0);
}

bool GameRecorder::LoopMessage(bool found, MSG* msg, HWND /*window*/) {
    // The game-over screen came in the frame before: the game ended with it.
    if (inGame_ && !IsGamePlayed()) EndGame();
    if (atBoundary_) {
        atBoundary_ = false;
        // The inputs go on between two frames, whole: a file cut short
        // after them ends where a frame's inputs had all come.
        if (inGame_ && (counter_ - lastHandOn_ >= kHandOnNanoseconds || plain_.size() >= kHandOnBytes)) HandOn();
        // Only a message starts a game: where one comes outside a game the
        // game's state before it is taken, to begin the file with.
        batchOpen_ = !inGame_ && found && game_.saveState;
        batch_.clear();
        if (batchOpen_) pending_ = replay::Beginning{counter_, milliseconds_, game_.saveState()};
    }
    if (found) {
        Note(Input{Input::Kind::Message, msg->message, msg->wParam, msg->lParam});
        return true;
    }
    atBoundary_ = true;
    if (inGame_) {
        if (game_.stateHash && counter_ - lastCheck_ >= kCheckNanoseconds) {
            lastCheck_ = counter_;
            Note(Input{Input::Kind::Check, 0, 0, static_cast<int64_t>(game_.stateHash())});
        }
        Note(Input{Input::Kind::Frame});
    } else {
        Note(Input{Input::Kind::Frame});
        if (batchOpen_ && IsGamePlayed()) StartGame();
        batchOpen_ = false;
    }
    return false;
}

SHORT GameRecorder::KeyState(int virtualKey, SHORT live) {
    Note(Input{Input::Kind::KeyState, static_cast<uint32_t>(virtualKey), 0, live});
    return live;
}

int64_t GameRecorder::Counter(int64_t live) {
    counter_ = live;
    Note(Input{Input::Kind::Counter, 0, 0, live});
    return live;
}

DWORD GameRecorder::Milliseconds(DWORD live) {
    milliseconds_ = live;
    Note(Input{Input::Kind::Milliseconds, 0, 0, static_cast<int64_t>(live)});
    return live;
}

void GameRecorder::WindowDestroyed() {
    // A game still on when its window goes (Escape, the window manager's
    // close) ends here, with the message that closed it.
    if (inGame_) EndGame();
}

}  // namespace platform
