// Gamepads as keys, without SDL: the mapping table, the stick's dead zone,
// the repeat timing and the key changes one pad makes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/api/win32.h"
#include "platform/input/key_repeat.h"
#include "platform/input/key_tracker.h"
#include "platform/input/pad_keys.h"
#include "platform/input/pad_mapping.h"

namespace {

using platform::KeyRepeat;
using platform::PadButton;
using platform::PadKeyEvent;
using platform::PadKeys;
using platform::StickDirection;

// Times are nanoseconds: 500 * kMs is half a second.
constexpr int64_t kMs = 1'000'000;

TEST(GamepadMapping, EveryButtonActsAsItsKey) {
    struct Case {
        PadButton button;
        int virtualKey;
    };
    // Only A, Start, Back, RightShoulder and the four d-pad buttons act as keys; 0 means no key,
    // and Count, which the standard-layout lookup returns for an unknown index, also gives 0.
    const Case cases[] = {
        {PadButton::A, VK_SPACE},
        {PadButton::Start, VK_SPACE},
        {PadButton::Back, VK_ESCAPE},
        {PadButton::RightShoulder, VK_F1},
        {PadButton::DpadUp, VK_UP},
        {PadButton::DpadDown, VK_DOWN},
        {PadButton::DpadLeft, VK_LEFT},
        {PadButton::DpadRight, VK_RIGHT},
        {PadButton::B, 0},
        {PadButton::X, 0},
        {PadButton::Y, 0},
        {PadButton::Guide, 0},
        {PadButton::LeftShoulder, 0},
        {PadButton::LeftStick, 0},
        {PadButton::RightStick, 0},
        {PadButton::LeftTrigger, 0},
        {PadButton::RightTrigger, 0},
        {PadButton::Count, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::VirtualKeyForButton(c.button), c.virtualKey) << static_cast<int>(c.button);
    }
}

TEST(GamepadMapping, StickDirectionsAreTheArrowsAndOnlyTheyRepeat) {
    EXPECT_EQ(platform::VirtualKeyForStick(StickDirection::Left), VK_LEFT);
    EXPECT_EQ(platform::VirtualKeyForStick(StickDirection::Right), VK_RIGHT);
    EXPECT_EQ(platform::VirtualKeyForStick(StickDirection::Up), VK_UP);
    EXPECT_EQ(platform::VirtualKeyForStick(StickDirection::Down), VK_DOWN);
    for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) EXPECT_TRUE(platform::PadKeyRepeats(vk)) << vk;
    for (int vk : {VK_SPACE, VK_ESCAPE, VK_F1, 0}) EXPECT_FALSE(platform::PadKeyRepeats(vk)) << vk;
}

TEST(GamepadMapping, StickLeansOnlyBeyondTheDeadZone) {
    struct Case {
        float x, y;
        bool left, right, up, down;
    };
    // A component must go beyond 0.3 in size to lean: 0.29 and exactly 0.3 do nothing, -0.31 leans
    // left. Negative y is up. The axes are judged apart, so (0.7, 0.7) leans right and down at
    // once while (0.2, 0.9) leans only down.
    const Case cases[] = {
        {0.0f, 0.0f, false, false, false, false},  {0.29f, -0.29f, false, false, false, false},
        {-0.3f, 0.3f, false, false, false, false}, {-0.31f, 0.0f, true, false, false, false},
        {1.0f, 0.0f, false, true, false, false},   {0.0f, -1.0f, false, false, true, false},
        {0.0f, 0.5f, false, false, false, true},   {0.7f, 0.7f, false, true, false, true},
        {-1.0f, -1.0f, true, false, true, false},  {0.2f, 0.9f, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::StickLeans(StickDirection::Left, c.x, c.y), c.left) << c.x << "," << c.y;
        EXPECT_EQ(platform::StickLeans(StickDirection::Right, c.x, c.y), c.right) << c.x << "," << c.y;
        EXPECT_EQ(platform::StickLeans(StickDirection::Up, c.x, c.y), c.up) << c.x << "," << c.y;
        EXPECT_EQ(platform::StickLeans(StickDirection::Down, c.x, c.y), c.down) << c.x << "," << c.y;
    }
}

TEST(GamepadMapping, BrowserStandardLayoutNamesItsButtons) {
    // Indices follow the browser standard gamepad layout; 17 and -1 lie outside it and give Count.
    EXPECT_EQ(platform::PadButtonForStandardIndex(0), PadButton::A);
    EXPECT_EQ(platform::PadButtonForStandardIndex(5), PadButton::RightShoulder);
    EXPECT_EQ(platform::PadButtonForStandardIndex(8), PadButton::Back);
    EXPECT_EQ(platform::PadButtonForStandardIndex(9), PadButton::Start);
    EXPECT_EQ(platform::PadButtonForStandardIndex(12), PadButton::DpadUp);
    EXPECT_EQ(platform::PadButtonForStandardIndex(15), PadButton::DpadRight);
    EXPECT_EQ(platform::PadButtonForStandardIndex(16), PadButton::Guide);
    EXPECT_EQ(platform::PadButtonForStandardIndex(17), PadButton::Count);
    EXPECT_EQ(platform::PadButtonForStandardIndex(-1), PadButton::Count);
}

