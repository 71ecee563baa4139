#include "platform/windows/windows_pads.h"

#include <utility>

#include "platform/input/key_change.h"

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

// A rumble's strength: the low motor stronger, as on the other systems.
constexpr uint16_t kLowMotor = 0xC000;
constexpr uint16_t kHighMotor = 0x8000;

}  // namespace

void ApplyGamepadChange(const XInputGamepad& before, const XInputGamepad& now, int64_t nowNs, bool playing,
                        PadKeys* keys, std::vector<PadKeyEvent>* changes) {
    for (const ButtonBit& b : kButtons) {
        const bool down = (now.buttons & b.bit) != 0;
        if (down != ((before.buttons & b.bit) != 0)) keys->SetButton(b.button, down, nowNs, changes, playing);
    }
    const bool leftTrigger = now.leftTrigger > kXInputTriggerThreshold;
    if (leftTrigger != (before.leftTrigger > kXInputTriggerThreshold)) {
        keys->SetButton(PadButton::LeftTrigger, leftTrigger, nowNs, changes, playing);
    }
    const bool rightTrigger = now.rightTrigger > kXInputTriggerThreshold;
    if (rightTrigger != (before.rightTrigger > kXInputTriggerThreshold)) {
        keys->SetButton(PadButton::RightTrigger, rightTrigger, nowNs, changes, playing);
    }
    // Both axes at once, y turned downwards: a diagonal's two keys change together.
    if (now.thumbLX != before.thumbLX || now.thumbLY != before.thumbLY) {
        keys->SetStick(Unit(now.thumbLX), -Unit(now.thumbLY), nowNs, changes);
    }
}

WindowsPads::WindowsPads(std::unique_ptr<PadSlots> slots) : slots_(std::move(slots)) {}

WindowsPads::~WindowsPads() { StopRumble(); }

void WindowsPads::Poll(int64_t nowNs, bool playing, KeyTracker* keys, std::vector<NativeEvent>* events) {
    for (int n = 0; n < PadSlots::kCount; ++n) {
        Slot& slot = slot_[static_cast<size_t>(n)];
        const int source = kFirstSource + n;
        std::vector<PadKeyEvent> changes;
        if (!slot.present && nowNs < slot.askAgainNs) continue;
        XInputGamepad state;
        if (!slots_->Read(n, &state)) {
            if (slot.present) {
                // What the pad held is let go: a ship stops when its pad is pulled out.
                slot.keys.ReleaseAllInput(&changes);
                for (const PadKeyEvent& change : changes) ApplyKeyChange(keys, source, change, events);
                keys->ReleaseSource(source);
                slot = Slot{};
            }
            slot.askAgainNs = nowNs + kEmptySlotNs;
            continue;
        }
        // A pad just plugged in starts from rest: what it holds already counts.
        const XInputGamepad before = slot.present ? slot.state : XInputGamepad{};
        slot.present = true;
        slot.state = state;
        ApplyGamepadChange(before, state, nowNs, playing, &slot.keys, &changes);
        slot.keys.Repeat(nowNs, &changes);
        // A press reaches the window as a typed key does.
        for (const PadKeyEvent& change : changes) ApplyKeyChange(keys, source, change, events);
    }
    if (rumbling_ && nowNs >= rumbleEndNs_) StopRumble();
}

bool WindowsPads::AnyPresent() const {
    for (const Slot& slot : slot_) {
        if (slot.present) return true;
    }
    return false;
}

void WindowsPads::Rumble(int64_t nowNs) {
    bool any = false;
    for (int n = 0; n < PadSlots::kCount; ++n) {
        if (!slot_[static_cast<size_t>(n)].present) continue;
        slots_->SetMotors(n, kLowMotor, kHighMotor);
        any = true;
    }
    if (!any) return;
    rumbling_ = true;
    rumbleEndNs_ = nowNs + kRumbleNs;
}

void WindowsPads::ReleaseAllInput() {
    for (Slot& slot : slot_) {
        std::vector<PadKeyEvent> released;
        slot.keys.ReleaseAllInput(&released);
    }
    StopRumble();
}

void WindowsPads::StopRumble() {
    if (!rumbling_) return;
    rumbling_ = false;
    // A pad pulled out since has nothing left to stop.
    for (int n = 0; n < PadSlots::kCount; ++n) {
        if (slot_[static_cast<size_t>(n)].present) slots_->SetMotors(n, 0, 0);
    }
}

}  // namespace platform
