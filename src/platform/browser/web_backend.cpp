// The browser backend. The game's message loop runs unchanged inside the
// page: the build is made with ASYNCIFY, so Present can wait for the next
// requestAnimationFrame callback and hand the thread back to the browser in
// between (which then runs its key handlers, layout and painting), and a
// paused game can wait the same way for the player's next input.
//
// The page side lives in web_backend.js, an emscripten JS library: its
// listeners queue key and visibility events, and PumpEvents drains that
// queue once per frame, then reads the gamepads, which act as keys through
// the desktop's own mapping (pad_mapping.h), under the rules every system
// shares (player_input.h: the focus, a pad pulled out, a button held through
// a let-go). The page's touch controls are read the same way, as one more pad.
// While the page is hidden no frames run, and the game's clock stands still;
// while the page holds the game (its replay viewer lies over it, link.held)
// the same, on every screen, and its sound is held too.
// Each frame only the rectangles that changed since the last one are found
// (FrameChanges, as on the desktop), converted and handed to the JavaScript
// half, which writes them into the page's frame-sized canvas, on the main
// thread or through the page's frame worker (web/frame-worker.js); the
// browser's compositor scales it.
// The library talks to the page only through the one object
// web/game-link.js describes (Module.v3Link).
#include "platform/browser/web_backend.h"

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/api/pause.h"
#include "platform/api/system_clock.h"
#include "platform/browser/web_sound.h"
#include "platform/input/pad_mapping.h"
#include "platform/input/player_input.h"
#include "platform/present/frame_changes.h"

// The page side, in web_backend.js (an emscripten JS library); each
// function's contract is written there.
extern "C" {
void WebStartInput();
int WebReadGamepad(int index, int touch, int* buttons, int buttonCount, float* axes);
int WebNextEvent(int* out, double* atMs);
int WebHeld();
void WebPresent(const uint8_t* rgba, int width, int height, const int* rects, int rectCount);
void WebWaitForAnimationFrame();
void WebWaitForInput(int timeoutMs);
void WebSetPaused(int paused);
void WebShowMessageBox(const char* caption, const char* text);
void WebSetCursorVisible(int visible);
void WebRumble(int ms, double strong, double weak);
void WebKeepScreenOn(int on);
int TEST_WebDrivenClock();
double TEST_WebMilliseconds();
void TEST_WebPresented(const uint32_t* pixels, int width, int height, int pitchPixels);
}

namespace platform {
namespace {

// What WebNextEvent's type means: web_backend.js names the same numbers in
// v3Backend.eventType (tests/web/event_types_test.mjs holds the two together).
enum WebEventType {
    kWebKeyDown = 1,
    kWebKeyUp = 2,
    kWebFocusLost = 3,
    kWebHidden = 4,
    kWebShown = 5,
    kWebFocusBack = 6
};

constexpr int64_t kTestFrameNs = 1000000000 / 60;

class WebBackend : public Backend, public std::enable_shared_from_this<WebBackend> {
public:
    WebBackend() : TEST_drivenClock_(TEST_WebDrivenClock() != 0) {}

    bool OpenWindow(const char* /*title*/, int /*width*/, int /*height*/, bool /*visible*/) override {
        // The page is the one window; its title is the page's own.
        if (windowOpen_) return false;
        WebStartInput();
        windowOpen_ = true;
        WebSetCursorVisible(cursorVisible_ ? 1 : 0);
        return true;
    }

    void CloseWindow() override {
        windowOpen_ = false;
        presenting_ = false;
        input_.LetGo();
    }

    bool IsWindowOpen() const override { return windowOpen_; }

    void PumpEvents(std::vector<NativeEvent>* events) override {
        if (!windowOpen_) return;
        // While the page holds the game it waits here, with no frames, until
        // the page lets it go on; a key pressed meanwhile never reaches it.
        // The pump that finds the hold first returns at once, with the
        // player away, so that play pauses before the wait.
        const bool heldBefore = held_;
        TakePageEvents(events);
        while (heldBefore && held_) {
            WebWaitForAnimationFrame();
            TakePageEvents(events);
        }
        if (!held_) PollPads(events);
    }

    void WaitEvents(std::vector<NativeEvent>* events) override {
        // Hands the thread back to the browser until the player does
        // something (or the pads are due to be read again), then pumps.
        if (windowOpen_) WebWaitForInput(PausedWaitMs(input_.AnyPad()));
        PumpEvents(events);
    }

