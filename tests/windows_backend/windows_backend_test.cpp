// The Windows backend on a real window (under Wine, on an X display of the
// test's own: wine-on-xvfb): the system's key, focus, minimise and close
// messages as the platform's events and key state, the window's two modes,
// the cursor, and the frames, their changes and the pause sign as the
// screen shows them; the frames going on through a failing Direct3D device
// (its failures planted through TEST_FailD3d9Call: how many frames the
// player misses, and the whole picture after a device made again), a new
// size, a new refresh rate, and the system's loops for a drag of the window
// and for its menu (every key let go as they begin); the window's small
// icon; the program's arguments read whole. The screen is read through Wine
// and the window manager, which keep their own time on a busy machine: each
// look waits for what it expects with a generous bound, and where a window
// was just made, moved or sized, the frame is presented again before each
// look, as the game's loop does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "native_screen.h"
#include "platform/api/backend.h"
#include "platform/present/frame_scaler.h"
#include "platform/present/pause_sign.h"
#include "platform/present/replay_sign.h"
#include "platform/windows/native_d3d9_presenter.h"
#include "platform/windows/native_system.h"
#include "platform/windows/native_window.h"
#include "platform/windows/windows_backend.h"

namespace {

using platform::NativeEvent;

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr intptr_t kRepeatBit = intptr_t{1} << 30;
constexpr intptr_t kAltBit = intptr_t{1} << 29;
constexpr uintptr_t kReturn = 0x0D;
constexpr uintptr_t kF11 = 0x7A;

// A frame of four plain quarters, so that any scaling keeps their insides
// exact; colours away from black and white, so that dimming shows.
constexpr uint32_t kQuarters[4] = {0xFFC04020u, 0xFF2080C0u, 0xFF60C060u, 0xFFA0A0A0u};
constexpr uint32_t kChanged = 0xFFF0F000u;
// A point of the frame, or of the screen.
struct FramePoint {
    int x;
    int y;
};

// A block of the top-left quarter that a later frame changes.
const PixelRect kBlock{448, 320, 64, 64};
const FramePoint kBlockCentre{kBlock.x + kBlock.width / 2, kBlock.y + kBlock.height / 2};
// How long a look at the screen waits for what it expects: Wine and the X
// server show a frame a moment after it was presented, a long one on a busy
// machine. A look that finds it returns at once.
constexpr std::chrono::seconds kScreenWait{10};

std::vector<uint32_t> QuarterFrame() {
    std::vector<uint32_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            frame[static_cast<size_t>(y) * kFrameWidth + x] =
                kQuarters[(y >= kFrameHeight / 2 ? 2 : 0) + (x >= kFrameWidth / 2 ? 1 : 0)];
        }
    }
    return frame;
}

// The centres of the four quarters, in frame pixels.
constexpr FramePoint kQuarterCentres[4] = {{256, 192}, {768, 192}, {256, 576}, {768, 576}};
// Points near the frame's corners, one in each quarter: the picture reaches
// the edges of its place.
constexpr FramePoint kNearCorners[4] = {{6, 6}, {1017, 6}, {6, 761}, {1017, 761}};

// Whether two colours differ by at most tolerance in each channel.
testing::AssertionResult Near(uint32_t shown, uint32_t colour, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) {
            return testing::AssertionFailure()
                   << std::hex << "the screen shows " << (shown & 0xFFFFFFu) << ", not " << (colour & 0xFFFFFFu);
        }
    }
    return testing::AssertionSuccess();
}

class WindowsBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = platform::CreateWindowsBackend();
        ASSERT_TRUE(backend->OpenWindow("Vantora3", kFrameWidth, kFrameHeight, true));
        Drain();
    }

    void TearDown() override {
        presenter.reset();
        backend->CloseWindow();
        platform::NativeWindow::TEST_SetRefreshHz(0);
        for (platform::D3d9Call call : {platform::D3d9Call::CreateDevice, platform::D3d9Call::TestCooperativeLevel,
                                        platform::D3d9Call::Reset, platform::D3d9Call::Present}) {
            platform::TEST_FailD3d9Call(call, 0, 0);
        }
    }

    // Takes whatever the system has sent the window so far.
    void Drain() {
        std::vector<NativeEvent> ignored;
        backend->PumpEvents(&ignored);
    }

    // Posts one message as the system would and returns the events it became.
    std::vector<NativeEvent> Deliver(unsigned message, uintptr_t wParam, intptr_t lParam) {
        Drain();
        EXPECT_TRUE(testwin::PostToGameWindow(message, wParam, lParam));
        std::vector<NativeEvent> events;
        backend->PumpEvents(&events);
        return events;
    }

    bool Held(int virtualKey) { return (backend->QueryKeyState(virtualKey) & 0x8000) != 0; }

    // Makes the presenter; returns what the backend said on stderr meanwhile.
    std::string StartPresenting() {
        testing::internal::CaptureStderr();
        presenter = backend->CreatePresenter(false, kFrameWidth, kFrameHeight);
        return testing::internal::GetCapturedStderr();
    }

    void Present(const std::vector<uint32_t>& frame) {
        presenter->Present(frame.data(), kFrameWidth, kFrameHeight, kFrameWidth);
    }

    // The frame with its block in the colour given.
    static std::vector<uint32_t> FrameWithBlock(uint32_t colour) {
        std::vector<uint32_t> frame = QuarterFrame();
        for (int y = kBlock.y; y < kBlock.Bottom(); ++y) {
            for (int x = kBlock.x; x < kBlock.Right(); ++x) frame[static_cast<size_t>(y) * kFrameWidth + x] = colour;
        }
        return frame;
    }

    // The screen shows the whole frame between black bars: near each corner
    // of the frame its quarter's colour, just outside each side with a bar
    // the bar's black. Looks until it does (kScreenWait), the picture's
    // place read again at each look; with a frame given, presented again
    // before each look (the window manager may still be placing a window
    // just made or sized, and a window moved shows the next frame).
    void ExpectWholeFrameBetweenBars(const std::vector<uint32_t>* presentAgain = nullptr) {
        std::string wrong;
        const auto until = std::chrono::steady_clock::now() + kScreenWait;
        do {
            if (presentAgain != nullptr) Present(*presentAgain);
            Drain();
            wrong = WhatIsNotTheWholeFrame();
            if (wrong.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        ADD_FAILURE() << wrong;
    }

    // Where the screen is not the whole frame between black bars now: empty
    // where it is.
    std::string WhatIsNotTheWholeFrame() const {
        const PixelRect picture = Picture();
        const testwin::ScreenRect inside = testwin::GameWindowInside();
        std::string wrong;
        for (int q = 0; q < 4; ++q) {
            const FramePoint at = OnScreen(picture, kNearCorners[q]);
            const testing::AssertionResult near = Near(testwin::ScreenPixel(at.x, at.y), kQuarters[q], 2);
            if (!near) wrong += "quarter " + std::to_string(q) + ": " + near.message() + "; ";
        }
        const int middleX = picture.x + picture.width / 2;
        const int middleY = picture.y + picture.height / 2;
        struct Bar {
            const char* name;
            FramePoint at;
            bool there;
        };
        const bool sideBars = picture.x - inside.x >= 4;
        const bool topBars = picture.y - inside.y >= 4;
        for (const Bar& bar : {Bar{"left bar", {picture.x - 3, middleY}, sideBars},
                               Bar{"right bar", {picture.Right() + 2, middleY}, sideBars},
                               Bar{"top bar", {middleX, picture.y - 3}, topBars},
                               Bar{"bottom bar", {middleX, picture.Bottom() + 2}, topBars}}) {
            if (bar.there && (testwin::ScreenPixel(bar.at.x, bar.at.y) & 0xFFFFFFu) != 0) {
                wrong += std::string(bar.name) + " not black; ";
            }
        }
        return wrong;
    }

    // Waits until the screen shows the colour at a point of the frame, the
    // frame presented again before each look and the point's place on the
    // screen read again (as ExpectWholeFrameBetweenBars); what it showed last.
    uint32_t FrameShownAt(const std::vector<uint32_t>& frame, FramePoint inFrame, uint32_t colour) {
        uint32_t shown = 0;
        const auto until = std::chrono::steady_clock::now() + kScreenWait;
        do {
            Present(frame);
            Drain();
            const FramePoint at = OnScreen(Picture(), inFrame);
            shown = testwin::ScreenPixel(at.x, at.y) & 0xFFFFFFu;
            if (Near(shown, colour, 2)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return shown;
    }

    // Where the block's centre lies on the screen now.
    FramePoint BlockOnScreen() const {
        return OnScreen(Picture(), {kBlock.x + kBlock.width / 2, kBlock.y + kBlock.height / 2});
    }

    // Where the picture lies on the screen now.
    PixelRect Picture() const {
        const testwin::ScreenRect inside = testwin::GameWindowInside();
        PixelRect picture = platform::FitPicture(kFrameWidth, kFrameHeight, inside.width, inside.height);
        picture.x += inside.x;
        picture.y += inside.y;
        return picture;
    }

    // The screen position of a frame pixel's centre.
    static FramePoint OnScreen(const PixelRect& picture, FramePoint point) {
        return {picture.x + (2 * point.x + 1) * picture.width / (2 * kFrameWidth),
                picture.y + (2 * point.y + 1) * picture.height / (2 * kFrameHeight)};
    }

    // Waits until the screen shows the colour at (x, y), within tolerance,
    // taking the window's messages meanwhile as the game's loop does (a
    // presentation may reach the screen a little later: under Wine a GDI
    // drawing goes to the X server when the thread next looks at its
    // messages); returns what the screen shows.
    uint32_t ShownAt(FramePoint at, uint32_t colour, int tolerance = 2) {
        uint32_t shown = 0;
        const auto until = std::chrono::steady_clock::now() + kScreenWait;
        do {
            Drain();
            shown = testwin::ScreenPixel(at.x, at.y);
            if (Near(shown, colour, tolerance)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return shown & 0xFFFFFFu;
    }

    std::shared_ptr<platform::Backend> backend;
    std::unique_ptr<platform::Presenter> presenter;
};

TEST_F(WindowsBackendTest, KeysAreHeldAndPostedWithTheirRepeatBit) {
    std::vector<NativeEvent> events = Deliver(testwin::kKeyDown, 'A', 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::KeyDown);
    EXPECT_EQ(events[0].virtualKey, 'A');
    EXPECT_FALSE(events[0].repeat);
    EXPECT_TRUE(Held('A'));

    events = Deliver(testwin::kKeyDown, 'A', 1 | kRepeatBit);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].repeat);

    events = Deliver(testwin::kKeyUp, 'A', 1 | kRepeatBit | intptr_t{1} << 31);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Held('A'));
}

TEST_F(WindowsBackendTest, AltEnterAndF11SwitchTheWindowModeWithoutReachingTheGame) {
    ASSERT_FALSE(testwin::GameWindowHasFrame());  // full screen first
    EXPECT_TRUE(Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit).empty());
    EXPECT_TRUE(testwin::GameWindowHasFrame());
    EXPECT_FALSE(Held(static_cast<int>(kReturn)));
    // Held, the keys switch once.
    EXPECT_TRUE(Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit | kRepeatBit).empty());
    EXPECT_TRUE(testwin::GameWindowHasFrame());
    EXPECT_TRUE(Deliver(testwin::kKeyDown, kF11, 1).empty());
    EXPECT_FALSE(testwin::GameWindowHasFrame());
    // Enter alone is the game's.
    const std::vector<NativeEvent> events = Deliver(testwin::kKeyDown, kReturn, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].virtualKey, static_cast<int>(kReturn));
    EXPECT_FALSE(testwin::GameWindowHasFrame());
}

