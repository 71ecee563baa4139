// The Windows backend: the game's window is one real user32 window
// (NativeWindow), its messages become the platform's events (a key through
// the shared full-screen rule and ApplyKeyChange, as on every system; the
// focus lost or the window minimised, the player away; a drag of the window
// or its menu begun, every key let go; a close request),
// the frames go through Direct3D 9 or GDI (NativePresenter; GDI from the
// frame on where a Direct3D device fails and cannot be made again), and message
// boxes are the system's own. The clocks are the Backend's defaults, which
// on Windows are QueryPerformanceCounter (in whole milliseconds, as on every
// system) and timeGetTime (system_clock.h).
// The sound is NativeSound's (XAudio2), the gamepads WindowsPads'
// (XInput), read with each pump of the events.
// The keys, the pads and the focus follow the rules every system shares
// (player_input.h), the paused loop's waits too (pause.h).
// Needs: the native_*.h interface only; this side never sees <windows.h>
// (native_window.h says why). Limits: one window.
#include "platform/windows/windows_backend.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/api/pause.h"
#include "platform/api/warning.h"
#include "platform/input/full_screen_keys.h"
#include "platform/input/player_input.h"
#include "platform/windows/native_d3d9_presenter.h"
#include "platform/windows/native_gdi_presenter.h"
#include "platform/windows/native_presenter.h"
#include "platform/windows/native_sound.h"
#include "platform/windows/native_system.h"
#include "platform/windows/native_window.h"
#include "platform/windows/windows_pads.h"

namespace platform {
namespace {

class WindowsBackend : public Backend, public std::enable_shared_from_this<WindowsBackend> {
public:
    WindowsBackend() = default;
    ~WindowsBackend() override { CloseWindow(); }
    WindowsBackend(const WindowsBackend&) = delete;
    WindowsBackend& operator=(const WindowsBackend&) = delete;

    bool OpenWindow(const char* title, int width, int height, bool visible) override {
        if (window_ != nullptr) return false;
        std::string why;
        window_ = NativeWindow::Open(title, width, height, visible, &why);
        if (window_ == nullptr) {
            // The system's reason, beside the game's message that follows.
            platform::Warn("the window cannot be opened: %s", why.c_str());
            return false;
        }
        window_->SetCursorVisible(cursorVisible_);
        return true;
    }

    void CloseWindow() override {
        if (window_ == nullptr) return;
        // What presents into the window goes first.
        DropPicture();
        // The sound goes with the window: the game makes none after it, and
        // XAudio2's thread must not be playing still when the process ends
        // (Wine's XAudio2 then crashes now and then on the way out).
        sound_.Close();
        window_.reset();
        // What the window held for the game goes with it.
        SetPowerRequest(PowerRequest{});
        paused_ = false;
        ReleaseAllInput();
    }

    bool IsWindowOpen() const override { return window_ != nullptr; }

    void PumpEvents(std::vector<NativeEvent>* events) override {
        if (window_ == nullptr) return;
        windowEvents_.clear();
        window_->Pump(&windowEvents_);
        for (const WindowEvent& event : windowEvents_) TranslateWindowEvent(event, events);
        // Start pauses during play and starts a game elsewhere.
        pads_.Poll(CounterNanoseconds(), IsGamePlayed(), &input_, events);
    }

    void WaitEvents(std::vector<NativeEvent>* events) override {
        if (window_ == nullptr) return;
        NativeWindow::WaitForMessages(PausedWaitMs(input_.AnyPad()));
        PumpEvents(events);
        // The window lost what it showed (uncovered, resized): the pause
        // sign goes up again.
        if (paused_ && picture_ != nullptr && window_ != nullptr && window_->Exposures() != signExposures_) {
            ShowPauseSign();
        }
    }

    void SetPaused(bool paused) override {
        paused_ = paused;
        if (paused) {
            // Keys held when the pause began are let go, as on focus loss.
            ReleaseAllInput();
            if (picture_ != nullptr) ShowPauseSign();
        } else if (picture_ != nullptr) {
            picture_->Invalidate();
        }
    }

    SHORT QueryKeyState(int virtualKey) override { return input_.Query(virtualKey); }

    void SetPowerRequest(const PowerRequest& request) override {
        if (request.screenOn != power_.screenOn) KeepDisplayAwake(request.screenOn);
        if (request.fineTimer != power_.fineTimer) SetFineTimerResolution(request.fineTimer);
        power_ = request;
    }

    void SetReplaySign(bool shown) override {
        // Before the presenter is made, the wish is applied when it is.
        replaySign_ = shown;
        if (picture_ != nullptr) picture_->SetReplaySign(shown);
    }

    void SetCursorVisible(bool visible) override {
        // Before the window opens, the wish is applied when it does.
        cursorVisible_ = visible;
        if (window_ != nullptr) window_->SetCursorVisible(visible);
    }

    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;

    void ShowMessageBox(const char* caption, const char* text) override {
        ShowNativeMessageBox(window_.get(), caption, text);
    }

    SoundOutput* Sounds() override { return &sound_; }

    void Rumble() override { pads_.Rumble(CounterNanoseconds()); }

