// Gamepads on Windows without a pad: XInput's state turned into keys (the
// buttons, the stick with XInput's y upwards, the dead zone, Start's two
// keys), and the pads' life over a stand-in for XInput's slots: plugged in
// with a button held, pulled out, empty slots left alone, the rumble's
// strength and its end found by a later poll, and the pads behind another
// window and back.
#include "platform/windows/windows_pads.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/api/win32.h"

namespace {

using platform::NativeEvent;
using platform::PadSlots;
using platform::PlayerInput;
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

// The virtual keys of the key-downs among events.
std::vector<int> Downs(const std::vector<NativeEvent>& events) {
    std::vector<int> downs;
    for (const NativeEvent& e : events) {
        if (e.type == NativeEvent::Type::KeyDown) downs.push_back(e.virtualKey);
    }
    return downs;
}

TEST(XInputGamepad, EachChangeActsAsItsKey) {
    struct Case {
        const char* what;
        XInputGamepad now;
        bool playing;
        std::vector<int> keys;  // pressed, in this order
    };
    XInputGamepad triggers;
    triggers.leftTrigger = 255;
    triggers.rightTrigger = 255;
    const Case cases[] = {
        {"A", Buttons(button::kA), false, {VK_SPACE}},
        {"Start, no game on", Buttons(button::kStart), false, {VK_SPACE}},
        {"Start during play", Buttons(button::kStart), true, {VK_PAUSE}},
        {"Back", Buttons(button::kBack), false, {VK_ESCAPE}},
        {"right shoulder", Buttons(button::kRightShoulder), false, {VK_F1}},
        {"D-pad", Buttons(button::kDpadUp | button::kDpadRight), false, {VK_UP, VK_RIGHT}},
        {"D-pad down and left", Buttons(button::kDpadDown | button::kDpadLeft), false, {VK_DOWN, VK_LEFT}},
        {"buttons that act as no key",
         Buttons(button::kB | button::kX | button::kY | button::kLeftShoulder),
         false,
         {}},
        {"triggers", triggers, false, {}},
        {"stick left", Stick(-32768, 0), false, {VK_LEFT}},
        {"stick right", Stick(32767, 0), false, {VK_RIGHT}},
        // XInput's y points up, the screen's down.
        {"stick pushed up", Stick(0, 32767), false, {VK_UP}},
        {"stick pulled down", Stick(0, -32768), false, {VK_DOWN}},
        {"stick up and left", Stick(-20000, 20000), false, {VK_LEFT, VK_UP}},
        {"stick within the dead zone", Stick(-9000, 9000), false, {}},
        {"nothing", XInputGamepad{}, false, {}},
    };
    for (const Case& c : cases) {
        PlayerInput input;
        std::vector<NativeEvent> events;
        input.ReadPad(0, platform::ReadingOf(XInputGamepad{}), 0, c.playing, &events);
        input.ReadPad(0, platform::ReadingOf(c.now), kMs, c.playing, &events);
        EXPECT_EQ(Downs(events), c.keys) << c.what;
        for (int vk : c.keys) EXPECT_TRUE(input.IsHeld(vk)) << c.what;
        // And back at rest, each key is let go.
        input.ReadPad(0, platform::ReadingOf(XInputGamepad{}), 2 * kMs, c.playing, &events);
        for (int vk : c.keys) EXPECT_FALSE(input.IsHeld(vk)) << c.what;
    }
}

TEST(XInputGamepad, OnlyWhatChangedCounts) {
    // Start went down outside play: it stays Space until let go, even once a
    // game is on, and an unchanged state says nothing.
    PlayerInput input;
    std::vector<NativeEvent> events;
    input.ReadPad(0, platform::ReadingOf(Buttons(button::kStart)), 0, false, &events);
    EXPECT_TRUE(input.IsHeld(VK_SPACE));
    input.ReadPad(0, platform::ReadingOf(Buttons(button::kStart)), kMs, true, &events);
    EXPECT_TRUE(input.IsHeld(VK_SPACE));
    EXPECT_FALSE(input.IsHeld(VK_PAUSE));
    input.ReadPad(0, platform::ReadingOf(XInputGamepad{}), 2 * kMs, true, &events);
    EXPECT_FALSE(input.IsHeld(VK_SPACE));
    EXPECT_EQ(Downs(events), std::vector<int>{VK_SPACE});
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
    PlayerInput input;
    std::vector<NativeEvent> events;

    void Poll(int64_t nowNs, bool playing = false) { pads.Poll(nowNs, playing, &input, &events); }
};

TEST_F(WindowsPadsTest, APadPluggedInHoldingAButtonPressesItsKeyAsItsOwnSource) {
    slots[2].present = true;
    slots[2].state = Buttons(button::kA);
    Poll(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::KeyDown);
    EXPECT_EQ(events[0].virtualKey, VK_SPACE);
    EXPECT_TRUE(input.IsHeldBy(PlayerInput::PadSource(2), VK_SPACE));
    EXPECT_FALSE(input.IsHeldBy(platform::KeyTracker::kKeyboard, VK_SPACE));
    // Held on, no second key-down.
    Poll(10 * kMs);
    EXPECT_EQ(events.size(), 1u);
    slots[2].state = XInputGamepad{};
    Poll(20 * kMs);
    EXPECT_FALSE(input.IsHeld(VK_SPACE));
}

TEST_F(WindowsPadsTest, APadPulledOutLetsGoOfWhatItHeld) {
    slots[0].present = true;
    slots[0].state = Stick(32767, 0);
    Poll(0);
    ASSERT_TRUE(input.IsHeld(VK_RIGHT));
    slots[0].present = false;
    Poll(10 * kMs);
    EXPECT_FALSE(input.IsHeld(VK_RIGHT));
    // Plugged in again at rest: nothing held, nothing pressed.
    slots[0].present = true;
    slots[0].state = XInputGamepad{};
    events.clear();
    Poll(10 * kMs + WindowsPads::kEmptySlotNs);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(input.IsHeld(VK_RIGHT));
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
    EXPECT_TRUE(input.IsHeld(VK_ESCAPE));
}

TEST_F(WindowsPadsTest, ARumbleStopsAtTheFirstPollAQuarterSecondOn) {
    slots[1].present = true;
    slots[3].present = true;
    Poll(0);
    pads.Rumble(100 * kMs);
    // The low motor at three quarters, the high at half, as on every system.
    EXPECT_EQ(slots[1].low, 0xC000);
    EXPECT_EQ(slots[1].high, 0x8000);
    EXPECT_EQ(slots[3].low, 0xC000);
    EXPECT_EQ(slots[0].motorCalls, 0);  // no pad there
    Poll(100 * kMs + 249 * kMs);
    EXPECT_GT(slots[1].low, 0) << "stopped before 250 ms";
    Poll(100 * kMs + 250 * kMs);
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

TEST_F(WindowsPadsTest, BehindAnotherWindowThePadsCountForNothingAndWhatTheyHoldOnReturnWaitsForItsRelease) {
    slots[0].present = true;
    Poll(0);
    pads.Rumble(0);
    // Alt+Tab: the backend tells the shared input and stops the rumble.
    input.LoseFocus(&events);
    pads.StopRumble();
    EXPECT_EQ(slots[0].low, 0) << "the rumble outlived the focus";
    events.clear();
    slots[0].state = Buttons(button::kA | button::kStart);
    slots[0].state.thumbLY = 32767;
    Poll(10 * kMs, true);
    EXPECT_TRUE(Downs(events).empty()) << "a pad drove the game behind another window";
    // Back, still held: nothing until let go.
    input.RegainFocus();
    for (int64_t t = 20; t <= 700; t += 20) Poll(t * kMs, true);
    EXPECT_TRUE(Downs(events).empty());
    EXPECT_FALSE(input.IsHeld(VK_SPACE));
    EXPECT_FALSE(input.IsHeld(VK_UP));
    slots[0].state = XInputGamepad{};
    Poll(720 * kMs, true);
    slots[0].state = Buttons(button::kA);
    slots[0].state.thumbLY = 32767;
    Poll(740 * kMs, true);
    EXPECT_EQ(Downs(events), (std::vector<int>{VK_SPACE, VK_UP}));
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
