# Puts the module of the build without SIMD into the site, beside the SIMD
# build's, for the one glue script the two share (web/CMakeLists.txt): fails
# when emscripten wrote the two glue scripts differently but for the
# module's name, as the page could then not load the scalar module with it.
#   cmake -DSIMD_GLUE=<site>/vantora3.js -DSCALAR_GLUE=<dir>/vantora3-scalar.js -DOUT=<site>/vantora3-scalar.wasm
#         -P web/scalar_module.cmake
cmake_minimum_required(VERSION 3.20)
foreach(input SIMD_GLUE SCALAR_GLUE OUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "usage: cmake -DSIMD_GLUE=... -DSCALAR_GLUE=... -DOUT=... -P scalar_module.cmake")
  endif()
endforeach()
file(READ ${SIMD_GLUE} simd)
file(READ ${SCALAR_GLUE} scalar)
string(REPLACE "vantora3-scalar.wasm" "vantora3.wasm" scalar "${scalar}")
if(NOT simd STREQUAL scalar)
  message(FATAL_ERROR "${SIMD_GLUE} and ${SCALAR_GLUE} differ beyond the module's name: "
                      "the page cannot load both modules with one glue script")
endif()
get_filename_component(module_dir ${SCALAR_GLUE} DIRECTORY)
file(COPY_FILE ${module_dir}/vantora3-scalar.wasm ${OUT})
