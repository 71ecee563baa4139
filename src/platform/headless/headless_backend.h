// A backend without a display, for tests: the window is a flag, key presses,
// window closes, focus losses and returns, gamepads and the paused loop's
// waits are scripted (the keys and pads go through the rules every backend
// shares, player_input.h), the
// clocks can be driven, every presented frame is kept, message boxes and
// sounds are recorded instead of shown and played, rumbles counted and the
// power requests kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/headless/headless_sound.h"
#include "platform/input/player_input.h"

namespace platform {

class HeadlessBackend : public Backend, public std::enable_shared_from_this<HeadlessBackend> {
public:
    HeadlessBackend();

    // WM_KEYDOWN to the main window on the next pump, and the key counts as
    // pressed once for GetAsyncKeyState.
    void QueueKeyDown(int vk);
    // A held key's auto-repeat: WM_KEYDOWN marked as a repeat on the next pump.
    void QueueKeyRepeat(int vk);
    // Polled state only (GetAsyncKeyState), no message.
    void SetKeyHeld(int vk, bool held);
    // As the window manager closing the window: WM_CLOSE on the next pump.
    void RequestClose();
    // As the window losing the focus: on the next pump every key and button
    // is let go, the player is away and pads are ignored.
    void QueuePlayerAway();
    // As the window getting the focus back, on the next pump.
    void QueueFocusBack();
    // Pad n (0..PlayerInput::kMaxPads-1) reads so from the next pump on
    // (plugged in if it was not), in order with the other scripted input.
    void QueuePadReading(int pad, const PadReading& reading);
    // Pad n pulled out, on the next pump.
    void QueuePadUnplugged(int pad);
    // Runs whenever the paused message loop waits for events, with the
    // count of such waits so far (from 0); a test scripts the time that
    // passes and the key that resumes here. Waiting while paused with
    // nothing scripted and no hook is a broken test: it aborts.
    void SetWaitHook(std::function<void(HeadlessBackend&, uint64_t waitIndex)> hook);
    // Pauses and resumes the platform has announced, in order (true: paused).
    const std::vector<bool>& PauseChanges() const;
    // The power requests told so far, each with the presents made before it.
    struct PowerChange {
        uint64_t presents = 0;
        PowerRequest request;
        bool operator==(const PowerChange&) const = default;
    };
    const std::vector<PowerChange>& PowerChanges() const;
    // Switches the raw counter (under QueryPerformanceCounter, and the clock
    // by which a sound's repeat is dropped) to a driven clock, now at ns.
    void SetCounter(int64_t ns);
    // Moves the driven clock on (starting it at the real time if not driven yet).
    void AdvanceCounter(int64_t ns);
    // Drives timeGetTime from now on.
    void SetMilliseconds(DWORD ms);
    // Makes CreateWindowExA fail.
    void SetFailWindow(bool fail);
    // Makes IDirect3D9::CreateDevice fail.
    void SetFailDevice(bool fail);
    // Runs after every Present with the index of that present, counted from
    // 0 (so PresentCount() - 1); a test scripts keys and the clock per frame here.
    void SetFrameHook(std::function<void(HeadlessBackend&, uint64_t presentIndex)> hook);
    // Whether each present keeps a copy of its frame for LastFrame (the
    // default). A benchmark turns it off so that it measures the game's
    // frame, not this backend's recording of it; presents are still counted
    // and the frame hook still runs.
    void SetKeepFrames(bool keep);
    // Presents made so far by every device of this backend.
    uint64_t PresentCount() const;
    // The 1024*768 pixels of the last present (empty before the first).
    const std::vector<uint32_t>& LastFrame() const;
    // The texts of the message boxes shown, in order.
    const std::vector<std::string>& MessageBoxes() const;
    // True while the window is open.
    bool WindowOpen() const;
    // Whether the last presenter was made for a windowed device.
    bool PresentedWindowed() const;
    // Whether the cursor was last asked to show.
    bool CursorVisible() const;
    // The title the window was opened with.
    const std::string& WindowTitle() const;
    // The record of the sounds the game started.
    HeadlessSound& SoundRecord() { return sounds_; }
    // Rumbles asked for so far (the pads a hit shakes).
    int RumbleCount() const;
    // Whether the replay sign was last asked to show.
    bool ReplaySignShown() const { return replaySign_; }

    // Backend.
    bool OpenWindow(const char* title, int width, int height, bool visible) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override;
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    void SetPaused(bool paused) override;
    void SetReplaySign(bool shown) override { replaySign_ = shown; }
    SHORT QueryKeyState(int virtualKey) override;
    void Rumble() override;
    void SetPowerRequest(const PowerRequest& request) override;
    void SetCursorVisible(bool visible) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    void ShowMessageBox(const char* caption, const char* text) override;
    int64_t CounterNanoseconds() override;
    DWORD Milliseconds() override;
    SoundOutput* Sounds() override { return &sounds_; }

    // Called by the headless presenter: keeps the frame, counts it, runs the hook.
    void TakeFrame(const uint32_t* pixels, int width, int height, int pitchPixels);

private:
    // One scripted input, taken at the next pump in the order queued.
    struct Scripted {
        enum class Kind { Event, FocusLost, FocusBack, Pad, Unplug } kind = Kind::Event;
        NativeEvent event;
        int pad = 0;
        PadReading reading;
        static Scripted Of(const NativeEvent& e) {
            Scripted s;
            s.event = e;
            return s;
        }
        static Scripted Of(Kind kind, int pad = 0) {
            Scripted s;
            s.kind = kind;
            s.pad = pad;
            return s;
        }
    };
    PlayerInput input_;
    std::vector<Scripted> pending_;
    std::vector<std::pair<int, PadReading>> pads_;  // the pads plugged in, as they read
    bool windowOpen_ = false;
    bool failWindow_ = false;
    bool failDevice_ = false;
    bool windowed_ = false;
    bool cursorVisible_ = true;
    std::string title_;
    bool counterDriven_ = false;
    int64_t counter_ = 0;
    bool millisecondsDriven_ = false;
    DWORD milliseconds_ = 0;
    std::function<void(HeadlessBackend&, uint64_t)> frameHook_;
    std::function<void(HeadlessBackend&, uint64_t)> waitHook_;
    uint64_t waitCount_ = 0;
    std::vector<bool> pauseChanges_;
    std::vector<PowerChange> powerChanges_;
    uint64_t presentCount_ = 0;
    bool keepFrames_ = true;
    std::vector<uint32_t> lastFrame_;
    std::vector<std::string> messageBoxes_;
    int rumbles_ = 0;
    bool replaySign_ = false;
    HeadlessSound sounds_{[this] { return presentCount_; }};
};

// Creates and installs a headless backend for the process; returns it.
std::shared_ptr<HeadlessBackend> InstallHeadlessBackend();

}  // namespace platform
