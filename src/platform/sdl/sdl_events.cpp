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

bool SdlBackend::TakeWindowKey(const SDL_KeyboardEvent& key) {
    // Alt+Enter and F11 switch between full screen and a window. They belong
    // to the platform, not the game: neither their key-downs nor their held
    // state reach it (Enter with Alt is a system key where the game comes
    // from, and F11 meant nothing there).
    const SDL_Keycode sym = key.keysym.sym;
    const bool altEnter = (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
    if (!altEnter && sym != SDLK_F11) return false;
    if (key.type == SDL_KEYDOWN && key.repeat == 0) ToggleFullScreen();
    return true;
}

void SdlBackend::KeyboardEvent(const SDL_KeyboardEvent& key, std::vector<NativeEvent>* events) {
    const int vk = VirtualKeyFor(key.keysym.sym);
    if (vk == 0) return;
    if (key.type == SDL_KEYUP) {
        // Also for a window key: an Enter held before Alt went down is let go.
        ApplyKeyChange(&keys_, KeyTracker::kKeyboard, {vk, false, false}, events);
        return;
    }
    if (TakeWindowKey(key)) return;
    ApplyKeyChange(&keys_, KeyTracker::kKeyboard, {vk, true, key.repeat != 0}, events);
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