TEST_F(WindowsBackendTest, FocusLostOrMinimisedIsThePlayerAwayAndLetsGoOfTheKeys) {
    Deliver(testwin::kKeyDown, 0x25, 1);  // Left
    ASSERT_TRUE(Held(0x25));
    std::vector<NativeEvent> events = Deliver(testwin::kActivateApp, 0, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::Away);
    EXPECT_FALSE(Held(0x25));
    // Coming back is no event: the player resumes when ready.
    EXPECT_TRUE(Deliver(testwin::kActivateApp, 1, 0).empty());
    events = Deliver(testwin::kSize, testwin::kSizeMinimised, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::Away);
}

TEST_F(WindowsBackendTest, CloseIsARequestAndTheWindowStays) {
    const std::vector<NativeEvent> events = Deliver(testwin::kClose, 0, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::Close);
    // The game decides: the window is still there.
    EXPECT_TRUE(backend->IsWindowOpen());
    EXPECT_GT(testwin::GameWindowInside().width, 0);
}

TEST_F(WindowsBackendTest, TheCursorHidesOverTheWindowAsTheGameAsks) {
    const testwin::ScreenRect inside = testwin::GameWindowInside();
    testwin::MoveMouse(inside.x + inside.width / 2, inside.y + inside.height / 2);
    Drain();
    ASSERT_TRUE(testwin::CursorShown());
    // At once, where the mouse is, and as it moves over the window.
    backend->SetCursorVisible(false);
    EXPECT_FALSE(testwin::CursorShown());
    testwin::MoveMouse(inside.x + inside.width / 3, inside.y + inside.height / 3);
    Drain();
    EXPECT_FALSE(testwin::CursorShown());
    backend->SetCursorVisible(true);
    EXPECT_TRUE(testwin::CursorShown());
}

