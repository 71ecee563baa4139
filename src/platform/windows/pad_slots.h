// The gamepads' native side, as plain C++: XInput's four slots, each read
// as the state XInput reports (a copy of XINPUT_GAMEPAD's fields, with its
// button bits) and each with its two rumble motors. WindowsPads turns the
// states into keys; tests hand it a stand-in. Kept apart from <windows.h>
// (xinput_pad_slots.cpp holds the XInput calls) so that the code that sees
// our Win32 subset can use it.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// One pad's state as XInput reports it: buttons as bits, the triggers
// 0..255, the sticks -32768..32767 with y upwards.
struct XInputGamepad {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
    bool operator==(const XInputGamepad&) const = default;
};

// XInput's button bits (XINPUT_GAMEPAD_*).
namespace xinput_button {
inline constexpr uint16_t kDpadUp = 0x0001;
inline constexpr uint16_t kDpadDown = 0x0002;
inline constexpr uint16_t kDpadLeft = 0x0004;
inline constexpr uint16_t kDpadRight = 0x0008;
inline constexpr uint16_t kStart = 0x0010;
inline constexpr uint16_t kBack = 0x0020;
inline constexpr uint16_t kLeftThumb = 0x0040;
inline constexpr uint16_t kRightThumb = 0x0080;
inline constexpr uint16_t kLeftShoulder = 0x0100;
inline constexpr uint16_t kRightShoulder = 0x0200;
inline constexpr uint16_t kA = 0x1000;
inline constexpr uint16_t kB = 0x2000;
inline constexpr uint16_t kX = 0x4000;
inline constexpr uint16_t kY = 0x8000;
}  // namespace xinput_button
// How far a trigger must be pulled to count as pressed (XInput's own threshold).
inline constexpr uint8_t kXInputTriggerThreshold = 30;

// The pad slots a system offers.
class PadSlots {
public:
    static constexpr int kCount = 4;  // XInput's XUSER_MAX_COUNT
    virtual ~PadSlots() = default;
    // The state of the pad in slot (0..kCount-1); false when no pad is there.
    virtual bool Read(int slot, XInputGamepad* state) = 0;
    // Runs the slot's motors: the low-frequency (left) one and the high (right), 0..65535.
    virtual void SetMotors(int slot, uint16_t low, uint16_t high) = 0;
};

// XInput's slots (xinput1_4.dll, or xinput9_1_0.dll where that is all there
// is); slots that are always empty when the system has neither.
std::unique_ptr<PadSlots> MakeXInputPadSlots();

}  // namespace platform
