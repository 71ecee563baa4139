# Puts the one glue script of the game's two builds into the site: fails
# when emscripten wrote the two builds' glue scripts differently but for
# the module's name, as the page could then not run the module without
# SIMD with the SIMD build's script (web/CMakeLists.txt).
#   cmake -DSIMD_GLUE=<dir>/vantora3.js -DSCALAR_GLUE=<dir>/vantora3-scalar.js -DOUT=<site>/vantora3.js
#         -P web/glue_script.cmake
cmake_minimum_required(VERSION 3.20)
foreach(input SIMD_GLUE SCALAR_GLUE OUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "usage: cmake -DSIMD_GLUE=... -DSCALAR_GLUE=... -DOUT=... -P glue_script.cmake")
  endif()
endforeach()
file(READ ${SIMD_GLUE} simd)
file(READ ${SCALAR_GLUE} scalar)
string(REPLACE "vantora3-scalar.wasm" "vantora3.wasm" scalar "${scalar}")
if(NOT simd STREQUAL scalar)
  message(FATAL_ERROR "${SIMD_GLUE} and ${SCALAR_GLUE} differ beyond the module's name: "
                      "the page cannot run both modules with one glue script")
endif()
file(COPY_FILE ${SIMD_GLUE} ${OUT})
