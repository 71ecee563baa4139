// The frames through Direct3D 9, plain C++ types as in native_window.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/windows/native_presenter.h"

namespace platform {

class NativeWindow;

// A presenter of width x height frames in the window through a Direct3D 9
// device; null, and why in why, where there is none (no d3d9.dll, no
// device for the window's adapter).
std::unique_ptr<NativePresenter> CreateD3d9Presenter(NativeWindow& window, int width, int height, std::string* why);

// The device's calls whose failures a test can make (TEST_FailD3d9Call).
enum class D3d9Call { CreateDevice, TestCooperativeLevel, Reset, Present };
// For tests: the next `times` calls of `call`, by any Direct3D 9 presenter,
// return result (an HRESULT) instead of doing their work; with
// kFailsUntilMadeAgain, every call until the device is let go (a device
// broken for good, as a driver's failure leaves it).
constexpr int kFailsUntilMadeAgain = -1;
void TEST_FailD3d9Call(D3d9Call call, uint32_t result, int times);

}  // namespace platform
