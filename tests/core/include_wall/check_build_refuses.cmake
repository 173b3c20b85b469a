# The include wall as the libraries' own build runs it. The real src/core and
# src/platform are copied beside a project that builds only them (wiring/);
# the fixture is planted in a subfolder of one layer at a time, and building
# that layer's library must stop at the scan, naming the fixture. A library
# whose target lost its hook builds instead, and this fails.
#
#   cmake -DSOURCE=repository -DFIXTURE=file -DSCRATCH=folder
#         -DGENERATOR=name -DCXX=compiler -P check_build_refuses.cmake
get_filename_component(fixture_name "${FIXTURE}" NAME)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/src")
file(COPY "${SOURCE}/cmake" DESTINATION "${SCRATCH}")
file(COPY "${SOURCE}/src/core" "${SOURCE}/src/platform" DESTINATION "${SCRATCH}/src")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/wiring/CMakeLists.txt" DESTINATION "${SCRATCH}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SCRATCH} -B ${SCRATCH}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Configuring the copy of the libraries failed:\n${output}")
endif()

# The folders as they are pass the scan, which leaves its stamps behind.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/build --target quorvanta_core_includes quorvanta_platform_includes
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The unchanged folders did not pass their libraries' scans "
                      "(quorvanta_core_includes, quorvanta_platform_includes):\n${output}")
endif()

# The fixture arrives after that scan and keeps its old time (file(COPY)
# preserves it), as a file copied or unpacked into the tree would: it must be
# scanned all the same.
foreach(layer core platform)
  # One layer holds the fixture at a time, so the other layer's scan cannot be
  # what stops the build.
  file(REMOVE_RECURSE "${SCRATCH}/src/core/nested" "${SCRATCH}/src/platform/nested")
  file(COPY "${FIXTURE}" DESTINATION "${SCRATCH}/src/${layer}/nested")
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/build --target quorvanta_${layer}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    message(FATAL_ERROR "quorvanta_${layer} was built with src/${layer}/nested/${fixture_name} in its folder:\n${output}")
  endif()
  # The scan's message may be wrapped after the file's name.
  if(NOT output MATCHES "src/${layer}/nested/${fixture_name}:[ \n]*#[^\n]*include"
     OR NOT output MATCHES "SDL, GL or ImGui included outside src/app")
    message(FATAL_ERROR "quorvanta_${layer} failed, but not at the scan of src/${layer}/nested/${fixture_name}:\n${output}")
  endif()
  message(STATUS "quorvanta_${layer}: refused src/${layer}/nested/${fixture_name}")
endforeach()
