// The flags of open() that differ between POSIX and Windows' C runtime, for
// the files the game writes with plain open/write (the log, screenshots).
#pragma once

#include <fcntl.h>

#ifdef _WIN32
// Windows has no close-on-exec; not inheriting the handle is its kind. Its C
// runtime tells binary files from text files: a text file's line feeds are
// written as CR LF, as Windows' text files end their lines.
inline constexpr int kOpenNoInherit = O_NOINHERIT;
inline constexpr int kOpenBinary = O_BINARY;
inline constexpr int kOpenText = O_TEXT;
#else
inline constexpr int kOpenNoInherit = O_CLOEXEC;
inline constexpr int kOpenBinary = 0;
inline constexpr int kOpenText = 0;
#endif

// How a text file written with kOpenText ends each line.
#ifdef _WIN32
inline constexpr char kTextLineEnd[] = "\r\n";
#else
inline constexpr char kTextLineEnd[] = "\n";
#endif
