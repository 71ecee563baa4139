# The Windows program as players get it, included by the Windows build
# (cmake/windows.cmake) once the program is defined:
#   - the program's resources: its icon (drawn by the native build's art
#     generator), its manifest and its version (from the project's);
#   - the run directory as it ships, stripped program and players' README,
#     in package/Vantora3/ (the target windows_package_files);
#   - the portable zip of that folder and the per-user installer (makensis),
#     both built with the program (the targets windows_zip and
#     windows_installer); the installer names each file of the folder
#     (installer_files.nsh, written by installer_files.cmake as the folder
#     is laid out), so that it touches nothing else where it is installed.
# The tests that check them run on the build machine (tests/windows_program/).

include(${PROJECT_SOURCE_DIR}/packaging/identity.cmake)
include(${PROJECT_SOURCE_DIR}/packaging/keys.cmake)

set(V3_WINDOWS_OUT ${CMAKE_BINARY_DIR}/packaging)
set(V3_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(V3_VERSION_QUAD_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE V3_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The resources, compiled by windres and linked into the program.
set(V3_WINDOWS_ICON ${V3_NATIVE_DIR}/${V3_WINDOWS_ICON_FILE})
if(NOT EXISTS ${V3_WINDOWS_ICON})
  message(FATAL_ERROR "V3_NATIVE_DIR (\"${V3_NATIVE_DIR}\") has no ${V3_WINDOWS_ICON_FILE}: build the target art_icons "
                      "in a native build first (scripts/build-windows does)")
endif()
set(V3_WINDOWS_MANIFEST ${V3_WINDOWS_OUT}/vantora3.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantora3.manifest.in ${V3_WINDOWS_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantora3.rc.in ${V3_WINDOWS_OUT}/vantora3.rc @ONLY)
target_sources(vantora3 PRIVATE ${V3_WINDOWS_OUT}/vantora3.rc)
# windres reads the icon and the manifest; CMake does not see that by itself.
set_source_files_properties(${V3_WINDOWS_OUT}/vantora3.rc PROPERTIES OBJECT_DEPENDS
                                                                   "${V3_WINDOWS_ICON};${V3_WINDOWS_MANIFEST}")

# The packages' names, and the folder both are made from.
set(V3_ZIP_NAME vantora3-${PROJECT_VERSION}-windows-x64.zip)
set(V3_INSTALLER_NAME vantora3-${PROJECT_VERSION}-windows-x64-setup.exe)
set(V3_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${V3_ZIP_NAME})
set(V3_WINDOWS_INSTALLER ${CMAKE_BINARY_DIR}/${V3_INSTALLER_NAME})
set(V3_WINDOWS_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(V3_WINDOWS_STAGE ${V3_WINDOWS_PACKAGE_DIR}/${V3_PRODUCT_NAME})

# The players' README and the licence, as Windows text files (CR LF).
v3_key_table(V3_KEY_TABLE)
string(LENGTH "${V3_PRODUCT_NAME} ${PROJECT_VERSION} for Windows" v3_title_length)
string(REPEAT "=" ${v3_title_length} V3_README_RULE)
# configure_file ends the template's lines in CR LF, not those inside the values.
foreach(v3_text V3_KEY_TABLE V3_ABOUT)
  string(REPLACE "\n" "\r\n" ${v3_text}_CRLF "${${v3_text}}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${V3_WINDOWS_OUT}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${V3_WINDOWS_OUT}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# The run directory as it ships: the program without its debugging
# information, the pictures and sounds without the build's stamps, empty
# folders for the log and the screenshots, the README and the licence.
set(V3_WINDOWS_STAGE_STAMP ${V3_WINDOWS_PACKAGE_DIR}/.staged)
set(V3_WINDOWS_INSTALLER_FILES ${V3_WINDOWS_OUT}/installer_files.nsh)
set(v3_stage_commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${V3_WINDOWS_STAGE} COMMAND ${CMAKE_COMMAND} -E make_directory
                      ${V3_WINDOWS_STAGE}/bin)
foreach(folder ${V3_DATA_FOLDERS})
  list(APPEND v3_stage_commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${V3_RUN_DIR}/${folder}
       ${V3_WINDOWS_STAGE}/${folder} COMMAND ${CMAKE_COMMAND} -E rm -f ${V3_WINDOWS_STAGE}/${folder}/.generated)
endforeach()
foreach(folder ${V3_OUTPUT_FOLDERS})
  list(APPEND v3_stage_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${V3_WINDOWS_STAGE}/${folder})
endforeach()
add_custom_command(
  OUTPUT ${V3_WINDOWS_STAGE_STAMP}
  ${v3_stage_commands}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${V3_WINDOWS_STAGE}/bin/vantora3.exe $<TARGET_FILE:vantora3>
  COMMAND ${CMAKE_COMMAND} -E copy ${V3_WINDOWS_OUT}/README.txt ${V3_WINDOWS_OUT}/LICENSE.txt ${V3_WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${V3_WINDOWS_STAGE} -DOUT=${V3_WINDOWS_INSTALLER_FILES} -P
          ${CMAKE_CURRENT_LIST_DIR}/installer_files.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${V3_WINDOWS_STAGE_STAMP}
  DEPENDS vantora3 ${V3_RUN_DIR}/${V3_ART_FOLDER}/.generated ${V3_RUN_DIR}/${V3_SOUND_FOLDER}/.generated
          ${V3_WINDOWS_OUT}/README.txt ${V3_WINDOWS_OUT}/LICENSE.txt ${CMAKE_CURRENT_LIST_DIR}/installer_files.cmake
  COMMENT "Laying out the Windows package's folder ${V3_WINDOWS_STAGE}")
add_custom_target(windows_package_files DEPENDS ${V3_WINDOWS_STAGE_STAMP})

# The portable zip: one folder, unpacked anywhere and started from bin\.
add_custom_command(
  OUTPUT ${V3_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${V3_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${V3_WINDOWS_PACKAGE_DIR} ${CMAKE_COMMAND} -E tar cf ${V3_WINDOWS_ZIP} --format=zip
          --mtime=${V3_RELEASE_DATE} ${V3_PRODUCT_NAME}
  DEPENDS ${V3_WINDOWS_STAGE_STAMP}
  COMMENT "Zipping ${V3_WINDOWS_ZIP}")
add_custom_target(windows_zip ALL DEPENDS ${V3_WINDOWS_ZIP})

# The installer, from the same folder.
find_program(V3_MAKENSIS makensis REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in ${V3_WINDOWS_OUT}/installer.nsi @ONLY)
add_custom_command(
  OUTPUT ${V3_WINDOWS_INSTALLER}
  COMMAND ${V3_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${V3_WINDOWS_OUT}/installer.nsi
  DEPENDS ${V3_WINDOWS_STAGE_STAMP} ${V3_WINDOWS_OUT}/installer.nsi ${V3_WINDOWS_ICON}
  COMMENT "Building the installer ${V3_WINDOWS_INSTALLER}")
add_custom_target(windows_installer ALL DEPENDS ${V3_WINDOWS_INSTALLER})
