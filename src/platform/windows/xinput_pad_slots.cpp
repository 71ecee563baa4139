// XInput behind PadSlots. This file sees <windows.h> and XInput's header,
// never our Win32 subset (see pad_slots.h). The DLL is loaded, not linked:
// a system without it runs the game with the keyboard alone.
#include <windows.h>
// (after windows.h, which it needs)
#include <xinput.h>

#include <cstddef>

#include "platform/windows/pad_slots.h"

namespace platform {
namespace {

// Our copy of XInput's state must match the system's, field for field.
static_assert(sizeof(XInputGamepad::buttons) == sizeof(XINPUT_GAMEPAD::wButtons));
static_assert(xinput_button::kDpadUp == XINPUT_GAMEPAD_DPAD_UP &&
              xinput_button::kDpadDown == XINPUT_GAMEPAD_DPAD_DOWN &&
              xinput_button::kDpadLeft == XINPUT_GAMEPAD_DPAD_LEFT &&
              xinput_button::kDpadRight == XINPUT_GAMEPAD_DPAD_RIGHT && xinput_button::kStart == XINPUT_GAMEPAD_START &&
              xinput_button::kBack == XINPUT_GAMEPAD_BACK && xinput_button::kLeftThumb == XINPUT_GAMEPAD_LEFT_THUMB &&
              xinput_button::kRightThumb == XINPUT_GAMEPAD_RIGHT_THUMB &&
              xinput_button::kLeftShoulder == XINPUT_GAMEPAD_LEFT_SHOULDER &&
              xinput_button::kRightShoulder == XINPUT_GAMEPAD_RIGHT_SHOULDER && xinput_button::kA == XINPUT_GAMEPAD_A &&
              xinput_button::kB == XINPUT_GAMEPAD_B && xinput_button::kX == XINPUT_GAMEPAD_X &&
              xinput_button::kY == XINPUT_GAMEPAD_Y);
static_assert(kXInputTriggerThreshold == XINPUT_GAMEPAD_TRIGGER_THRESHOLD);
static_assert(PadSlots::kCount == XUSER_MAX_COUNT);

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using SetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_VIBRATION*);

class XInputPadSlots : public PadSlots {
public:
    XInputPadSlots() {
        for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
            library_ = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (library_ != nullptr) break;
        }
        if (library_ == nullptr) return;
        getState_ = reinterpret_cast<GetStateFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "XInputGetState")));
        setState_ = reinterpret_cast<SetStateFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "XInputSetState")));
    }
    // XInput stays loaded for the process's life: its update thread may
    // still be returning into the DLL when an unload has waited for it
    // (Wine's xinput1_4), and the code it would run is gone.
    ~XInputPadSlots() override = default;
    XInputPadSlots(const XInputPadSlots&) = delete;
    XInputPadSlots& operator=(const XInputPadSlots&) = delete;

    bool Read(int slot, XInputGamepad* state) override {
        XINPUT_STATE native{};
        if (getState_ == nullptr || getState_(static_cast<DWORD>(slot), &native) != ERROR_SUCCESS) return false;
        const XINPUT_GAMEPAD& pad = native.Gamepad;
        state->buttons = pad.wButtons;
        state->leftTrigger = pad.bLeftTrigger;
        state->rightTrigger = pad.bRightTrigger;
        state->thumbLX = pad.sThumbLX;
        state->thumbLY = pad.sThumbLY;
        state->thumbRX = pad.sThumbRX;
        state->thumbRY = pad.sThumbRY;
        return true;
    }

    void SetMotors(int slot, uint16_t low, uint16_t high) override {
        // A pad without motors, or one just pulled out, refuses quietly.
        XINPUT_VIBRATION vibration{low, high};
        if (setState_ != nullptr) setState_(static_cast<DWORD>(slot), &vibration);
    }

private:
    HMODULE library_ = nullptr;
    GetStateFunction getState_ = nullptr;
    SetStateFunction setState_ = nullptr;
};

}  // namespace

std::unique_ptr<PadSlots> MakeXInputPadSlots() { return std::make_unique<XInputPadSlots>(); }

}  // namespace platform
