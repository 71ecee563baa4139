# Packs one of the site's large files for the page (web/packed.js fetches
# and unpacks it): PACKED is SOURCE in gzip's format, compressed by zopfli
# (2% smaller than gzip -9 makes it, at a few seconds of the build), without
# a name or a time in it, so that the same SOURCE always makes the same
# PACKED (the service worker lists each file's hash). Written whole or not
# at all.
#   cmake -DSOURCE=<file> -DPACKED=<file>.gz -P web/pack_file.cmake
cmake_minimum_required(VERSION 3.20)
foreach(input SOURCE PACKED)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "usage: cmake -DSOURCE=<file> -DPACKED=<file>.gz -P pack_file.cmake")
  endif()
endforeach()
find_program(V3_ZOPFLI zopfli)
if(NOT V3_ZOPFLI)
  message(FATAL_ERROR "zopfli is missing: it packs the site's large files (scripts/install-deps installs it)")
endif()
execute_process(COMMAND ${V3_ZOPFLI} --gzip -c ${SOURCE} OUTPUT_FILE ${PACKED}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PACKED}.part)
  message(FATAL_ERROR "zopfli could not pack ${SOURCE}: ${status}")
endif()
file(RENAME ${PACKED}.part ${PACKED})
