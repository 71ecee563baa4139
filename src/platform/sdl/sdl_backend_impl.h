// The SDL2 backend's own declarations, shared by its files, each of which
// does one job: sdl_backend.cpp the window and its lifetime, sdl_window.cpp
// the window's mode (full screen or windowed), sdl_keys.cpp the key table,
// sdl_events.cpp the event pump, sdl_pads.cpp the gamepads,
// sdl_presenter.cpp presentation (with sdl_wayland_surface.cpp, the
// window surface on Wayland), sdl_pause_sign.cpp the sign over a paused
// picture, sdl_pacing.cpp the sleep under the frame pacing, sdl_sound.cpp the sound. Nothing
// outside the backend includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api/backend.h"
#include "platform/input/player_input.h"
#include "platform/present/frame_pacer.h"
#include "platform/present/frame_scaler.h"
#include "platform/present/picture_updater.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_wayland_surface.h"

namespace platform {

// SDL key codes to the Win32 virtual keys the game (and GetAsyncKeyState) use; 0 for others.
int VirtualKeyFor(SDL_Keycode key);

class SdlBackend : public Backend, public std::enable_shared_from_this<SdlBackend> {
public:
    SdlBackend() = default;
    ~SdlBackend() override;

    bool OpenWindow(const char* title, int width, int height, bool visible) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override { return window_ != nullptr; }
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    void SetPaused(bool paused) override;
    void SetReplaySign(bool shown) override { replaySign_ = shown; }
    SHORT QueryKeyState(int virtualKey) override { return input_.Query(virtualKey); }
    // sdl_pads.cpp: a short rumble on every open pad that can (a hit on the player).
    void Rumble() override;
    void SetPowerRequest(const PowerRequest& request) override;
    void SetCursorVisible(bool visible) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    void ShowMessageBox(const char* caption, const char* text) override;
    SoundOutput* Sounds() override { return &sound_; }

    // Shows one frame; paces to the refresh rate where vsync does not wait.
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchPixels);
    // Drops the renderer and its texture (the device presenting is gone).
    void DestroyRenderer();

private:
    bool StartVideo();
    // Chooses how the frames reach the window: a renderer on a GPU, else the
    // window's own surface, else a renderer on the CPU; false (and why, on
    // stderr) when none works.
    bool MakeRenderer(bool windowed, int width, int height);
    // Any renderer for the window, with vsync where it can; null when none.
    SDL_Renderer* CreateAnyRenderer();

    // sdl_window.cpp: makes the window cover its whole display from its
    // top-left corner, through the window manager where one honours full
    // screen, else as a borderless window of the display's size.
    void EnterFullScreen();
    // Makes the window an ordinary resizable one of the size it was opened with.
    void EnterWindowed();
    // Full screen to windowed and back (Alt+Enter, F11).
    void ToggleFullScreen();
    // Where no window manager makes the window full screen: moves it back
    // over the display should it have left that place. Once per event pump.
    void KeepCoveringDisplay();

    // sdl_events.cpp: one keyboard event, to the game or to the full-screen switch.
    void KeyboardEvent(const SDL_KeyboardEvent& key, std::vector<NativeEvent>* events);

    // sdl_pause_sign.cpp: shows the last picture dimmed with a pause sign
    // over it, in the window only (the frame itself stays the game's).
    void ShowPauseSign();

    // sdl_pads.cpp: the game-controller subsystem, started with the video.
    void StartPads();
    void StopPads();
    // One joystick or controller event; false when it is none.
    bool PadEvent(const SDL_Event& event, std::vector<NativeEvent>* events);

    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        int index = 0;  // its number in the shared input (player_input.h)
        PadReading reading;
    };
    void OpenPad(int deviceIndex);
    void ClosePad(SDL_JoystickID id, std::vector<NativeEvent>* events);
    Pad* FindPad(SDL_JoystickID id);
    // Presenting on the CPU: straight into the window's own surface, no renderer.
    bool StartSurfacePresentation(int width, int height);
    void PresentIntoSurface(const uint32_t* pixels, int width, int height, int pitchPixels);
    // The window's surface: SDL's own, or on Wayland our shared-memory one;
    // null when there is none now.
    SDL_Surface* WindowSurface();
    // Shows the given rectangles of WindowSurface(); all of it when rects is null.
    void UpdateWindowSurface(const SDL_Rect* rects, int count);
    // Marks the surface's layout stale on window events that change or
    // invalidate it (an SDL event watch).
    static int WatchWindow(void* backend, SDL_Event* event);
    // The display's refresh interval for the window, 60 Hz when unknown.
    int64_t RefreshIntervalNs() const;

    bool videoReady_ = false;
    bool padsReady_ = false;
    bool fullScreen_ = false;
    bool coverDisplay_ = false;  // full screen as a borderless window of the display's size
    int windowWidth_ = 0;        // the size the window was opened with, its windowed size
    int windowHeight_ = 0;
    std::vector<Pad> pads_;
    bool cursorVisible_ = true;
    bool paused_ = false;
    bool replaySign_ = false;  // each picture carries the replay sign
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    FramePacer pacer_{&MonotonicNanoseconds, &SleepUntilMonotonic};
    PlayerInput input_;  // the keys and pads held, and the focus
    SdlSound sound_;

    // The window-surface presentation: active instead of a renderer; the
    // surface (and its size and pixels) the layout was made for, which a
    // window event makes stale; where the picture goes and what keeps it up
    // to date; the window rectangles each frame updates; a staging buffer
    // only for a surface that is not 32-bit RGB.
    struct SurfacePresentation {
        bool active = false;
        bool stale = true;
        SDL_Surface* surface = nullptr;
        int width = 0;
        int height = 0;
        void* pixels = nullptr;
        bool direct = true;
        bool dimmed = false;  // the picture shows the pause sign
        PixelRect picture;
        PictureUpdater updater;
        std::vector<SDL_Rect> updates;
        std::vector<uint32_t> staging;
        std::unique_ptr<SdlWaylandSurface> wayland;  // SDL's Wayland driver has no surface of its own
    } surface_;
};

// Presents one device's frames through the backend's renderer.
class SdlPresenter : public Presenter {
public:
    explicit SdlPresenter(std::shared_ptr<SdlBackend> backend);
    // The device is gone: so are its renderer and texture.
    ~SdlPresenter() override;
    void Present(const uint32_t* pixels, int width, int height, int pitchPixels) override;

private:
    std::shared_ptr<SdlBackend> backend_;
};

}  // namespace platform
