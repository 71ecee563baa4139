// The system's services the Windows backend needs beside its window: the
// program's arguments and folder, the real message box, a precise sleep, the display kept awake and the timer
// made fine. (The clocks
// are the platform's own, system_clock.h: QueryPerformanceCounter and
// timeGetTime on Windows.) Plain C++ types, as
// in native_window.h (which says why).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class NativeWindow;

// Windows-1252 text (the game's) as the system's UTF-16.
std::wstring WideFrom1252(const char* text);
// The system's words for an error code (GetLastError, an HRESULT).
std::string SystemMessage(unsigned long code);
// Shows the system's message box with Windows-1252 texts, owned by the
// window when one is given, and waits until the player closes it.
void ShowNativeMessageBox(const NativeWindow* owner, const char* caption, const char* text);
// Shows the system's message box with UTF-8 texts (a path may be in any
// language), owned by no window, and waits until the player closes it.
void ShowNativeMessageBoxUtf8(const char* caption, const char* text);
// The folder the program's own .exe lies in (UTF-8); empty, and the
// system's words in *error, when it cannot be known.
std::string ProgramFolder(std::string* error);
// The program's command line as argv has it (its name first, then each
// argument, quotes taken off), read as the system keeps it (UTF-16) and
// given in UTF-8, whatever the code page.
std::vector<std::string> CommandLineUtf8();
// Sleeps until MonotonicNanoseconds (system_clock.h) reads ns, to within
// about a millisecond.
void NativeSleepUntil(int64_t ns);
// Keeps the display, and so the system, awake (true) or lets them sleep
// again (SetThreadExecutionState).
void KeepDisplayAwake(bool keep);
// Raises the system's timer to its finest resolution (true), which the
// sleep above needs to be that fine, or lowers it again (timeBeginPeriod,
// timeEndPeriod); each raise is lowered once.
void SetFineTimerResolution(bool fine);
// For tests: whether the timer's resolution is raised now.
bool TEST_FineTimerResolution();

}  // namespace platform
