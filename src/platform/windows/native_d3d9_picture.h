// The frames through Direct3D 9, plain C++ types as in native_window.h.
#pragma once

#include <memory>
#include <string>

#include "platform/windows/native_picture.h"

namespace platform {

class NativeWindow;

// A picture of width x height frames in the window through a Direct3D 9
// device; null, and why in why, where there is none (no d3d9.dll, no
// device for the window's adapter).
std::unique_ptr<NativePicture> CreateD3d9Picture(NativeWindow& window, int width, int height, std::string* why);

}  // namespace platform