    // Shows one frame of the device's size; paces to the display.
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchPixels) {
        if (picture_ == nullptr || width != frameWidth_ || height != frameHeight_) return;
        std::string why;
        if (!picture_->Present(pixels, pitchPixels, &why)) {
            PresentThroughGdi(why);
            picture_->Present(pixels, pitchPixels, &why);
        }
    }

    // The device presenting is gone, and with it the picture.
    void DropPicture() {
        picture_.reset();
        if (window_ != nullptr) window_->SetPresenting(false);
    }

private:
    // One thing the window saw, as the platform's events.
    void TranslateWindowEvent(const WindowEvent& event, std::vector<NativeEvent>* events) {
        switch (event.kind) {
            case WindowEvent::Kind::Key: {
                const KeyChange change{event.virtualKey, event.down, event.repeat};
                switch (RouteKeyboardChange(change, event.alt)) {
                    case KeyRoute::Game: input_.Key(change, events); break;
                    case KeyRoute::FullScreenSwitch: window_->SetFullScreen(!window_->IsFullScreen()); break;
                    case KeyRoute::Dropped: break;
                }
                break;
            }
            case WindowEvent::Kind::Close:
                if (events != nullptr) events->push_back(NativeEvent::CloseRequest());
                break;
            case WindowEvent::Kind::Away:
                input_.LoseFocus(events);
                pads_.StopRumble();
                break;
            case WindowEvent::Kind::Back: input_.RegainFocus(); break;
            // Play goes on through a drag or the window's menu: only what
            // was held is let go.
            case WindowEvent::Kind::LetGo: ReleaseAllInput(); break;
        }
    }

    // Every key let go (play paused, the window closed, a loop of the
    // system's begun), the pads' too.
    void ReleaseAllInput() {
        input_.LetGo();
        pads_.StopRumble();
    }

    // The Direct3D device failed and cannot be made again: GDI shows the
    // frames from now on (the game never stops for want of a device).
    void PresentThroughGdi(const std::string& why) {
        platform::Warn("the Direct3D 9 device failed (%s): the frames go through GDI", why.c_str());
        picture_ = CreateGdiPresenter(*window_, frameWidth_, frameHeight_);
        picture_->SetReplaySign(replaySign_);
    }

    void ShowPauseSign() {
        std::string why;
        if (!picture_->ShowPauseSign(&why)) {
            PresentThroughGdi(why);
            picture_->ShowPauseSign(&why);
        }
        signExposures_ = window_->Exposures();
    }

    std::unique_ptr<NativeWindow> window_;
    std::unique_ptr<NativePresenter> picture_;
    bool replaySign_ = false;  // each picture carries the replay sign
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::vector<WindowEvent> windowEvents_;
    PlayerInput input_;
    WindowsPads pads_;
    NativeSound sound_;
    bool cursorVisible_ = true;
    bool paused_ = false;
    PowerRequest power_;          // what the system holds for the game now
    uint64_t signExposures_ = 0;  // the window's exposures when the pause sign last went up
};

// Presents one device's frames through the backend's picture.
class WindowsPresenter : public Presenter {
public:
    explicit WindowsPresenter(std::shared_ptr<WindowsBackend> backend) : backend_(std::move(backend)) {}
    // The device is gone: so is its picture.
    ~WindowsPresenter() override { backend_->DropPicture(); }
    WindowsPresenter(const WindowsPresenter&) = delete;
    WindowsPresenter& operator=(const WindowsPresenter&) = delete;

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        backend_->PresentFrame(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<WindowsBackend> backend_;
};

std::unique_ptr<Presenter> WindowsBackend::CreatePresenter(bool windowed, int width, int height) {
    // One device at a time draws into the window.
    if (window_ == nullptr || picture_ != nullptr) return nullptr;
    window_->SetFullScreen(!windowed);
    std::string why;
    picture_ = CreateD3d9Presenter(*window_, width, height, &why);
    if (picture_ == nullptr) {
        // Never a game that does not start for want of a device: GDI is always there.
        platform::Warn("no Direct3D 9 device (%s): the frames go through GDI", why.c_str());
        picture_ = CreateGdiPresenter(*window_, width, height);
    }
    picture_->SetReplaySign(replaySign_);
    frameWidth_ = width;
    frameHeight_ = height;
    window_->SetPresenting(true);
    return std::make_unique<WindowsPresenter>(shared_from_this());
}

}  // namespace

std::shared_ptr<Backend> CreateWindowsBackend() { return std::make_shared<WindowsBackend>(); }

std::vector<std::string> ProgramArguments() { return CommandLineUtf8(); }

bool EnterProgramFolder(const std::string& file, std::string* path, std::string* error) {
    namespace fs = std::filesystem;
    // The arguments are UTF-8 (ProgramArguments).
    auto fromUtf8 = [](const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); };
    std::error_code failed;
    const fs::path whole = fs::absolute(fromUtf8(file), failed);
    if (failed) {
        *error = file + ": " + failed.message();
        return false;
    }
    const std::string folder = ProgramFolder(error);
    if (folder.empty()) return false;
    fs::current_path(fromUtf8(folder), failed);
    if (failed) {
        *error = folder + ": " + failed.message();
        return false;
    }
    const std::u8string text = whole.u8string();
    path->assign(text.begin(), text.end());
    return true;
}

void ShowProblemBox(const std::string& text) { ShowNativeMessageBoxUtf8("Vantora3", text.c_str()); }

}  // namespace platform
