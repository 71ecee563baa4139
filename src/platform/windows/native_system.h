// The system's services the Windows backend needs beside its window: the
// real message box, a precise sleep and the system kept awake. (The clocks
// are the platform's own, system_clock.h: QueryPerformanceCounter and
// timeGetTime on Windows.) Plain C++ types, as
// in native_window.h (which says why).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class NativeWindow;

// Windows-1252 text (the game's) as the system's UTF-16.
std::wstring WideFrom1252(const char* text);
// The system's words for an error code (GetLastError, an HRESULT).
std::string SystemMessage(unsigned long code);
// Shows the system's message box with Windows-1252 texts, owned by the
// window when one is given, and waits until the player closes it.
void ShowNativeMessageBox(const NativeWindow* owner, const char* caption, const char* text);
// Sleeps until MonotonicNanoseconds (system_clock.h) reads ns, to within
// about a millisecond.
void NativeSleepUntil(int64_t ns);
// While the game runs (true): the multimedia timer at its finest
// resolution, and the display and the system kept awake.
void HoldSystemAwake(bool hold);

}  // namespace platform
