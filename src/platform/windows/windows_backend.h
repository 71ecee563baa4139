// The backend of the native Windows program: the window and its messages,
// the keys, the pause sign and the clocks through the native_*.h interface
// (this side never sees <windows.h>; native_window.h says why), the frames
// through Direct3D 9 or, where it has no device, GDI.
#pragma once

#include <memory>

#include "platform/api/backend.h"

namespace platform {

// A new Windows backend; the window opens with OpenWindow. Install it with InstallBackend.
std::shared_ptr<Backend> CreateWindowsBackend();

}  // namespace platform
