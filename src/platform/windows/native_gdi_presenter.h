// The frames through GDI, where Direct3D 9 has no device; plain C++ types
// as in native_window.h.
#pragma once

#include <memory>

#include "platform/windows/native_presenter.h"

namespace platform {

class NativeWindow;

// A presenter of width x height frames in the window, scaled by our own
// scaler and drawn with GDI. Never fails: GDI is always there.
std::unique_ptr<NativePresenter> CreateGdiPresenter(NativeWindow& window, int width, int height);

}  // namespace platform
