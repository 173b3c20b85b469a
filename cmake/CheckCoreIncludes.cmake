# The core and platform units must build without SDL, GL or ImGui. Their
# headers sit in /usr/include next to everything else the core may use, so
# the include path alone cannot keep them out: this scan does, and fails the
# build on the first such include.
#
#   cmake -DPATHS="dir|file|..." [-DSTAMP=file] -P CheckCoreIncludes.cmake
string(REPLACE "|" ";" paths "${PATHS}")
set(files)
foreach(p IN LISTS paths)
  if(IS_DIRECTORY "${p}")
    file(GLOB found "${p}/*.h" "${p}/*.cpp" "${p}/*.c")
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
