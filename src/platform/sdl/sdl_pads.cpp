// Gamepads through SDL's game-controller interface: its mapping database
// (and SDL_GAMECONTROLLERCONFIG for pads it does not know) gives every pad
// the same buttons; each change makes a new reading of the pad for the
// rules every system shares (player_input.h), which turn it into keys and
// ignore pads while the window has no focus. Pads come and go while the
// game runs; each one holds its keys as a source of its own.
#include <cstdio>

#include "platform/api/pause.h"
#include "platform/api/warning.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace platform {
namespace {

// SDL's buttons as ours; Count for the ones without a counterpart.
PadButton ButtonFor(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return PadButton::Count;
    }
}

// An axis value of SDL's (-32768..32767) as -1..1.
float Unit(Sint16 value) { return value < 0 ? value / 32768.0f : value / 32767.0f; }

}  // namespace

void SdlBackend::StartPads() {
    if (padsReady_) return;
    // SDL would drop a pad's presses behind another window, but not those
    // it reports again once the focus is back (a virtual joystick's, XInput's
    // under SDL): the shared rule decides instead, on the pads' true state.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without pads the game runs on: the keyboard is enough.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        platform::Warn("gamepads unavailable: %s", SDL_GetError());
        return;
    }
    padsReady_ = true;
    // Pads plugged in already arrive as device-added events, as new ones do.
}

void SdlBackend::StopPads() {
    if (!padsReady_) return;
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padsReady_ = false;
}

SdlBackend::Pad* SdlBackend::FindPad(SDL_JoystickID id) {
    for (Pad& pad : pads_) {
        if (pad.id == id) return &pad;
    }
    return nullptr;
}

void SdlBackend::OpenPad(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || FindPad(id) != nullptr) return;
    // Each pad has a number of its own in the shared input (and so a key source).
    int index = 0;
    while (index < PlayerInput::kMaxPads) {
        bool taken = false;
        for (const Pad& pad : pads_) taken = taken || pad.index == index;
        if (!taken) break;
        ++index;
    }
    if (index >= PlayerInput::kMaxPads) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        platform::Warn("gamepad \"%s\" could not be opened: %s", SDL_GameControllerNameForIndex(deviceIndex),
                       SDL_GetError());
        return;
    }
    Pad pad;
    pad.controller = controller;
    pad.id = id;
    pad.index = index;
    pads_.push_back(pad);
}

void SdlBackend::Rumble() {
    // A hit's jolt (pad_mapping.h); a pad without motors refuses quietly.
    for (const Pad& pad : pads_) {
        SDL_GameControllerRumble(pad.controller, kRumbleLowMotor, kRumbleHighMotor, kRumbleMs);
    }
}

void SdlBackend::ClosePad(SDL_JoystickID id, std::vector<NativeEvent>* events) {
    Pad* pad = FindPad(id);
    if (pad == nullptr) return;
    input_.UnplugPad(pad->index, events);
    SDL_GameControllerClose(pad->controller);
    std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
}

bool SdlBackend::PadEvent(const SDL_Event& event, std::vector<NativeEvent>* events) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // A mappable pad also arrives as a controller below; this one is not.
            if (!SDL_IsGameController(event.jdevice.which)) {
                char guid[33] = {};
                SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(event.jdevice.which), guid, sizeof(guid));
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                platform::Warn(
                    "gamepad \"%s\" (%s) ignored: SDL has no mapping for it "
                    "(SDL_GAMECONTROLLERCONFIG can give one)",
                    name != nullptr ? name : "?", guid);
            }
            return true;
        case SDL_JOYDEVICEREMOVED: return true;
        case SDL_CONTROLLERDEVICEADDED: OpenPad(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(event.cdevice.which, events); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = FindPad(event.cbutton.which);
            if (pad == nullptr) return true;
            pad->reading.Set(ButtonFor(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN);
            // Start pauses during play and starts a game elsewhere.
            input_.ReadPad(pad->index, pad->reading, MonotonicNanoseconds(), IsGamePlayed(), events);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = FindPad(event.caxis.which);
            if (pad == nullptr) return true;
            if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
                return true;
            }
            // Both axes at once: a diagonal's two keys change together.
            pad->reading.x = Unit(SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX));
            pad->reading.y = Unit(SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY));
            input_.ReadPad(pad->index, pad->reading, MonotonicNanoseconds(), IsGamePlayed(), events);
            return true;
        }
        default: return false;
    }
}

}  // namespace platform
