# The Windows build, included by the top-level CMakeLists.txt when the
# toolchain targets Windows (cmake/mingw-w64.toolchain.cmake). The art, the
# sounds and the glyph atlas come from a native build (V3_NATIVE_DIR), whose
# generators run on the build machine; everything else is compiled here.
if(NOT MINGW)
  message(FATAL_ERROR "The Windows build is made with mingw-w64: -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.toolchain.cmake")
endif()
set(V3_NATIVE_DIR "" CACHE PATH "A native build directory with the art and sounds (vantora3/GFX, SFX) and the glyph atlas")
set(V3_NATIVE_RUN_DIR ${V3_NATIVE_DIR}/vantora3)
set(V3_GLYPH_ATLAS_SOURCE ${V3_NATIVE_DIR}/${V3_GLYPH_ATLAS_FILE})
# The sounds are the native build's Windows set (target windows_sounds): the
# same effects, the music as MS-ADPCM WAV, which XAudio2 plays.
set(V3_NATIVE_WINDOWS_SFX_DIR ${V3_NATIVE_DIR}/windows-data/${V3_SOUND_FOLDER})
foreach(needed ${V3_NATIVE_RUN_DIR}/${V3_ART_FOLDER}/.generated ${V3_NATIVE_WINDOWS_SFX_DIR}/.generated
               ${V3_GLYPH_ATLAS_SOURCE})
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "V3_NATIVE_DIR (\"${V3_NATIVE_DIR}\") has no ${needed}: build the targets art, windows_sounds "
                        "and glyph_atlas in a native build first (scripts/build-windows does)")
  endif()
endforeach()

# A path of the build machine as the Windows programs see it under Wine:
# its root is drive Z:, and the separators are backslashes (doubled, for a C
# string), so that the tests meet the drive letters and backslashes of
# Windows paths.
function(v3_wine_path out path)
  string(REPLACE "/" "\\\\" windows "Z:${path}")
  set(${out} ${windows} PARENT_SCOPE)
endfunction()
v3_wine_path(V3_PROGRAM_RUN_DIR ${V3_RUN_DIR})

# Windows keeps the stack aligned to 16 bytes, and mingw-w64's GCC cannot
# align a spilled 32-byte AVX register beyond that: an aligned move of one
# (vmovdqa, vmovaps) could fault. The assembler writes every aligned vector
# move as an unaligned one, which costs nothing on a CPU with AVX2, so the
# AVX2 loops (chosen at run time, as on Linux) stay safe whatever GCC spills.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# Resource scripts (the manifest, the icon, the version) with windres.
enable_language(RC)

find_package(Threads REQUIRED)

add_subdirectory(src)

# The art and the sounds, copied from the native run directory into this
# one, beside bin\ (targets of the same names as the native generators').
foreach(kind art sounds)
  if(kind STREQUAL art)
    set(folder ${V3_ART_FOLDER})
    set(from ${V3_NATIVE_RUN_DIR}/${folder})
  else()
    set(folder ${V3_SOUND_FOLDER})
    set(from ${V3_NATIVE_WINDOWS_SFX_DIR})
  endif()
  add_custom_command(
    OUTPUT ${V3_RUN_DIR}/${folder}/.generated
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${from} ${V3_RUN_DIR}/${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${V3_RUN_DIR}/${folder}/.generated
    DEPENDS ${from}/.generated
    COMMENT "Copying the ${kind} of ${from} into ${V3_RUN_DIR}/${folder}")
  add_custom_target(${kind} ALL DEPENDS ${V3_RUN_DIR}/${folder}/.generated)
endforeach()

# The program: a GUI program (no console window) on the Windows backend.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/app/windows_main.cpp AND TARGET v3_platform_windows)
  add_executable(vantora3 WIN32 src/app/windows_main.cpp)
  target_link_libraries(vantora3 PRIVATE v3_app v3_platform_windows v3_platform_replay)
  set_target_properties(vantora3 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${V3_RUN_DIR}/bin)
  add_dependencies(vantora3 art sounds)
  # Its resources, and the zip and the installer players get.
  include(packaging/windows/windows.cmake)
endif()

if(V3_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
  # The program's and its packages' tests, run on this machine.
  if(TARGET vantora3)
    add_subdirectory(tests/windows_program)
  endif()
endif()
