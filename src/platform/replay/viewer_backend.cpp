#include "platform/replay/viewer_backend.h"

#include <utility>

#include "platform/api/pause.h"

namespace platform {
namespace {

// 'M' is also the Win32 virtual key of the letter.
constexpr int kVirtualKeyM = 'M';

// Ends the viewer's frame, then presents it through the screen's presenter
// where it is to be seen.
class ViewerPresenter : public Presenter {
public:
    ViewerPresenter(std::shared_ptr<ViewerBackend> viewer, std::unique_ptr<Presenter> inner)
        : viewer_(std::move(viewer)), inner_(std::move(inner)) {}

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        if (viewer_->EndFrame()) inner_->Present(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<ViewerBackend> viewer_;
    std::unique_ptr<Presenter> inner_;
};

}  // namespace

ViewerBackend::ViewerBackend(std::shared_ptr<Backend> screen) : ForwardingBackend(std::move(screen)) {}

bool ViewerBackend::EndFrame() {
    // The frame is shown when its turn at this speed comes, and the frame
    // after it is then known to be shown or not (its sounds follow that).
    const bool show = ++sinceShown_ >= speed_;
    if (show) sinceShown_ = 0;
    shown_ = sinceShown_ + 1 >= speed_;
    return show;
}

void ViewerBackend::Hold(bool held) {
    if (held_ == held) return;
    held_ = held;
    // The screen shows its pause sign and holds its sound, as for a game paused.
    Inner().SetPaused(held);
    if (SoundOutput* sounds = Inner().Sounds()) sounds->SetPaused(held);
}

void ViewerBackend::TakeInput(const std::vector<NativeEvent>& screenEvents, std::vector<NativeEvent>* toGame) {
    for (const NativeEvent& e : screenEvents) {
        if (e.type == NativeEvent::Type::Close) left_ = true;
        if (e.type != NativeEvent::Type::KeyDown) continue;
        if (IsPauseKey(e.virtualKey)) {
            if (!e.repeat) Hold(!held_);
            continue;
        }
        switch (e.virtualKey) {
            case VK_ESCAPE: left_ = true; break;
            case VK_RIGHT: speed_ = speed_ * 2 > kMaxSpeed ? kMaxSpeed : speed_ * 2; break;
            case VK_LEFT: speed_ = speed_ / 2 < 1 ? 1 : speed_ / 2; break;
            case kVirtualKeyM:
                if (SoundOutput* sounds = Inner().Sounds(); sounds != nullptr && !e.repeat)
                    sounds->SetMuted(!sounds->IsMuted());
                break;
            case VK_F1:
                if (!e.repeat) toGame->push_back(e);
                break;
            default: break;
        }
    }
}

void ViewerBackend::PumpEvents(std::vector<NativeEvent>* events) {
    // The screen's events are pumped so that a real window stays answered;
    // they are the viewer's keys. While the viewer holds the replay the
    // game waits here for its next message.
    std::vector<NativeEvent> screenEvents;
    std::vector<NativeEvent> toGame;
    Inner().PumpEvents(&screenEvents);
    TakeInput(screenEvents, &toGame);
    while (held_ && !left_) {
        screenEvents.clear();
        Inner().WaitEvents(&screenEvents);
        TakeInput(screenEvents, &toGame);
    }
    if (left_) Hold(false);
    if (events == nullptr) return;
    events->insert(events->end(), toGame.begin(), toGame.end());
    // One close for the game, however the viewer was left.
    if (left_ && !closeSent_) {
        closeSent_ = true;
        events->push_back(NativeEvent::CloseRequest());
    }
}

void ViewerBackend::WaitEvents(std::vector<NativeEvent>* events) { PumpEvents(events); }

std::unique_ptr<Presenter> ViewerBackend::CreatePresenter(bool windowed, int width, int height) {
    std::unique_ptr<Presenter> inner = Inner().CreatePresenter(windowed, width, height);
    if (!inner) return nullptr;
    return std::make_unique<ViewerPresenter>(shared_from_this(), std::move(inner));
}

void ViewerBackend::SetPaused(bool /*paused*/) {}

SoundOutput* ViewerBackend::Sounds() { return Inner().Sounds() != nullptr ? &sounds_ : nullptr; }

void ViewerBackend::ViewerSounds::Open(const std::string& folder) { viewer_.Inner().Sounds()->Open(folder); }

void ViewerBackend::ViewerSounds::Play(Sound sound) {
    if (viewer_.shown_) viewer_.Inner().Sounds()->Play(sound);
}

bool ViewerBackend::ViewerSounds::Heard() const { return viewer_.shown_ && viewer_.Inner().Sounds()->Heard(); }

void ViewerBackend::ViewerSounds::SetMuted(bool muted) { viewer_.Inner().Sounds()->SetMuted(muted); }

bool ViewerBackend::ViewerSounds::IsMuted() const { return viewer_.Inner().Sounds()->IsMuted(); }

void ViewerBackend::ViewerSounds::SetPaused(bool paused) { viewer_.Inner().Sounds()->SetPaused(paused); }

}  // namespace platform
