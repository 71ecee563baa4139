#include "platform/replay/recording_backend.h"

#include <utility>

#include "platform/api/pause.h"

namespace platform {
namespace {

// Ends the recorder's frame, then presents through the inner presenter.
class RecordingPresenter : public Presenter {
public:
    RecordingPresenter(std::shared_ptr<RecordingBackend> recorder, std::unique_ptr<Presenter> inner)
        : recorder_(std::move(recorder)), inner_(std::move(inner)) {}

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        // Before presenting: what the inner present does (a test's frame
        // hook, a real backend's pacing) belongs to the next frame.
        recorder_->EndFrame();
        inner_->Present(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<RecordingBackend> recorder_;
    std::unique_ptr<Presenter> inner_;
};

}  // namespace

RecordingBackend::RecordingBackend(std::shared_ptr<Backend> inner, StateCheck stateCheck)
    : ForwardingBackend(std::move(inner)), stateCheck_(std::move(stateCheck)) {}

ReplayFile RecordingBackend::Recording() const {
    ReplayFile copy = replay_;
    copy.AddFrame(frame_);
    return copy;
}

void RecordingBackend::EndFrame() {
    // The key that started a game was taken in this frame's messages: the
    // game begins with this frame.
    const bool playing = IsGamePlayed();
    if (playing && !playing_) replay_.AddGameStart();
    replay_.AddFrame(std::move(frame_));
    frame_.clear();
    if (stateCheck_ && replay_.FrameCount() % ReplayFile::kFramesPerCheck == 0) replay_.AddCheck(stateCheck_());
    const bool ended = playing_ && !playing;
    playing_ = playing;
    if (ended && gameEnded_) gameEnded_(Recording());
}

void RecordingBackend::CloseWindow() {
    // A game still on when the window goes (Escape, the window manager's
    // close) ends here, with what its last frame asked so far.
    if (playing_) {
        playing_ = false;
        if (gameEnded_) gameEnded_(Recording());
    }
    Inner().CloseWindow();
}

void RecordingBackend::RecordEvents(ReplayCall::Kind kind, std::vector<NativeEvent>* events, size_t before) {
    ReplayCall call;
    call.kind = kind;
    if (events != nullptr) call.events.assign(events->begin() + static_cast<std::ptrdiff_t>(before), events->end());
    frame_.push_back(std::move(call));
}

void RecordingBackend::PumpEvents(std::vector<NativeEvent>* events) {
    const size_t before = events != nullptr ? events->size() : 0;
    Inner().PumpEvents(events);
    RecordEvents(ReplayCall::Kind::Pump, events, before);
}

void RecordingBackend::WaitEvents(std::vector<NativeEvent>* events) {
    const size_t before = events != nullptr ? events->size() : 0;
    Inner().WaitEvents(events);
    RecordEvents(ReplayCall::Kind::Wait, events, before);
}

SHORT RecordingBackend::QueryKeyState(int virtualKey) {
    const SHORT state = Inner().QueryKeyState(virtualKey);
    ReplayCall call;
    call.kind = ReplayCall::Kind::KeyState;
    call.virtualKey = virtualKey;
    call.value = state;
    frame_.push_back(std::move(call));
    return state;
}

std::unique_ptr<Presenter> RecordingBackend::CreatePresenter(bool windowed, int width, int height) {
    std::unique_ptr<Presenter> inner = Inner().CreatePresenter(windowed, width, height);
    if (!inner) return nullptr;
    return std::make_unique<RecordingPresenter>(shared_from_this(), std::move(inner));
}

int64_t RecordingBackend::CounterNanoseconds() {
    const int64_t ns = Inner().CounterNanoseconds();
    ReplayCall call;
    if (clocks_.SameCounter(ns)) {
        call.kind = ReplayCall::Kind::CounterSame;
    } else {
        call.kind = ReplayCall::Kind::Counter;
        call.value = clocks_.CodeCounter(ns);
    }
    frame_.push_back(std::move(call));
    return ns;
}

DWORD RecordingBackend::Milliseconds() {
    const DWORD ms = Inner().Milliseconds();
    ReplayCall call;
    call.kind = ReplayCall::Kind::Milliseconds;
    call.value = clocks_.CodeMilliseconds(ms);
    frame_.push_back(std::move(call));
    return ms;
}

}  // namespace platform
