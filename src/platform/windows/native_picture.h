// How the game's frames reach the window: through Direct3D 9
// (native_d3d9_picture.h) or, where no device can be had, GDI
// (native_gdi_picture.h). Plain C++ types, as in native_window.h (which
// says why).
#pragma once

#include <cstdint>

namespace platform {

// Shows the frames of one size in a NativeWindow, scaled to fit its inside
// with black bars, each frame as soon as the display takes it.
class NativePicture {
public:
    virtual ~NativePicture() = default;
    // Shows a frame of the picture's size (A8R8G8B8 pixels, rows pitchPixels
    // apart), only its changes going to the display, then waits for the
    // display's next refresh. Shows nothing while the window is minimised.
    virtual void Present(const uint32_t* pixels, int pitchPixels) = 0;
    // Shows the last frame dimmed, with the pause sign over it; the frame
    // itself stays as it was.
    virtual void ShowPauseSign() = 0;
    // What the window shows is no longer the last frame (the pause sign was
    // up): the next Present shows the whole frame.
    virtual void Invalidate() = 0;
};

}  // namespace platform
