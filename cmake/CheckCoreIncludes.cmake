# The core and platform units must build without SDL, GL or ImGui. Their
# headers sit in /usr/include next to everything else the core may use, so
# the include path alone cannot keep them out: this scan does, and fails the
# build on the first such include.
#
# Included from a library's CMakeLists.txt, this file defines
#   qv_refuse_app_includes(target)
# which scans the target's whole source folder, subfolders included, before
# anything of the target is compiled, and again whenever a file there changes.
#
# Run as a script, it is the scan itself:
#   cmake -DPATHS="dir|file|..." [-DSTAMP=file] -P CheckCoreIncludes.cmake

# What the scan reads of a folder: every C and C++ source and header in it,
# subfolders included. Further arguments go to file(GLOB_RECURSE).
function(qv_scanned_files out dir)
  file(GLOB_RECURSE found ${ARGN} "${dir}/*.h" "${dir}/*.cpp" "${dir}/*.c")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(QV_INCLUDE_SCAN ${CMAKE_CURRENT_LIST_FILE})
  function(qv_refuse_app_includes target)
    get_target_property(dir ${target} SOURCE_DIR)
    # A file added in any subfolder reconfigures the build, so it is scanned too.
    qv_scanned_files(scanned ${dir} CONFIGURE_DEPENDS)
    # A file that arrives with an old time (copied, unpacked, moved in) is not
    # newer than the stamp; the list of names, rewritten only when it
    # changes, is.
    set(names ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.list)
    string(REPLACE ";" "\n" listed "${scanned}")
    set(previous "")
    if(EXISTS ${names})
      file(READ ${names} previous)
    endif()
    if(NOT previous STREQUAL listed)
      file(WRITE ${names} "${listed}")
    endif()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DPATHS=${dir} -DSTAMP=${stamp} -P ${QV_INCLUDE_SCAN}
      DEPENDS ${scanned} ${names} ${QV_INCLUDE_SCAN}
      COMMENT "Checking that ${target} includes no SDL, GL or ImGui"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endfunction()
  return()
endif()

string(REPLACE "|" ";" paths "${PATHS}")
set(files)
foreach(p IN LISTS paths)
  if(IS_DIRECTORY "${p}")
    qv_scanned_files(found "${p}")
    list(APPEND files ${found})
  else()
    list(APPEND files "${p}")
  endif()
endforeach()
set(forbidden "[<\"](SDL[^>\"]*|SDL2/[^>\"]*|imgui[^>\"]*|GL/[^>\"]*|GLES[^>\"]*|glad/[^>\"]*|KHR/[^>\"]*|EGL/[^>\"]*)[>\"]")
set(failed FALSE)
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${forbidden}")
      message(SEND_ERROR "${f}: ${line}\n  The core and platform units are built without SDL, GL and ImGui.")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "SDL, GL or ImGui included outside src/app")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
