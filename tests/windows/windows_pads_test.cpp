// Gamepads on Windows without a pad: XInput's state turned into keys (the
// buttons, the stick with XInput's y upwards, the dead zone, Start's two
// keys), and the pads' life over a stand-in for XInput's slots: plugged in
// with a button held, pulled out, empty slots left alone, the rumble's end
// found by a later poll, and a let-go after focus loss.
#include "platform/windows/windows_pads.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/api/win32.h"

namespace {

using platform::KeyTracker;
using platform::NativeEvent;
using platform::PadKeyEvent;
using platform::PadKeys;
using platform::PadSlots;
using platform::WindowsPads;
using platform::XInputGamepad;
namespace button = platform::xinput_button;

constexpr int64_t kMs = 1'000'000;

XInputGamepad Buttons(uint16_t bits) {
    XInputGamepad pad;
    pad.buttons = bits;
    return pad;
}

XInputGamepad Stick(int16_t x, int16_t y) {
    XInputGamepad pad;
    pad.thumbLX = x;
    pad.thumbLY = y;
    return pad;
}

TEST(XInputGamepad, EachChangeActsAsItsKey) {
    struct Case {
        const char* what;
        XInputGamepad now;
        bool playing;
        std::vector<PadKeyEvent> changes;
    };
    XInputGamepad triggers;
    triggers.leftTrigger = 255;
    triggers.rightTrigger = 255;
    const Case cases[] = {
        {"A", Buttons(button::kA), false, {{VK_SPACE, true, false}}},
        {"Start, no game on", Buttons(button::kStart), false, {{VK_SPACE, true, false}}},
        {"Start during play", Buttons(button::kStart), true, {{VK_PAUSE, true, false}}},
        {"Back", Buttons(button::kBack), false, {{VK_ESCAPE, true, false}}},
        {"right shoulder", Buttons(button::kRightShoulder), false, {{VK_F1, true, false}}},
        {"D-pad",
         Buttons(button::kDpadUp | button::kDpadRight),
         false,
         {{VK_UP, true, false}, {VK_RIGHT, true, false}}},
        {"D-pad down and left",
         Buttons(button::kDpadDown | button::kDpadLeft),
         false,
         {{VK_DOWN, true, false}, {VK_LEFT, true, false}}},
        {"buttons that act as no key",
         Buttons(button::kB | button::kX | button::kY | button::kLeftShoulder),
         false,
         {}},
        {"triggers", triggers, false, {}},
        {"stick left", Stick(-32768, 0), false, {{VK_LEFT, true, false}}},
        {"stick right", Stick(32767, 0), false, {{VK_RIGHT, true, false}}},
        // XInput's y points up, the screen's down.
        {"stick pushed up", Stick(0, 32767), false, {{VK_UP, true, false}}},
        {"stick pulled down", Stick(0, -32768), false, {{VK_DOWN, true, false}}},
        {"stick up and left", Stick(-20000, 20000), false, {{VK_LEFT, true, false}, {VK_UP, true, false}}},
        {"stick within the dead zone", Stick(-9000, 9000), false, {}},
        {"nothing", XInputGamepad{}, false, {}},
    };
    for (const Case& c : cases) {
        PadKeys keys;
        std::vector<PadKeyEvent> changes;
        platform::ApplyGamepadChange(XInputGamepad{}, c.now, 0, c.playing, &keys, &changes);
        EXPECT_EQ(changes, c.changes) << c.what;
        // And back at rest, each key is let go.
        std::vector<PadKeyEvent> released;
        platform::ApplyGamepadChange(c.now, XInputGamepad{}, kMs, c.playing, &keys, &released);
        ASSERT_EQ(released.size(), c.changes.size()) << c.what;
        for (size_t i = 0; i < released.size(); ++i) {
            EXPECT_EQ(released[i], (PadKeyEvent{c.changes[i].virtualKey, false, false})) << c.what;
        }
    }
}

TEST(XInputGamepad, OnlyWhatChangedCounts) {
    // Start went down outside play: it stays Space until let go, even once a
    // game is on, and an unchanged state says nothing.
    PadKeys keys;
    std::vector<PadKeyEvent> changes;
    platform::ApplyGamepadChange(XInputGamepad{}, Buttons(button::kStart), 0, false, &keys, &changes);
    platform::ApplyGamepadChange(Buttons(button::kStart), Buttons(button::kStart), kMs, true, &keys, &changes);
    platform::ApplyGamepadChange(Buttons(button::kStart), XInputGamepad{}, 2 * kMs, true, &keys, &changes);
    EXPECT_EQ(changes, (std::vector<PadKeyEvent>{{VK_SPACE, true, false}, {VK_SPACE, false, false}}));
}

// XInput's slots as a test sets them.
class FakeSlots : public PadSlots {
public:
    struct Slot {
        bool present = false;
        XInputGamepad state;
        int reads = 0;
        uint16_t low = 0;
        uint16_t high = 0;
        int motorCalls = 0;
    };
    std::array<Slot, kCount>* slots;
    explicit FakeSlots(std::array<Slot, kCount>* s) : slots(s) {}
    bool Read(int slot, XInputGamepad* state) override {
        Slot& s = (*slots)[static_cast<size_t>(slot)];
        ++s.reads;
        if (s.present) *state = s.state;
        return s.present;
    }
    void SetMotors(int slot, uint16_t low, uint16_t high) override {
        Slot& s = (*slots)[static_cast<size_t>(slot)];
        s.low = low;
        s.high = high;
        ++s.motorCalls;
    }
};

class WindowsPadsTest : public testing::Test {
protected:
    std::array<FakeSlots::Slot, PadSlots::kCount> slots;
    WindowsPads pads{std::make_unique<FakeSlots>(&slots)};
    KeyTracker keys;
    std::vector<NativeEvent> events;

