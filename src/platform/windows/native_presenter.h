// How the game's frames reach the window: through Direct3D 9
// (native_d3d9_presenter.h) or, where no device can be had, GDI
// (native_gdi_presenter.h). The backend's Presenter hands each of the
// device's frames to one of these. Plain C++ types, as in native_window.h
// (which says why).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Shows the frames of one size in a NativeWindow, scaled to fit its inside
// with black bars, each frame as soon as the display takes it.
class NativePresenter {
public:
    virtual ~NativePresenter() = default;
    // Shows a frame of the presenter's size (A8R8G8B8 pixels, rows
    // pitchPixels apart), only its changes going to the display, then waits
    // for the display's next refresh. Shows nothing while the window is
    // minimised. False, and why, where this presenter can show no more
    // frames (its device failed and cannot be made again): this frame was
    // not shown, and it and every later one must go another way.
    virtual bool Present(const uint32_t* pixels, int pitchPixels, std::string* why) = 0;
    // Shows the last frame dimmed, with the pause sign over it; the frame
    // itself stays as it was. False, and why, as for Present.
    virtual bool ShowPauseSign(std::string* why) = 0;
    // What the window shows is no longer the last frame (the pause sign was
    // up): the next Present shows the whole frame.
    virtual void Invalidate() = 0;
    // Each picture from the next Present on carries the replay sign
    // (replay_sign.h) over it, or no longer does; the frame stays as it is.
    virtual void SetReplaySign(bool shown) = 0;
};

}  // namespace platform