    void SetPaused(bool paused) override {
        // Keys held when the pause began are let go; the sign lies over the
        // picture in the page, never in the frame.
        if (paused) input_.LetGo();
        WebSetPaused(paused ? 1 : 0);
    }

    SHORT QueryKeyState(int virtualKey) override { return input_.Query(virtualKey); }

    // A hit felt: the pads' rumble, or a vibration where the page runs on a
    // phone that can, as long as on every system.
    void Rumble() override { WebRumble(kRumbleMs, kRumbleLowMotor / 65535.0, kRumbleHighMotor / 65535.0); }

    // The page has no timer to make fine: only the screen's wake lock.
    void SetPowerRequest(const PowerRequest& request) override { WebKeepScreenOn(request.screenOn ? 1 : 0); }

    void SetCursorVisible(bool visible) override {
        cursorVisible_ = visible;
        if (windowOpen_) WebSetCursorVisible(visible ? 1 : 0);
    }

    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;

    SoundOutput* Sounds() override { return &sounds_; }

    void ShowMessageBox(const char* caption, const char* text) override { WebShowMessageBox(caption, text); }

    int64_t CounterNanoseconds() override {
        if (TEST_drivenClock_) return static_cast<int64_t>(presents_) * kTestFrameNs;
        // performance.now(): milliseconds with a fraction (already coarsened
        // by the browser), since the page opened; whole ones, as everywhere.
        return CoarseCounterNanoseconds(static_cast<int64_t>(emscripten_get_now() * 1000000.0));
    }

    DWORD Milliseconds() override {
        if (TEST_drivenClock_) return static_cast<DWORD>(TEST_WebMilliseconds());
        return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
    }

    // Shows one frame, then waits for the browser's next animation frame.
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchPixels) {
        if (!windowOpen_ || !presenting_) return;
        DrawChanges(pixels, width, height, pitchPixels);
        TEST_WebPresented(pixels, width, height, pitchPixels);
        ++presents_;
        WebWaitForAnimationFrame();
    }

    void EndPresenting() { presenting_ = false; }
    bool StartPresenting() {
        if (!windowOpen_ || presenting_) return false;
        presenting_ = true;
        return true;
    }

private:
    static constexpr int kMaxPads = 4;
    static constexpr int kTouchPad = kMaxPads;  // the page's touch controls, after the real pads
    static constexpr int kStandardButtons = 17;

    // Hands the frame to the page's canvas: only what changed since the last
    // frame is converted and handed on, a few per cent of the pixels in play.
    void DrawChanges(const uint32_t* pixels, int width, int height, int pitchPixels) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (rgba_.size() != count) {
            rgba_.assign(count, 0);
            changes_.Forget();
        }
        rects_.clear();
        for (const PixelRect& area : changes_.Compare(pixels, width, height, pitchPixels)) {
            ConvertArea(pixels, pitchPixels, width, area);
            rects_.insert(rects_.end(), {area.x, area.y, area.width, area.height});
        }
        WebPresent(reinterpret_cast<const uint8_t*>(rgba_.data()), width, height, rects_.data(),
                   static_cast<int>(rects_.size() / 4));
    }