TEST_F(WindowsBackendTest, Direct3DShowsTheFramesWhereItLoadsElseGdi) {
    const std::string said = StartPresenting();
    ASSERT_NE(presenter, nullptr);
    const bool gdi = said.find("the frames go through GDI") != std::string::npos;
    EXPECT_EQ(gdi, !testwin::Direct3DLoadable()) << said;
}

TEST_F(WindowsBackendTest, TheFrameFillsTheScreenBetweenBlackBarsAndItsChangesFollow) {
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    std::vector<uint32_t> frame = QuarterFrame();
    Present(frame);
    const PixelRect picture = Picture();
    ASSERT_GT(picture.x, 0) << "a screen wider than 4:3";
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(Near(ShownAt(OnScreen(picture, kQuarterCentres[q]), kQuarters[q]), kQuarters[q], 2)) << q;
        EXPECT_TRUE(Near(ShownAt(OnScreen(picture, kNearCorners[q]), kQuarters[q]), kQuarters[q], 2)) << q;
    }
    EXPECT_EQ(ShownAt({picture.x / 2, picture.y + picture.height / 2}, 0), 0u);
    EXPECT_EQ(ShownAt({picture.Right() + picture.x / 2, picture.y + picture.height / 2}, 0), 0u);

    // A later frame changes one block: the screen follows.
    for (int y = kBlock.y; y < kBlock.Bottom(); ++y) {
        for (int x = kBlock.x; x < kBlock.Right(); ++x) frame[static_cast<size_t>(y) * kFrameWidth + x] = kChanged;
    }
    Present(frame);
    const FramePoint block = OnScreen(picture, {kBlock.x + kBlock.width / 2, kBlock.y + kBlock.height / 2});
    EXPECT_TRUE(Near(ShownAt(block, kChanged), kChanged, 2));
    EXPECT_TRUE(Near(ShownAt(OnScreen(picture, kQuarterCentres[0]), kQuarters[0]), kQuarters[0], 2));
}

TEST_F(WindowsBackendTest, ThePauseSignLiesOverThePictureUntilTheNextFrame) {
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint32_t> frame = QuarterFrame();
    Present(frame);
    const PixelRect picture = Picture();
    const FramePoint quarter = OnScreen(picture, kQuarterCentres[1]);
    ASSERT_TRUE(Near(ShownAt(quarter, kQuarters[1]), kQuarters[1], 2));

    backend->SetPaused(true);
    const uint32_t dimmed = 0xFF000000u | ((kQuarters[1] >> 1) & 0x7F7F7Fu);
    EXPECT_TRUE(Near(ShownAt(quarter, dimmed, 3), dimmed, 3));
    const platform::PauseBars bars = platform::PauseBarsIn(picture);
    for (const PixelRect& bar : {bars.left, bars.right}) {
        EXPECT_EQ(ShownAt({bar.x + bar.width / 2, bar.y + bar.height / 2}, 0xFFFFFF), 0xFFFFFFu);
    }

    // Resumed, the next frame shows the whole picture again, where the
    // bars were too (their upper half lies over the top-left quarter).
    backend->SetPaused(false);
    Present(frame);
    EXPECT_TRUE(Near(ShownAt(quarter, kQuarters[1]), kQuarters[1], 2));
    const FramePoint underBar{bars.left.x + bars.left.width / 2, bars.left.y + bars.left.height / 4};
    EXPECT_TRUE(Near(ShownAt(underBar, kQuarters[0]), kQuarters[0], 2));
}