TEST(GamepadKeyRepeat, FirstRepeatAfterHalfASecondThenThirtyASecond) {
    KeyRepeat repeat;
    // Held from 0, the first repeat is due at 500 ms, not a millisecond earlier; the next second,
    // polled each millisecond, brings 30 more, and after Release nothing comes even at 3000 ms.
    repeat.Press(VK_UP, 0);
    std::vector<int> keys;
    repeat.Due(499 * kMs, &keys);
    EXPECT_TRUE(keys.empty());
    repeat.Due(500 * kMs, &keys);
    EXPECT_EQ(keys, std::vector<int>{VK_UP});
    // Polled every millisecond for one more second: 30 more repeats.
    keys.clear();
    for (int64_t t = 501; t <= 1500; ++t) repeat.Due(t * kMs, &keys);
    EXPECT_EQ(keys.size(), 30u);
    repeat.Release(VK_UP);
    keys.clear();
    repeat.Due(3000 * kMs, &keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(repeat.IsHeld(VK_UP));
}

TEST(GamepadKeyRepeat, AStallGivesOneRepeatNotABurst) {
    KeyRepeat repeat;
    repeat.Press(VK_DOWN, 0);
    std::vector<int> keys;
    // The first poll comes 2 s after the press, far past several repeat times, yet yields one
    // repeat; the next is timed from that late poll, so 10 ms later nothing is due and 34 ms later
    // one is.
    repeat.Due(2000 * kMs, &keys);
    EXPECT_EQ(keys.size(), 1u);
    keys.clear();
    repeat.Due(2010 * kMs, &keys);
    EXPECT_TRUE(keys.empty());
    repeat.Due(2034 * kMs, &keys);
    EXPECT_EQ(keys.size(), 1u);
}

TEST(GamepadKeys, ButtonsPressAndReleaseTheirKeys) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    pad.SetButton(PadButton::A, true, 0, &events);
    // B maps to no key, so it adds no event.
    pad.SetButton(PadButton::B, true, 0, &events);  // acts as no key
    // Each event is the key, whether it goes down, and whether it is a repeat.
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_SPACE, true, false}}));
    EXPECT_TRUE(pad.Holds(VK_SPACE));
    events.clear();
    pad.SetButton(PadButton::A, false, 10 * kMs, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_SPACE, false, false}}));
    EXPECT_FALSE(pad.Holds(VK_SPACE));
    // Space does not repeat however long A was held.
    events.clear();
    pad.SetButton(PadButton::Start, true, 0, &events);
    // Start, without the in-play flag, also goes down as Space, and Space never repeats, so 5 s
    // later Repeat adds nothing.
    pad.Repeat(5000 * kMs, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_SPACE, true, false}}));
}

// Start starts a game as Space, pauses play as Pause, and keeps the key it
// went down as: held from the start screen into play it is still Space,
// and its release lets go of Space, not Pause. A, in play, still fires.
TEST(GamepadKeys, StartIsSpaceOnTheStartScreenAndPauseInPlay) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    pad.SetButton(PadButton::Start, true, 0, &events, false);
    pad.SetButton(PadButton::Start, false, 10 * kMs, &events, true);
    pad.SetButton(PadButton::Start, true, 20 * kMs, &events, true);
    pad.SetButton(PadButton::A, true, 30 * kMs, &events, true);
    // The release at 10 ms is flagged in play and the one at 40 ms is not, yet each lets go of the
    // key its own press chose.
    pad.SetButton(PadButton::Start, false, 40 * kMs, &events, false);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_SPACE, true, false},
                                                {VK_SPACE, false, false},
                                                {VK_PAUSE, true, false},
                                                {VK_SPACE, true, false},
                                                {VK_PAUSE, false, false}}));
    EXPECT_EQ(platform::VirtualKeyForButton(PadButton::Start, true), VK_PAUSE);
    EXPECT_EQ(platform::VirtualKeyForButton(PadButton::A, true), VK_SPACE);
}

TEST(GamepadKeys, DpadAndStickOfOneDirectionAreOneKey) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    pad.SetButton(PadButton::DpadLeft, true, 0, &events);
    // The stick leaning the same way adds no second key-down for VK_LEFT.
    pad.SetStick(-1.0f, 0.0f, 0, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_LEFT, true, false}}));
    events.clear();
    // Letting go of the d-pad sends nothing while the stick still leans left; only the stick
    // coming back inside the dead zone, at -0.1, releases the key.
    pad.SetButton(PadButton::DpadLeft, false, 0, &events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(pad.Holds(VK_LEFT));
    pad.SetStick(-0.1f, 0.0f, 0, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_LEFT, false, false}}));
}

