#include "platform/input/full_screen_keys.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace platform {
namespace {

// How long one wait of the paused loop sleeps at most when no event comes.
constexpr int kPausedWaitMs = 500;
// With a joystick present SDL's own wait polls it every millisecond (some
// 2.5% of a core); the paused loop sleeps in steps of this instead, soon
// enough for a press of Start.
constexpr int kPausedPadPollMs = 20;

}  // namespace

void SdlBackend::KeyboardEvent(const SDL_KeyboardEvent& key, std::vector<NativeEvent>* events) {
    const int vk = VirtualKeyFor(key.keysym.sym);
    if (vk == 0) return;
    const KeyChange change{vk, key.type == SDL_KEYDOWN, key.repeat != 0};
    switch (RouteKeyboardChange(change, (key.keysym.mod & KMOD_ALT) != 0)) {
        case KeyRoute::Game: ApplyKeyChange(&keys_, KeyTracker::kKeyboard, change, events); break;
        case KeyRoute::FullScreenSwitch: ToggleFullScreen(); break;
        case KeyRoute::Dropped: break;
    }
}

void SdlBackend::ReleaseAllInput() {
    keys_.ReleaseAllInput();
    for (Pad& pad : pads_) {
        std::vector<PadKeyEvent> released;
        pad.keys.ReleaseAllInput(&released);
    }
}

void SdlBackend::PumpEvents(std::vector<NativeEvent>* events) {
    if (!videoReady_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (PadEvent(event, events)) continue;
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: KeyboardEvent(event.key, events); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE && events != nullptr) {
                    events->push_back(NativeEvent::CloseRequest());
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                           event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // Whatever was held when another window took the keyboard
                    // would never see its release: no ship drifts on after Alt+Tab.
                    ReleaseAllInput();
                    // And the player is away: play pauses.
                    if (events != nullptr) events->push_back(NativeEvent::PlayerAway());
                }
                break;
            case SDL_AUDIODEVICEREMOVED:
                // Only opened devices are reported, and the mixer's is the one we play on.
                if (event.adevice.iscapture == 0) sound_.DeviceLost();
                break;
            case SDL_QUIT:
                // SDL raises this for SIGTERM and SIGINT as well: the window closes the usual way.
                if (events != nullptr) events->push_back(NativeEvent::CloseRequest());
                break;
            default: break;
        }
    }
    RepeatPadKeys(events);
    KeepCoveringDisplay();
}

void SdlBackend::WaitEvents(std::vector<NativeEvent>* events) {
    if (!videoReady_) return;
    // Sleeps in the window system's connection until an event is there
    // (without taking it), then pumps as ever. The timeout only bounds the
    // sleep: the pads' auto-repeat and the display check run on.
    if (padsReady_ && SDL_NumJoysticks() > 0) {
        SDL_Delay(kPausedPadPollMs);
    } else {
        SDL_WaitEventTimeout(nullptr, kPausedWaitMs);
    }
    PumpEvents(events);
    // A window event may have made the picture stale (exposed, resized):
    // the pause sign goes up again. A renderer draws it anew each wake.
    if (paused_ && (surface_.stale || renderer_ != nullptr)) ShowPauseSign();
}

}  // namespace platform