TEST_F(WindowsBackendTest, TheReplaySignLiesOverEveryPictureUntilTakenDown) {
    // Asked for before the picture is made, as the replay viewer does.
    backend->SetReplaySign(true);
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    std::vector<uint32_t> frame = QuarterFrame();
    Present(frame);
    const PixelRect picture = Picture();
    const std::vector<PixelRect> rows = platform::ReplaySignIn(picture);
    ASSERT_FALSE(rows.empty());
    const PixelRect& widest = rows[rows.size() / 2];
    const FramePoint inSign{widest.x + widest.width / 2, widest.y};
    EXPECT_EQ(ShownAt(inSign, 0xFFFFFF), 0xFFFFFFu) << "no sign";
    // Over every picture, changed or not.
    for (uint32_t& pixel : frame) pixel = pixel == kQuarters[1] ? kChanged : pixel;
    Present(frame);
    EXPECT_EQ(ShownAt(inSign, 0xFFFFFF), 0xFFFFFFu) << "the sign went with a new picture";
    EXPECT_TRUE(Near(ShownAt(OnScreen(picture, kQuarterCentres[1]), kChanged), kChanged, 2));
    // Taken down: the next picture is the frame's alone.
    backend->SetReplaySign(false);
    Present(frame);
    EXPECT_TRUE(Near(ShownAt(inSign, kChanged), kChanged, 2)) << "the sign stayed";
}

TEST_F(WindowsBackendTest, AWindowShowsTheWholeFrameInItsInside) {
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint32_t> frame = QuarterFrame();
    Present(frame);
    Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit);
    ASSERT_TRUE(testwin::GameWindowHasFrame());
    const testwin::ScreenRect inside = testwin::GameWindowInside();
    EXPECT_LT(inside.width, 1920);
    // The new size takes effect with the next frame.
    ExpectWholeFrameBetweenBars(&frame);
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(Near(FrameShownAt(frame, kQuarterCentres[q], kQuarters[q]), kQuarters[q], 2)) << q;
    }
}

// The screen kept on and the timer made fine as the platform's rule asks,
// each let go when asked and when the window closes.
TEST_F(WindowsBackendTest, PowerRequestsReachTheSystemAndTheWindowsEndLetsGoOfThem) {
    constexpr unsigned long kContinuous = 0x80000000ul;
    constexpr unsigned long kAwake = kContinuous | 0x2ul | 0x1ul;  // the display and the system required
    struct Step {
        platform::PowerRequest request;
        unsigned long state;
        bool fineTimer;
    };
    const Step steps[] = {{{false, true}, kContinuous, true},    // the start screen: frames run
                          {{true, true}, kAwake, true},          // a game played
                          {{false, false}, kContinuous, false},  // paused
                          {{true, true}, kAwake, true}};         // resumed
    // The state a program starts with is the system's own: begin from "nothing held".
    backend->SetPowerRequest({true, false});
    backend->SetPowerRequest({false, false});
    for (const Step& step : steps) {
        backend->SetPowerRequest(step.request);
        EXPECT_EQ(testwin::ExecutionState(), step.state)
            << "screen on " << step.request.screenOn << ", timer fine " << step.request.fineTimer;
        EXPECT_EQ(platform::TEST_FineTimerResolution(), step.fineTimer);
    }
    backend->CloseWindow();
    EXPECT_EQ(testwin::ExecutionState(), kContinuous);
    EXPECT_FALSE(platform::TEST_FineTimerResolution());
}

TEST_F(WindowsBackendTest, AWindowMadeWiderOrTallerOnlyShowsTheWholeFrameBetweenItsBars) {
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint32_t> frame = QuarterFrame();
    Present(frame);
    Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit);
    ASSERT_TRUE(testwin::GameWindowHasFrame());
    Present(frame);
    const testwin::ScreenRect first = testwin::GameWindowInside();
    // One dimension at a time: the back buffer must follow either.
    struct Size {
        const char* name;
        int width;
        int height;
    };
    for (const Size& size :
         {Size{"wider", first.width + 300, first.height}, Size{"taller", first.width + 300, first.height + 100}}) {
        SCOPED_TRACE(size.name);
        ASSERT_TRUE(testwin::SizeGameWindowInside(size.width, size.height));
        Drain();
        const testwin::ScreenRect inside = testwin::GameWindowInside();
        ASSERT_EQ(inside.width, size.width);
        ASSERT_EQ(inside.height, size.height);
        ExpectWholeFrameBetweenBars(&frame);
    }
}

