/*
 * Turns the four XInput slots' states into readings for the shared PlayerInput, and drives the
 * rumble. Poll reads each slot, looks at an empty one again only after kEmptySlotNs, unplugs a pad
 * that has vanished, then lets the input repeat held directions and ends a rumble whose time is
 * up. Rumble and StopRumble drive only the slots that slot_ marks as present, so a slot's presence
 * decides which pads receive motor calls.
 */
#include "platform/windows/windows_pads.h"

#include <utility>

namespace platform {
namespace {

// XInput's buttons as ours.
struct ButtonBit {
    uint16_t bit;
    PadButton button;
};
constexpr ButtonBit kButtons[] = {
    {xinput_button::kA, PadButton::A},
    {xinput_button::kB, PadButton::B},
    {xinput_button::kX, PadButton::X},
    {xinput_button::kY, PadButton::Y},
    {xinput_button::kBack, PadButton::Back},
    {xinput_button::kStart, PadButton::Start},
    {xinput_button::kLeftThumb, PadButton::LeftStick},
    {xinput_button::kRightThumb, PadButton::RightStick},
    {xinput_button::kLeftShoulder, PadButton::LeftShoulder},
    {xinput_button::kRightShoulder, PadButton::RightShoulder},
    {xinput_button::kDpadUp, PadButton::DpadUp},
    {xinput_button::kDpadDown, PadButton::DpadDown},
    {xinput_button::kDpadLeft, PadButton::DpadLeft},
    {xinput_button::kDpadRight, PadButton::DpadRight},
};

// An axis value of XInput's (-32768..32767) as -1..1.
float Unit(int16_t value) { return value < 0 ? value / 32768.0f : value / 32767.0f; }

}  // namespace

PadReading ReadingOf(const XInputGamepad& state) {
    PadReading reading;
    for (const ButtonBit& b : kButtons) reading.Set(b.button, (state.buttons & b.bit) != 0);
    // Pressed only above the threshold: a value of 30 is released and 31 is pressed.
    reading.Set(PadButton::LeftTrigger, state.leftTrigger > kXInputTriggerThreshold);
    reading.Set(PadButton::RightTrigger, state.rightTrigger > kXInputTriggerThreshold);
    // XInput's y points up, the screen's down.
    reading.x = Unit(state.thumbLX);
    // Negated, so the stick fully up (32767) gives -1 and fully down (-32768) gives +1; the right
    // stick is not read.
    reading.y = -Unit(state.thumbLY);
    return reading;
}

WindowsPads::WindowsPads(std::unique_ptr<PadSlots> slots) : slots_(std::move(slots)) {}

// The motors are zeroed while slots_ still exists, since members are destroyed only after this
// body runs.
WindowsPads::~WindowsPads() { StopRumble(); }

void WindowsPads::Poll(int64_t nowNs, bool playing, PlayerInput* input, std::vector<NativeEvent>* events) {
    for (int n = 0; n < PadSlots::kCount; ++n) {
        Slot& slot = slot_[static_cast<size_t>(n)];
        // A present slot is read on every poll. An empty one waits until askAgainNs, which starts
        // at 0, so the first poll reads every slot.
        if (!slot.present && nowNs < slot.askAgainNs) continue;
        XInputGamepad state;
        if (!slots_->Read(n, &state)) {
            // Only a pad that was there is unplugged. Resetting the slot clears present; for
            // example, a slot found empty at 5e9 ns is looked at again at 6e9.
            if (slot.present) input->UnplugPad(n, events);
            slot = Slot{};
            slot.askAgainNs = nowNs + kEmptySlotNs;
            continue;
        }
        slot.present = true;
        input->ReadPad(n, ReadingOf(state), nowNs, playing, events);
    }
    // Runs after every slot has been read, so the repeats see this poll's readings.
    input->RepeatPads(nowNs, events);
    if (rumbling_ && nowNs >= rumbleEndNs_) StopRumble();
}

void WindowsPads::Rumble(int64_t nowNs) {
    bool any = false;
    for (int n = 0; n < PadSlots::kCount; ++n) {
        if (!slot_[static_cast<size_t>(n)].present) continue;
        slots_->SetMotors(n, kRumbleLowMotor, kRumbleHighMotor);
        any = true;
    }
    // With no pad present no rumble is recorded, and StopRumble then has nothing to do.
    if (!any) return;
    rumbling_ = true;
    rumbleEndNs_ = nowNs + kRumbleNs;
}

void WindowsPads::StopRumble() {
    // Calling it more than once, as the focus loss and the destructor both may, sends the motors
    // only one stop.
    if (!rumbling_) return;
    rumbling_ = false;
    // A pad pulled out since has nothing left to stop.
    for (int n = 0; n < PadSlots::kCount; ++n) {
        if (slot_[static_cast<size_t>(n)].present) slots_->SetMotors(n, 0, 0);
    }
}

}  // namespace platform