    void Poll(int64_t nowNs, bool playing = false) { pads.Poll(nowNs, playing, &keys, &events); }
};

TEST_F(WindowsPadsTest, APadPluggedInHoldingAButtonPressesItsKeyAsItsOwnSource) {
    slots[2].present = true;
    slots[2].state = Buttons(button::kA);
    Poll(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::KeyDown);
    EXPECT_EQ(events[0].virtualKey, VK_SPACE);
    EXPECT_TRUE(keys.IsHeldBy(WindowsPads::kFirstSource + 2, VK_SPACE));
    EXPECT_FALSE(keys.IsHeldBy(KeyTracker::kKeyboard, VK_SPACE));
    // Held on, no second key-down.
    Poll(10 * kMs);
    EXPECT_EQ(events.size(), 1u);
    slots[2].state = XInputGamepad{};
    Poll(20 * kMs);
    EXPECT_FALSE(keys.IsHeld(VK_SPACE));
}

TEST_F(WindowsPadsTest, APadPulledOutLetsGoOfWhatItHeld) {
    slots[0].present = true;
    slots[0].state = Stick(32767, 0);
    Poll(0);
    ASSERT_TRUE(keys.IsHeld(VK_RIGHT));
    slots[0].present = false;
    Poll(10 * kMs);
    EXPECT_FALSE(keys.IsHeld(VK_RIGHT));
    // Plugged in again at rest: nothing held, nothing pressed.
    slots[0].present = true;
    slots[0].state = XInputGamepad{};
    events.clear();
    Poll(10 * kMs + WindowsPads::kEmptySlotNs);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(keys.IsHeld(VK_RIGHT));
}

TEST_F(WindowsPadsTest, AnEmptySlotIsAskedOnceASecond) {
    slots[0].present = true;
    for (int64_t t = 0; t < 1500 * kMs; t += 10 * kMs) Poll(t);
    EXPECT_EQ(slots[0].reads, 150);  // a pad there: every poll
    EXPECT_EQ(slots[1].reads, 2);    // at 0 and after a second
    // A pad plugged into an empty slot is found within the second.
    slots[1].present = true;
    slots[1].state = Buttons(button::kBack);
    for (int64_t t = 1500 * kMs; t < 2100 * kMs; t += 10 * kMs) Poll(t);
    EXPECT_TRUE(keys.IsHeld(VK_ESCAPE));
}

TEST_F(WindowsPadsTest, ARumbleStopsAtTheFirstPollAQuarterSecondOn) {
    slots[1].present = true;
    slots[3].present = true;
    Poll(0);
    pads.Rumble(100 * kMs);
    EXPECT_GT(slots[1].low, 0);
    EXPECT_GT(slots[1].high, 0);
    EXPECT_GT(slots[3].low, 0);
    EXPECT_EQ(slots[0].motorCalls, 0);  // no pad there
    Poll(100 * kMs + WindowsPads::kRumbleNs - 1);
    EXPECT_GT(slots[1].low, 0) << "stopped early";
    Poll(100 * kMs + WindowsPads::kRumbleNs);
    EXPECT_EQ(slots[1].low, 0);
    EXPECT_EQ(slots[1].high, 0);
    EXPECT_EQ(slots[3].low, 0);
    // Stopped once, not at every poll after.
    const int calls = slots[1].motorCalls;
    Poll(500 * kMs);
    EXPECT_EQ(slots[1].motorCalls, calls);
}

TEST_F(WindowsPadsTest, WithoutAPadARumbleIsNothing) {
    Poll(0);
    pads.Rumble(0);
    Poll(300 * kMs);
    for (const FakeSlots::Slot& slot : slots) EXPECT_EQ(slot.motorCalls, 0);
}

TEST_F(WindowsPadsTest, AfterALetGoAButtonStillDownCountsOnlyWhenPressedAnew) {
    slots[0].present = true;
    slots[0].state = Buttons(button::kA);
    Poll(0);
    pads.Rumble(0);
    // Focus lost: the backend lets go of every key, the pads of theirs.
    keys.ReleaseAllInput();
    pads.ReleaseAllInput();
    EXPECT_EQ(slots[0].low, 0) << "the rumble outlived the let-go";
    events.clear();
    Poll(10 * kMs);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(keys.IsHeld(VK_SPACE));
    slots[0].state = XInputGamepad{};
    Poll(20 * kMs);
    slots[0].state = Buttons(button::kA);
    Poll(30 * kMs);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].virtualKey, VK_SPACE);
}

TEST_F(WindowsPadsTest, AHeldDirectionRepeatsAsAKeyboardDoes) {
    slots[0].present = true;
    slots[0].state = Buttons(button::kDpadLeft);
    for (int64_t t = 0; t <= 600 * kMs; t += 10 * kMs) Poll(t);
    ASSERT_GE(events.size(), 2u);
    EXPECT_FALSE(events[0].repeat);
    EXPECT_TRUE(events[1].repeat);
    EXPECT_EQ(events[1].virtualKey, VK_LEFT);
}

}  // namespace