// Direct3D failures planted before a frame: each call fails so many times
// with its error.
struct PlantedFailure {
    platform::D3d9Call call;
    uint32_t result;
    int times;
};
struct DeviceFailureCase {
    const char* name;
    std::vector<PlantedFailure> failures;
    int unseen;     // the frames the player misses while the device comes back; the next one shows
    bool gdiAfter;  // the device cannot be made again: GDI shows the frames
};

constexpr uint32_t kDeviceLost = 0x88760868;           // D3DERR_DEVICELOST
constexpr uint32_t kDeviceNotReset = 0x88760869;       // D3DERR_DEVICENOTRESET
constexpr uint32_t kDriverInternalError = 0x88760827;  // D3DERR_DRIVERINTERNALERROR
constexpr uint32_t kDeviceRemoved = 0x88760870;        // D3DERR_DEVICEREMOVED
constexpr uint32_t kDeviceHung = 0x88760874;           // D3DERR_DEVICEHUNG
constexpr uint32_t kInvalidCall = 0x8876086C;          // D3DERR_INVALIDCALL
constexpr uint32_t kNotAvailable = 0x8876086A;         // D3DERR_NOTAVAILABLE
constexpr uint32_t kOutOfVideoMemory = 0x8876017C;     // D3DERR_OUTOFVIDEOMEMORY

using platform::D3d9Call;
// A device broken for good: the call fails until the device is made again.
constexpr int kBroken = platform::kFailsUntilMadeAgain;
const DeviceFailureCase kDeviceFailures[] = {
    {"PresentLost", {{D3d9Call::Present, kDeviceLost, 1}}, 1, false},
    {"LostThenNotReset",
     {{D3d9Call::Present, kDeviceLost, 1}, {D3d9Call::TestCooperativeLevel, kDeviceNotReset, 1}},
     1,
     false},
    {"ResetLostAgain",
     {{D3d9Call::Present, kDeviceLost, 1},
      {D3d9Call::TestCooperativeLevel, kDeviceNotReset, 2},
      {D3d9Call::Reset, kDeviceLost, 1}},
     2,
     false},
    {"PresentDriverError", {{D3d9Call::Present, kDriverInternalError, kBroken}}, 0, false},
    {"PresentDeviceRemoved", {{D3d9Call::Present, kDeviceRemoved, kBroken}}, 0, false},
    {"PresentDeviceHung", {{D3d9Call::Present, kDeviceHung, kBroken}}, 0, false},
    {"PresentInvalidCall", {{D3d9Call::Present, kInvalidCall, kBroken}}, 0, false},
    {"TestDriverError",
     {{D3d9Call::Present, kDeviceLost, 1}, {D3d9Call::TestCooperativeLevel, kDriverInternalError, kBroken}},
     1,
     false},
    {"TestDeviceRemoved",
     {{D3d9Call::Present, kDeviceLost, 1}, {D3d9Call::TestCooperativeLevel, kDeviceRemoved, kBroken}},
     1,
     false},
    {"TestDeviceHung",
     {{D3d9Call::Present, kDeviceLost, 1}, {D3d9Call::TestCooperativeLevel, kDeviceHung, kBroken}},
     1,
     false},
    {"ResetDriverError",
     {{D3d9Call::Present, kDeviceLost, 1},
      {D3d9Call::TestCooperativeLevel, kDeviceNotReset, kBroken},
      {D3d9Call::Reset, kDriverInternalError, kBroken}},
     1,
     false},
    {"ResetKeepsFailing",
     {{D3d9Call::Present, kDeviceLost, 1},
      {D3d9Call::TestCooperativeLevel, kDeviceNotReset, kBroken},
      {D3d9Call::Reset, kOutOfVideoMemory, kBroken}},
     3,
     false},
    {"NoNewDevice", {{D3d9Call::Present, kDeviceRemoved, 1}, {D3d9Call::CreateDevice, kNotAvailable, 1}}, 0, true},
    {"NewDeviceFailsToo", {{D3d9Call::Present, kDriverInternalError, 2}}, 1, true},
};

