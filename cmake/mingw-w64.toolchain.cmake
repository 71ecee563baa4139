# Cross-builds the game for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread and std::mutex), statically linked so the
# program needs nothing beside it but the system's own DLLs. Programs the
# build runs (ctest, test discovery) go through Wine (cmake/wine-run).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.toolchain.cmake -DV3_NATIVE_DIR=$PWD/build
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(V3_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${V3_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${V3_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${V3_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${V3_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${V3_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries from the cross environment only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${V3_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread go into each program: no
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Each build directory has a Wine prefix of its own, made on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run;--test;${CMAKE_BINARY_DIR}/wine)
