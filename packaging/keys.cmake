# The game's keys, read from packaging/keys.txt (their one home) for every
# text that lists them: the launcher's --help and the AppStream entry
# (install.cmake), the web page's legend (web/CMakeLists.txt) and the
# Windows players' README (windows/windows.cmake).
#   V3_KEY_LINES             the list's lines, for foreach(... IN LISTS ...)
#   v3_split_key_line(LINE)  sets keyboard, gamepad and action (stripped)
#   v3_key_table(OUT)        the list as a plain-text table in three columns
#                            under a heading line, indented by two spaces
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/keys.txt V3_KEY_LINES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/keys.txt)
macro(v3_split_key_line line)
  if(NOT "${line}" MATCHES "^([^|]*)\\|([^|]*)\\|(.*)$")
    message(FATAL_ERROR "packaging/keys.txt: not 'keyboard | gamepad | action': ${line}")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" keyboard)
  string(STRIP "${CMAKE_MATCH_2}" gamepad)
  string(STRIP "${CMAKE_MATCH_3}" action)
endmacro()

# text padded with spaces to width characters, and at least one space.
function(v3_pad text width out)
  string(LENGTH "${text}" length)
  set(spaces " ")
  if(length LESS width)
    math(EXPR missing "${width} - ${length}")
    string(REPEAT " " ${missing} spaces)
  endif()
  set(${out} "${text}${spaces}" PARENT_SCOPE)
endfunction()

function(v3_key_table out)
  v3_pad("keyboard" 17 table)
  set(table "  ${table}gamepad\n")
  foreach(line IN LISTS V3_KEY_LINES)
    v3_split_key_line("${line}")
    v3_pad("${keyboard}" 17 column)
    v3_pad("${column}${gamepad}" 37 column)
    string(APPEND table "  ${column}${action}\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" table "${table}")
  set(${out} "${table}" PARENT_SCOPE)
endfunction()