    // A R G B values (B G R A bytes) of area to the R G B A bytes of a
    // canvas in rgba_, opaque as the desktop shows them; a loop the
    // compiler vectorises.
    void ConvertArea(const uint32_t* pixels, int pitchPixels, int width, const PixelRect& area) {
        for (int y = area.y; y < area.Bottom(); ++y) {
            const uint32_t* src = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
            uint32_t* dst = rgba_.data() + static_cast<ptrdiff_t>(y) * width;
            for (int x = area.x; x < area.Right(); ++x) {
                const uint32_t p = src[x];
                dst[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
            }
        }
    }

    // Takes the page's hold (link.held) and drains its queued events. While
    // held, what the keys and the focus do is kept (a key let go is up
    // afterwards) but tells the game nothing.
    void TakePageEvents(std::vector<NativeEvent>* events) {
        const bool held = WebHeld() != 0;
        if (held != held_) Hold(held, events);
        std::vector<NativeEvent> unheard;
        std::vector<NativeEvent>* to = held_ ? &unheard : events;
        int e[3] = {};
        double atMs = 0;
        while (WebNextEvent(e, &atMs) != 0) {
            const int vk = e[1];
            switch (e[0]) {
                case kWebKeyDown:
                case kWebKeyUp: input_.Key({vk, e[0] == kWebKeyDown, e[2] != 0}, to); break;
                case kWebFocusLost: input_.LoseFocus(to); break;
                case kWebFocusBack: input_.RegainFocus(); break;
                case kWebHidden:
                    // No frames run while hidden: the game's clock stands
                    // still from the moment the page went, paused or not,
                    // and play pauses (coming back does not resume).
                    input_.LoseFocus(to);
                    StopClock(true, held_, EventTime(atMs));
                    break;
                case kWebShown:
                    // Shown again, the game runs again from now on (the
                    // browser's first frame may come a good while after
                    // the page was shown).
                    StopClock(false, held_, CounterNanoseconds());
                    break;
                default: break;
            }
        }
    }

    // The page holds the game where it is, on any screen, or lets it go on:
    // its clock stands and its sound (the music too) is held meanwhile.
    // Play pauses, as when the player is away; the player resumes it.
    void Hold(bool held, std::vector<NativeEvent>* events) {
        StopClock(hidden_, held, CounterNanoseconds());
        sounds_.SetHeld(held);
        if (held) {
            input_.LetGo();
            events->push_back(NativeEvent::PlayerAway());
        }
    }

    // The game's clock stands while the page is hidden or holds the game;
    // rawNow: when either changed.
    void StopClock(bool hidden, bool held, int64_t rawNow) {
        const bool stopped = hidden_ || held_;
        hidden_ = hidden;
        held_ = held;
        if ((hidden_ || held_) != stopped) GameClock().Hold(StoppableClock::kHidden, !stopped, rawNow);
    }

    // The counter's raw time of a page event at atMs (performance.now()).
    int64_t EventTime(double atMs) {
        // A driven clock knows no real time: the event is now.
        if (TEST_drivenClock_) return CounterNanoseconds();
        return CoarseCounterNanoseconds(static_cast<int64_t>(atMs * 1000000.0));
    }

    // The pads' buttons and sticks, and the touch controls, read once a
    // frame, as keys with the desktop pads' mapping; a pad gone releases
    // what it held.
    void PollPads(std::vector<NativeEvent>* events) {
        // Real time even under a test's driven clock: repeats follow the player.
        const auto now = static_cast<int64_t>(emscripten_get_now() * 1000000.0);
        const bool playing = IsGamePlayed();
        for (int i = 0; i <= kTouchPad; ++i) {
            int buttons[kStandardButtons] = {};
            float axes[2] = {};
            if (WebReadGamepad(i, i == kTouchPad ? 1 : 0, buttons, kStandardButtons, axes) == 0) {
                input_.UnplugPad(i, events);
                continue;
            }
            PadReading reading;
            for (int b = 0; b < kStandardButtons; ++b) reading.Set(PadButtonForStandardIndex(b), buttons[b] != 0);
            // The touch pause button is the touch pad's Start: it pauses
            // during play and does nothing elsewhere.
            if (i == kTouchPad && !playing) reading.Set(PadButton::Start, false);
            reading.x = axes[0];
            reading.y = axes[1];
            input_.ReadPad(i, reading, now, playing, events);
        }
        input_.RepeatPads(now, events);
    }

    PlayerInput input_;  // the keys and pads held (the touch controls are pad kTouchPad), and the focus
    bool windowOpen_ = false;
    bool cursorVisible_ = true;
    bool presenting_ = false;
    bool hidden_ = false;  // the page is hidden
    bool held_ = false;    // the page holds the game (link.held)
    uint64_t presents_ = 0;
    std::vector<uint32_t> rgba_;  // the last frame as the canvas takes it
    FrameChanges changes_;        // what differs from the frame shown last
    std::vector<int> rects_;      // the changed areas as x, y, width, height, for the page
    WebSound sounds_;
    const bool TEST_drivenClock_;
};

class WebPresenter : public Presenter {
public:
    explicit WebPresenter(std::shared_ptr<WebBackend> backend) : backend_(std::move(backend)) {}
    ~WebPresenter() override { backend_->EndPresenting(); }

    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override {
        backend_->PresentFrame(pixels, width, height, pitchPixels);
    }

private:
    std::shared_ptr<WebBackend> backend_;
};

std::unique_ptr<Presenter> WebBackend::CreatePresenter(bool /*windowed*/, int /*width*/, int /*height*/) {
    // One device at a time draws into the page; full screen is the page's
    // button (the Fullscreen API needs a click), so windowed is all the same.
    if (!StartPresenting()) return nullptr;
    return std::make_unique<WebPresenter>(shared_from_this());
}

}  // namespace

std::shared_ptr<Backend> CreateWebBackend() { return std::make_shared<WebBackend>(); }

}  // namespace platform
