#include "platform/api/pause.h"
#include "platform/input/full_screen_keys.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace platform {

void SdlBackend::KeyboardEvent(const SDL_KeyboardEvent& key, std::vector<NativeEvent>* events) {
    const int vk = VirtualKeyFor(key.keysym.sym);
    if (vk == 0) return;
    const KeyChange change{vk, key.type == SDL_KEYDOWN, key.repeat != 0};
    switch (RouteKeyboardChange(change, (key.keysym.mod & KMOD_ALT) != 0)) {
        case KeyRoute::Game: input_.Key(change, events); break;
        case KeyRoute::FullScreenSwitch: ToggleFullScreen(); break;
        case KeyRoute::Dropped: break;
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
                    input_.LoseFocus(events);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    input_.RegainFocus();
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
    input_.RepeatPads(MonotonicNanoseconds(), events);
    KeepCoveringDisplay();
}

void SdlBackend::WaitEvents(std::vector<NativeEvent>* events) {
    if (!videoReady_) return;
    // Sleeps in the window system's connection until an event is there
    // (without taking it), then pumps as ever. The timeout only bounds the
    // sleep: the pads' auto-repeat and the display check run on. With a
    // joystick present SDL's own wait polls it every millisecond (some 2.5%
    // of a core): a plain sleep instead.
    if (padsReady_ && SDL_NumJoysticks() > 0) {
        SDL_Delay(PausedWaitMs(true));
    } else {
        SDL_WaitEventTimeout(nullptr, PausedWaitMs(false));
    }
    PumpEvents(events);
    // A window event may have made the picture stale (exposed, resized):
    // the pause sign goes up again. A renderer draws it anew each wake.
    if (paused_ && (surface_.stale || renderer_ != nullptr)) ShowPauseSign();
}

}  // namespace platform