class DeviceFailureTest : public WindowsBackendTest, public testing::WithParamInterface<DeviceFailureCase> {};

TEST_P(DeviceFailureTest, TheFramesGoOnAfterIt) {
    const DeviceFailureCase& failure = GetParam();
    const std::string said = StartPresenting();
    ASSERT_NE(presenter, nullptr);
    if (said.find("the frames go through GDI") != std::string::npos) GTEST_SKIP() << "no Direct3D here";
    Present(FrameWithBlock(kChanged));
    ASSERT_TRUE(Near(ShownAt(BlockOnScreen(), kChanged), kChanged, 2));

    for (const PlantedFailure& planted : failure.failures) {
        platform::TEST_FailD3d9Call(planted.call, planted.result, planted.times);
    }
    // The frames that go unseen while the device comes back (lost, or its
    // resets failing, as the case says); from then on each frame shows, the
    // first at once. Each is presented once and looked at as it is.
    testing::internal::CaptureStderr();
    const uint32_t unseen[] = {0xFF30D0F0u, 0xFFF03090u, 0xFF90F030u, 0xFF3030F0u};
    ASSERT_LE(failure.unseen, static_cast<int>(std::size(unseen)));
    for (int i = 0; i < failure.unseen; ++i) Present(FrameWithBlock(unseen[i]));
    bool shown[2] = {false, false};
    const uint32_t later[2] = {0xFFF0A030u, 0xFF30F0A0u};
    for (int i = 0; i < 2 && (i == 0 || shown[0]); ++i) {
        Present(FrameWithBlock(later[i]));
        shown[i] = Near(ShownAt(BlockOnScreen(), later[i]), later[i], 2);
    }
    // The whole picture, not only the block the frames changed: a device
    // made again starts from an empty texture.
    if (shown[0]) ExpectWholeFrameBetweenBars();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown[0]) << "the frame after " << failure.unseen << " unseen";
    EXPECT_TRUE(shown[1]);
    const size_t gdi = stderrText.find("the frames go through GDI");
    if (failure.gdiAfter) {
        ASSERT_NE(gdi, std::string::npos) << stderrText;
        EXPECT_EQ(stderrText.find("vantora3: "), 0u) << stderrText;
        // Said once, on one line.
        EXPECT_EQ(stderrText.find('\n'), stderrText.size() - 1) << stderrText;
    } else {
        EXPECT_EQ(gdi, std::string::npos) << stderrText;
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, DeviceFailureTest, testing::ValuesIn(kDeviceFailures),
                         [](const testing::TestParamInfo<DeviceFailureCase>& info) { return info.param.name; });

// How long presenting frames takes, in seconds.
template <typename PresentFrames>
double Seconds(PresentFrames presentFrames) {
    const auto start = std::chrono::steady_clock::now();
    presentFrames();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(WindowsBackendTest, TheRefreshRateIsReadAgainAfterADisplayChangeAndAMove) {
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    const std::vector<uint32_t> frame = QuarterFrame();
    // A window, which a display change leaves where it is.
    Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit);
    ASSERT_TRUE(testwin::GameWindowHasFrame());
    Present(frame);
    // Three presents span two intervals of the rate read last: a lower
    // bound only (a busy machine makes it longer, never shorter).
    const auto presentThree = [&] {
        for (int i = 0; i < 3; ++i) Present(frame);
    };
    // The display now runs at 2 Hz.
    platform::NativeWindow::TEST_SetRefreshHz(2);
    Deliver(testwin::kDisplayChange, 32, 1920 | 1080 << 16);
    EXPECT_GE(Seconds(presentThree), 0.95) << "after WM_DISPLAYCHANGE";

    // The window moved (as to another monitor), where the rate is 1 Hz.
    platform::NativeWindow::TEST_SetRefreshHz(1);
    ASSERT_TRUE(testwin::MoveGameWindow(40, 30));
    Drain();
    EXPECT_GE(Seconds(presentThree), 1.9) << "after a move";
}

