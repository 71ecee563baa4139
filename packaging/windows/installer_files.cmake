# Writes the installer's list of the game's own files (cmake -P, run by
# packaging/windows/windows.cmake once the package's folder is laid out):
#   cmake -DSTAGE=FOLDER -DOUT=FILE.nsh -P installer_files.cmake
# FILE.nsh holds two NSIS macros, each a line per file or folder of FOLDER,
# so that the installer and the uninstaller name every file they touch and
# nothing else of the folder the player chose:
#   V3_INSTALL_FILES  the folders made, each file put in its place;
#   V3_REMOVE_FILES   each file deleted, then each folder removed when it is
#                     empty (deepest first; a folder holding anything else
#                     stays).
cmake_minimum_required(VERSION 3.20)
if(NOT STAGE OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DSTAGE=FOLDER -DOUT=FILE.nsh -P installer_files.cmake")
endif()

file(GLOB_RECURSE v3_entries LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
list(SORT v3_entries)
set(v3_folders "")
set(v3_files "")
foreach(entry ${v3_entries})
  # Hidden files are the build's own (its stamps), not the game's.
  if(entry MATCHES "(^|/)\\.")
    continue()
  endif()
  if(IS_DIRECTORY ${STAGE}/${entry})
    list(APPEND v3_folders ${entry})
  else()
    list(APPEND v3_files ${entry})
  endif()
endforeach()

# A path of the list as NSIS reads it: backslashes, "$" doubled.
function(v3_nsis_path out path)
  string(REPLACE "/" "\\" path "${path}")
  string(REPLACE "$" "$$" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(v3_text "; The game's own files, written by packaging/windows/installer_files.cmake\n; from ${STAGE}.\n\n")
string(APPEND v3_text "!macro V3_INSTALL_FILES\n")
foreach(folder ${v3_folders})
  v3_nsis_path(path ${folder})
  string(APPEND v3_text "  CreateDirectory \"$INSTDIR\\${path}\"\n")
endforeach()
# Each file into its folder (the output path changed only between folders).
set(v3_current "none yet")
foreach(file ${v3_files})
  get_filename_component(folder ${file} DIRECTORY)
  if(NOT folder STREQUAL v3_current)
    if(folder STREQUAL "")
      string(APPEND v3_text "  SetOutPath \"$INSTDIR\"\n")
    else()
      v3_nsis_path(path ${folder})
      string(APPEND v3_text "  SetOutPath \"$INSTDIR\\${path}\"\n")
    endif()
    set(v3_current "${folder}")
  endif()
  v3_nsis_path(path ${file})
  string(APPEND v3_text "  File \"${STAGE}\\${path}\"\n")
endforeach()
string(APPEND v3_text "  SetOutPath \"$INSTDIR\"\n!macroend\n\n")

string(APPEND v3_text "!macro V3_REMOVE_FILES\n")
foreach(file ${v3_files})
  v3_nsis_path(path ${file})
  string(APPEND v3_text "  Delete \"$INSTDIR\\${path}\"\n")
endforeach()
# Deepest first: a folder's folders before it.
list(REVERSE v3_folders)
foreach(folder ${v3_folders})
  v3_nsis_path(path ${folder})
  string(APPEND v3_text "  RMDir \"$INSTDIR\\${path}\"\n")
endforeach()
string(APPEND v3_text "!macroend\n")

# Written only when it changes, so that the installer is not built again for nothing.
file(CONFIGURE OUTPUT ${OUT} CONTENT "${v3_text}" @ONLY)