TEST(GamepadKeys, StickNearCentreHoldsNothing) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    for (float x : {0.0f, 0.1f, -0.25f, 0.29f}) {
        // Each position is within 0.3 on both axes, so nothing goes down and Repeat, even at 10 s,
        // has nothing to repeat.
        pad.SetStick(x, -x, 0, &events);
        pad.Repeat(10000 * kMs, &events);
    }
    EXPECT_TRUE(events.empty());
    for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) EXPECT_FALSE(pad.Holds(vk));
}

TEST(GamepadKeys, HeldDirectionRepeatsUntilReleased) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    pad.SetStick(0.0f, 0.8f, 100 * kMs, &events);
    events.clear();
    // Held from 100 ms, the first repeat is due 500 ms later, at 600; a repeat is a key-down with
    // its repeat flag set. Centring the stick at 610 releases the key and stops repeats.
    pad.Repeat(599 * kMs, &events);
    EXPECT_TRUE(events.empty());
    pad.Repeat(600 * kMs, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_DOWN, true, true}}));
    events.clear();
    pad.SetStick(0.0f, 0.0f, 610 * kMs, &events);
    pad.Repeat(2000 * kMs, &events);
    EXPECT_EQ(events, (std::vector<PadKeyEvent>{{VK_DOWN, false, false}}));
}

TEST(GamepadKeys, ReleaseAllLetsGoOfEverythingOnce) {
    PadKeys pad;
    std::vector<PadKeyEvent> events;
    pad.SetButton(PadButton::Back, true, 0, &events);
    pad.SetStick(1.0f, -1.0f, 0, &events);
    events.clear();
    // Releases the Escape from Back and the up and right the stick held, in that order; a second
    // call and a late Repeat then give nothing, since no key is left held.
    pad.ReleaseAllInput(&events);
    EXPECT_EQ(events,
              (std::vector<PadKeyEvent>{{VK_ESCAPE, false, false}, {VK_UP, false, false}, {VK_RIGHT, false, false}}));
    events.clear();
    pad.ReleaseAllInput(&events);
    pad.Repeat(10000 * kMs, &events);
    EXPECT_TRUE(events.empty());
}

TEST(GamepadKeyTracker, KeyIsHeldWhileAnySourceHoldsIt) {
    platform::KeyTracker keys;
    keys.SetHeld(VK_RIGHT, true);       // the keyboard
    keys.SetHeldBy(1, VK_RIGHT, true);  // pad 1
    keys.SetHeldBy(2, VK_RIGHT, true);  // pad 2
    // Keyboard and two pads hold the key; the top bit 0x8000 means held, and the first query after
    // the press also has the low bit set.
    EXPECT_EQ(keys.Query(VK_RIGHT), static_cast<SHORT>(0x8001));
    keys.SetHeld(VK_RIGHT, false);
    keys.ReleaseSource(1);
    EXPECT_EQ(keys.Query(VK_RIGHT), static_cast<SHORT>(0x8000));  // a second source is no new press
    keys.SetHeldBy(2, VK_RIGHT, false);
    // Once the last source lets go, the query reads 0.
    EXPECT_EQ(keys.Query(VK_RIGHT), 0);
    EXPECT_FALSE(keys.IsHeld(VK_RIGHT));
}

TEST(GamepadKeyTracker, PullingOnePadKeepsTheOthersKeys) {
    platform::KeyTracker keys;
    keys.SetHeldBy(1, VK_LEFT, true);
    keys.SetHeldBy(1, VK_SPACE, true);
    keys.SetHeldBy(2, VK_SPACE, true);
    // Releasing pad 1 drops only what it alone held: Left goes, Space stays because pad 2 still
    // holds it.
    keys.ReleaseSource(1);
    EXPECT_FALSE(keys.IsHeld(VK_LEFT));
    EXPECT_TRUE(keys.IsHeld(VK_SPACE));
    EXPECT_TRUE(keys.IsHeldBy(2, VK_SPACE));
    EXPECT_FALSE(keys.IsHeldBy(1, VK_SPACE));
    // Sources outside the range are ignored.
    keys.SetHeldBy(32, VK_UP, true);
    keys.SetHeldBy(-1, VK_UP, true);
    EXPECT_FALSE(keys.IsHeld(VK_UP));
    // ReleaseAllInput clears every source, pad 2 included.
    keys.ReleaseAllInput();
    EXPECT_FALSE(keys.IsHeld(VK_SPACE));
}

}  // namespace
