// A Backend around another that records what the game asks of it: the
// native events pumped (and waited for while paused), the key states
// queried and both clocks, frame by frame (a frame ends at each present),
// with a check of the game's state every ReplayFile::kFramesPerCheck
// frames. Everything else (the window, presenting, message boxes, sound,
// rumble, the pause sign, the power request) goes to the backend inside unchanged, and every
// answer reaches the game as that backend gave it: recording changes
// nothing the game sees. Games are told apart by IsGamePlayed (pause.h) at
// each frame's end: a start is marked in the recording, and an end (the
// game-over screen, or the window closing during play) hands the whole run
// so far to whoever asked to hear of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/replay/forwarding_backend.h"
#include "platform/replay/replay_file.h"

namespace platform {

class RecordingBackend : public ForwardingBackend, public std::enable_shared_from_this<RecordingBackend> {
public:
    // A hash of the game's state now, from whoever knows the game.
    using StateCheck = std::function<uint32_t()>;
    // Told the whole run from start-up as each game ends.
    using GameEnded = std::function<void(const ReplayFile& run)>;

    // Records around inner; stateCheck (may be empty: no checks) is asked
    // after every kFramesPerCheck-th frame.
    RecordingBackend(std::shared_ptr<Backend> inner, StateCheck stateCheck);

    // The recording so far, the calls of the frame under way as its last frame.
    ReplayFile Recording() const;
    // Frames ended so far (presents).
    uint64_t FramesRecorded() const { return replay_.FrameCount(); }

    // Ends the frame under way (the presenter calls this before each present).
    void EndFrame();
    // Who hears of each game's end (none: nobody).
    void SetGameEnded(GameEnded gameEnded) { gameEnded_ = std::move(gameEnded); }

    // Backend: the calls recorded; the others are forwarded unchanged.
    void CloseWindow() override;
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    SHORT QueryKeyState(int virtualKey) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    int64_t CounterNanoseconds() override;
    DWORD Milliseconds() override;

private:
    void RecordEvents(ReplayCall::Kind kind, std::vector<NativeEvent>* events, size_t before);

    StateCheck stateCheck_;
    GameEnded gameEnded_;
    bool playing_ = false;  // a game was on at the last frame's end
    ReplayClocks clocks_;
    std::vector<ReplayCall> frame_;
    ReplayFile replay_;
};

}  // namespace platform
