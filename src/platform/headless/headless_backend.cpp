#include "platform/headless/headless_backend.h"
#include "platform/api/warning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/api/pause.h"

namespace platform {
namespace {

// Keeps the backend alive while its device lives and forwards every frame.
class HeadlessPresenter : public Presenter {
public:
    explicit HeadlessPresenter(std::shared_ptr<HeadlessBackend> backend) : backend_(std::move(backend)) {}

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        backend_->TakeFrame(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<HeadlessBackend> backend_;
};

}  // namespace

HeadlessBackend::HeadlessBackend() = default;

void HeadlessBackend::QueueKeyDown(int vk) {
    // A tap: pressed once for GetAsyncKeyState, never held.
    pending_.push_back(Scripted::Of(NativeEvent::KeyDown(vk)));
    input_.Keys().MarkPressed(vk);
}

void HeadlessBackend::QueueKeyRepeat(int vk) { pending_.push_back(Scripted::Of(NativeEvent::KeyDown(vk, true))); }

void HeadlessBackend::SetKeyHeld(int vk, bool held) { input_.Keys().SetHeld(vk, held); }

void HeadlessBackend::RequestClose() { pending_.push_back(Scripted::Of(NativeEvent::CloseRequest())); }

void HeadlessBackend::QueuePlayerAway() { pending_.push_back(Scripted::Of(Scripted::Kind::FocusLost)); }

void HeadlessBackend::QueueFocusBack() { pending_.push_back(Scripted::Of(Scripted::Kind::FocusBack)); }

void HeadlessBackend::QueuePadReading(int pad, const PadReading& reading) {
    Scripted step = Scripted::Of(Scripted::Kind::Pad, pad);
    step.reading = reading;
    pending_.push_back(step);
}

void HeadlessBackend::QueuePadUnplugged(int pad) { pending_.push_back(Scripted::Of(Scripted::Kind::Unplug, pad)); }

void HeadlessBackend::SetWaitHook(std::function<void(HeadlessBackend&, uint64_t)> hook) { waitHook_ = std::move(hook); }

const std::vector<bool>& HeadlessBackend::PauseChanges() const { return pauseChanges_; }

const std::vector<HeadlessBackend::PowerChange>& HeadlessBackend::PowerChanges() const { return powerChanges_; }

void HeadlessBackend::SetCounter(int64_t ns) {
    counterDriven_ = true;
    counter_ = ns;
}

void HeadlessBackend::AdvanceCounter(int64_t ns) {
    if (!counterDriven_) SetCounter(MonotonicNanoseconds());
    counter_ += ns;
}

void HeadlessBackend::SetMilliseconds(DWORD ms) {
    millisecondsDriven_ = true;
    milliseconds_ = ms;
}

void HeadlessBackend::SetFailWindow(bool fail) { failWindow_ = fail; }

void HeadlessBackend::SetFailDevice(bool fail) { failDevice_ = fail; }

void HeadlessBackend::SetFrameHook(std::function<void(HeadlessBackend&, uint64_t)> hook) {
    frameHook_ = std::move(hook);
}

uint64_t HeadlessBackend::PresentCount() const { return presentCount_; }

const std::vector<uint32_t>& HeadlessBackend::LastFrame() const { return lastFrame_; }

const std::vector<std::string>& HeadlessBackend::MessageBoxes() const { return messageBoxes_; }

bool HeadlessBackend::WindowOpen() const { return windowOpen_; }

bool HeadlessBackend::PresentedWindowed() const { return windowed_; }

bool HeadlessBackend::CursorVisible() const { return cursorVisible_; }

const std::string& HeadlessBackend::WindowTitle() const { return title_; }

bool HeadlessBackend::OpenWindow(const char* title, int /*width*/, int /*height*/, bool /*visible*/) {
    if (failWindow_ || windowOpen_) return false;
    windowOpen_ = true;
    title_ = title != nullptr ? title : "";
    return true;
}

void HeadlessBackend::CloseWindow() {
    windowOpen_ = false;
    // Scripted events for the closed window have nowhere to go.
    pending_.clear();
}

bool HeadlessBackend::IsWindowOpen() const { return windowOpen_; }

void HeadlessBackend::PumpEvents(std::vector<NativeEvent>* events) {
    const std::vector<Scripted> script = std::move(pending_);
    pending_.clear();
    const int64_t now = CounterNanoseconds();
    const bool playing = IsGamePlayed();
    const auto plugged = [this](int pad) {
        return std::find_if(pads_.begin(), pads_.end(), [pad](const auto& p) { return p.first == pad; });
    };
    for (const Scripted& s : script) {
        switch (s.kind) {
            case Scripted::Kind::Event:
                if (events != nullptr) events->push_back(s.event);
                break;
            case Scripted::Kind::FocusLost: input_.LoseFocus(events); break;
            case Scripted::Kind::FocusBack: input_.RegainFocus(); break;
            case Scripted::Kind::Pad: {
                auto it = plugged(s.pad);
                if (it == pads_.end()) {
                    pads_.emplace_back(s.pad, s.reading);
                } else {
                    it->second = s.reading;
                }
                input_.ReadPad(s.pad, s.reading, now, playing, events);
                break;
            }
            case Scripted::Kind::Unplug: {
                input_.UnplugPad(s.pad, events);
                auto it = plugged(s.pad);
                if (it != pads_.end()) pads_.erase(it);
                break;
            }
        }
    }
    // The pads are read at every pump, as a backend polling them does.
    for (const auto& [pad, reading] : pads_) input_.ReadPad(pad, reading, now, playing, events);
    input_.RepeatPads(now, events);
}

void HeadlessBackend::WaitEvents(std::vector<NativeEvent>* events) {
    const uint64_t index = waitCount_++;
    if (waitHook_) {
        auto hook = waitHook_;  // a copy: the hook may replace itself
        hook(*this, index);
    } else if (pending_.empty()) {
        // Nothing could ever resume: better a loud end than a hung test.
        platform::Warn("headless backend: paused with no event scripted to wait for");
        std::abort();
    }
    PumpEvents(events);
}

void HeadlessBackend::SetPaused(bool paused) {
    pauseChanges_.push_back(paused);
    if (paused) input_.LetGo();
}

SHORT HeadlessBackend::QueryKeyState(int virtualKey) { return input_.Query(virtualKey); }

void HeadlessBackend::Rumble() { ++rumbles_; }

int HeadlessBackend::RumbleCount() const { return rumbles_; }

void HeadlessBackend::SetPowerRequest(const PowerRequest& request) {
    powerChanges_.push_back({presentCount_, request});
}

void HeadlessBackend::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

std::unique_ptr<Presenter> HeadlessBackend::CreatePresenter(bool windowed, int /*width*/, int /*height*/) {
    if (failDevice_ || !windowOpen_) return nullptr;
    windowed_ = windowed;
    return std::make_unique<HeadlessPresenter>(shared_from_this());
}

void HeadlessBackend::ShowMessageBox(const char* /*caption*/, const char* text) {
    messageBoxes_.emplace_back(text != nullptr ? text : "");
}

int64_t HeadlessBackend::CounterNanoseconds() { return counterDriven_ ? counter_ : MonotonicNanoseconds(); }

DWORD HeadlessBackend::Milliseconds() { return millisecondsDriven_ ? milliseconds_ : BootMilliseconds(); }

void HeadlessBackend::SetKeepFrames(bool keep) { keepFrames_ = keep; }

void HeadlessBackend::TakeFrame(const uint32_t* pixels, int width, int height, int pitchPixels) {
    if (keepFrames_) {
        lastFrame_.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * pitchPixels;
            std::copy(row, row + width, lastFrame_.begin() + static_cast<ptrdiff_t>(y) * width);
        }
    }
    const uint64_t index = presentCount_++;
    // A copy: the hook may replace itself.
    if (frameHook_) {
        auto hook = frameHook_;
        hook(*this, index);
    }
}

std::shared_ptr<HeadlessBackend> InstallHeadlessBackend() {
    auto backend = std::make_shared<HeadlessBackend>();
    InstallBackend(backend);
    return backend;
}

}  // namespace platform
