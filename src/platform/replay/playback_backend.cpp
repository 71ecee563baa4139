#include "platform/replay/playback_backend.h"

#include <utility>

namespace platform {
namespace {

// Ends the player's frame, then presents it through the screen's presenter
// where it is to be seen.
class PlaybackPresenter : public Presenter {
public:
    PlaybackPresenter(std::shared_ptr<PlaybackBackend> player, std::unique_ptr<Presenter> inner)
        : player_(std::move(player)), inner_(std::move(inner)) {}

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        if (player_->EndFrame()) inner_->Present(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<PlaybackBackend> player_;
    std::unique_ptr<Presenter> inner_;
};

}  // namespace

PlaybackBackend::PlaybackBackend(std::shared_ptr<Backend> screen, ReplayFile replay, StateCheck stateCheck)
    : ForwardingBackend(std::move(screen)), replay_(std::move(replay)), stateCheck_(std::move(stateCheck)) {}

void PlaybackBackend::Diverge(const std::string& what) {
    if (state_ != State::Playing) return;
    state_ = State::Diverged;
    divergedSecond_ = framesPlayed_ / ReplayFile::kFramesPerCheck;
    problem_ = "the replay went apart from this game after " + std::to_string(divergedSecond_) + " s (" + what +
               "); it was recorded by a game with other rules";
}

const ReplayCall* PlaybackBackend::Next(ReplayCall::Kind kind, int virtualKey) {
    if (state_ != State::Playing) return nullptr;
    const std::vector<ReplayFile::Frames>& runs = replay_.FrameRuns();
    if (run_ >= runs.size()) {
        state_ = State::Finished;
        return nullptr;
    }
    const ReplayFile::Calls& calls = replay_.CallsOf(runs[run_]);
    if (call_ >= calls.size()) {
        // The last frame (after the last present) ran out: the recording
        // ended here. Elsewhere the game asks more in a frame than it did.
        if (run_ + 1 == runs.size() && frameInRun_ + 1 == runs[run_].count) {
            state_ = State::Finished;
        } else {
            Diverge("the game asked more in frame " + std::to_string(framesPlayed_ + 1));
        }
        return nullptr;
    }
    const ReplayCall& call = calls[call_];
    const bool sameCounter = kind == ReplayCall::Kind::Counter && call.kind == ReplayCall::Kind::CounterSame;
    if ((call.kind != kind && !sameCounter) || (kind == ReplayCall::Kind::KeyState && call.virtualKey != virtualKey)) {
        Diverge("the game asked otherwise in frame " + std::to_string(framesPlayed_ + 1));
        return nullptr;
    }
    ++call_;
    return &call;
}

bool PlaybackBackend::EndFrame() {
    // The frame is shown when its turn at this speed comes, and the frame
    // after it is then known to be shown or not (its sounds follow that).
    const bool show = framesPlayed_ >= showFrom_ && ++sinceShown_ >= speed_;
    if (show) sinceShown_ = 0;
    shown_ = framesPlayed_ + 1 >= showFrom_ && sinceShown_ + 1 >= speed_;
    if (state_ != State::Playing) return show;
    const std::vector<ReplayFile::Frames>& runs = replay_.FrameRuns();
    if (run_ >= runs.size() || (run_ + 1 == runs.size() && frameInRun_ + 1 == runs[run_].count)) {
        Diverge("the game presented more frames than were recorded");
        return show;
    }
    if (call_ != replay_.CallsOf(runs[run_]).size()) {
        Diverge("frame " + std::to_string(framesPlayed_ + 1) + " ended before it asked all it did");
        return show;
    }
    ++framesPlayed_;
    call_ = 0;
    if (++frameInRun_ == runs[run_].count) {
        ++run_;
        frameInRun_ = 0;
    }
    const std::vector<ReplayFile::Check>& checks = replay_.Checks();
    while (nextCheck_ < checks.size() && checks[nextCheck_].frame < framesPlayed_) ++nextCheck_;
    if (stateCheck_ && nextCheck_ < checks.size() && checks[nextCheck_].frame == framesPlayed_) {
        if (stateCheck_() != checks[nextCheck_].hash) Diverge("the game's state differs");
        ++nextCheck_;
    }
    return show;
}

void PlaybackBackend::SetViewerPaused(bool paused) {
    if (viewerPaused_ == paused) return;
    viewerPaused_ = paused;
    // The screen shows its pause sign and holds its sound, as for a game paused.
    Inner().SetPaused(paused);
    if (SoundOutput* sounds = Inner().Sounds()) sounds->SetPaused(paused);
}

bool PlaybackBackend::TakeViewerInput(const std::vector<NativeEvent>& screenEvents, std::vector<NativeEvent>* toGame) {
    bool closed = false;
    for (const NativeEvent& e : screenEvents) {
        if (e.type == NativeEvent::Type::Close) closed = true;
        if (e.type != NativeEvent::Type::KeyDown) continue;
        switch (e.virtualKey) {
            case VK_ESCAPE:
                if (state_ == State::Playing) state_ = State::Left;
                closed = true;
                break;
            case 'P':
                if (!e.repeat) SetViewerPaused(!viewerPaused_);
                break;
            case VK_RIGHT: speed_ = speed_ * 2 > kMaxSpeed ? kMaxSpeed : speed_ * 2; break;
            case VK_LEFT: speed_ = speed_ / 2 < 1 ? 1 : speed_ / 2; break;
            case VK_F1:
                if (!e.repeat) toGame->push_back(e);
                break;
            default: break;
        }
    }
    return closed;
}

void PlaybackBackend::Events(ReplayCall::Kind kind, std::vector<NativeEvent>* events) {
    // The screen's own events are pumped all the same, so that a real window
    // stays answered; they are the viewer's keys, and a close ends watching.
    // While the viewer holds playback the game waits here for its frame.
    std::vector<NativeEvent> screenEvents;
    std::vector<NativeEvent> toGame;
    Inner().PumpEvents(&screenEvents);
    bool closed = TakeViewerInput(screenEvents, &toGame);
    while (viewerPaused_ && !closed) {
        screenEvents.clear();
        Inner().WaitEvents(&screenEvents);
        closed = TakeViewerInput(screenEvents, &toGame);
    }
    if (closed) SetViewerPaused(false);
    if (const ReplayCall* call = Next(kind)) {
        if (events != nullptr) {
            events->insert(events->end(), call->events.begin(), call->events.end());
            events->insert(events->end(), toGame.begin(), toGame.end());
        }
    }
    if (state_ != State::Playing && !closeSent_) {
        // The recording is over, or cannot go on: the game closes its window.
        closeSent_ = true;
        closed = true;
    }
    if (closed && events != nullptr) events->push_back(NativeEvent::CloseRequest());
}

void PlaybackBackend::PumpEvents(std::vector<NativeEvent>* events) { Events(ReplayCall::Kind::Pump, events); }

void PlaybackBackend::WaitEvents(std::vector<NativeEvent>* events) { Events(ReplayCall::Kind::Wait, events); }

SHORT PlaybackBackend::QueryKeyState(int virtualKey) {
    const ReplayCall* call = Next(ReplayCall::Kind::KeyState, virtualKey);
    return call != nullptr ? static_cast<SHORT>(call->value) : 0;
}

std::unique_ptr<Presenter> PlaybackBackend::CreatePresenter(bool windowed, int width, int height) {
    std::unique_ptr<Presenter> inner = Inner().CreatePresenter(windowed, width, height);
    if (!inner) return nullptr;
    return std::make_unique<PlaybackPresenter>(shared_from_this(), std::move(inner));
}

int64_t PlaybackBackend::CounterNanoseconds() {
    // Once stopped the clock stands where the recording left it.
    if (const ReplayCall* call = Next(ReplayCall::Kind::Counter)) {
        lastCounter_ = call->kind == ReplayCall::Kind::CounterSame ? clocks_.SameCounterReading()
                                                                   : clocks_.DecodeCounter(call->value);
    }
    return lastCounter_;
}

DWORD PlaybackBackend::Milliseconds() {
    if (const ReplayCall* call = Next(ReplayCall::Kind::Milliseconds)) {
        lastMilliseconds_ = clocks_.DecodeMilliseconds(call->value);
    }
    return lastMilliseconds_;
}

// The recorded game's pauses are its own: the screen shows no sign of them.
void PlaybackBackend::SetPaused(bool /*paused*/) {}

SoundOutput* PlaybackBackend::Sounds() { return Inner().Sounds() != nullptr ? &sounds_ : nullptr; }

void PlaybackBackend::ViewerSounds::Open(const std::string& folder) { player_.Inner().Sounds()->Open(folder); }

void PlaybackBackend::ViewerSounds::Play(Sound sound) {
    if (player_.shown_) player_.Inner().Sounds()->Play(sound);
}

void PlaybackBackend::ViewerSounds::SetMuted(bool muted) { player_.Inner().Sounds()->SetMuted(muted); }

bool PlaybackBackend::ViewerSounds::IsMuted() const { return player_.Inner().Sounds()->IsMuted(); }

void PlaybackBackend::ViewerSounds::SetPaused(bool paused) { player_.Inner().Sounds()->SetPaused(paused); }

}  // namespace platform