// The system's loops that hold the game's thread while the player drags the
// window or has its menu open: the frames go on, and a key held as the loop
// began is let go (the loop keeps its release to itself).
struct SystemLoopCase {
    const char* name;
    testwin::SystemLoop loop;
};
const SystemLoopCase kSystemLoops[] = {{"Drag", testwin::SystemLoop::Drag}, {"Menu", testwin::SystemLoop::Menu}};

class SystemLoopTest : public WindowsBackendTest, public testing::WithParamInterface<SystemLoopCase> {};

TEST_P(SystemLoopTest, LetsGoOfTheKeysAndTheFramesGoOn) {
    constexpr int kLeft = 0x25;
    StartPresenting();
    ASSERT_NE(presenter, nullptr);
    Deliver(testwin::kSysKeyDown, kReturn, 1 | kAltBit);
    ASSERT_TRUE(testwin::GameWindowHasFrame());
    const std::vector<uint32_t> first = FrameWithBlock(kChanged);
    ASSERT_TRUE(Near(FrameShownAt(first, kBlockCentre, kChanged), kChanged, 2));
    Deliver(testwin::kKeyDown, kLeft, 1);
    ASSERT_TRUE(Held(kLeft));

    // The loop begins in the next pump, which comes back while it runs.
    testwin::PostSystemLoop(GetParam().loop, 30000);
    Drain();
    ASSERT_TRUE(testwin::InSystemLoop()) << (testwin::SystemLoopTimedOut() ? "the pump came back only after the loop"
                                                                           : "the loop did not begin");
    EXPECT_FALSE(Held(kLeft)) << "a key held as the loop began is still held";
    // Its release is the loop's: the window never hears of it.
    EXPECT_TRUE(testwin::PostToGameWindow(testwin::kKeyUp, kLeft, 1 | kRepeatBit | intptr_t{1} << 31));
    for (uint32_t colour : {0xFF30D0F0u, 0xFFF03090u, 0xFF90F030u}) {
        // Each frame presented once: the screen shows it while the loop runs.
        Present(FrameWithBlock(colour));
        EXPECT_TRUE(Near(ShownAt(BlockOnScreen(), colour), colour, 2));
        EXPECT_TRUE(testwin::InSystemLoop());
    }
    // Escape ends the loop, in the next pump.
    EXPECT_TRUE(testwin::PostToGameWindow(testwin::kKeyDown, testwin::kEscape, 1));
    const auto until = std::chrono::steady_clock::now() + kScreenWait;
    while (testwin::InSystemLoop() && std::chrono::steady_clock::now() < until) {
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(testwin::InSystemLoop());
    EXPECT_FALSE(testwin::SystemLoopTimedOut());
    EXPECT_FALSE(Held(kLeft));
}

INSTANTIATE_TEST_SUITE_P(SystemLoops, SystemLoopTest, testing::ValuesIn(kSystemLoops),
                         [](const testing::TestParamInfo<SystemLoopCase>& info) { return info.param.name; });

TEST_F(WindowsBackendTest, TheSmallIconIsTheIconsOwnSmallImage) {
    int width = 0;
    int height = 0;
    const std::vector<uint32_t> shown = testwin::WindowSmallIcon(&width, &height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 16);
    const std::vector<uint32_t> own = testwin::ProgramIconImage(16);
    ASSERT_EQ(own.size(), shown.size()) << "no 16 x 16 image in the program's icon";
    // Texel for texel, colour and alpha (not the large image shrunk).
    int differing = 0;
    for (size_t i = 0; i < own.size(); ++i) differing += own[i] != shown[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// The program's arguments are its command line as the system keeps it: one
// that ctest gives in Japanese and Greek, with a space (C's argv, in the
// code page of a Western system, would have question marks for it), comes
// whole and in UTF-8, after the program's own name.
TEST(ProgramArgumentsTest, ComeWholeInUtf8WhateverTheCodePage) {
    const std::vector<std::string> arguments = platform::ProgramArguments();
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_NE(arguments.front().find("windows_backend_tests"), std::string::npos) << arguments.front();
    EXPECT_EQ(arguments.back(), V3_WIDE_ARGUMENT);
}

}  // namespace
