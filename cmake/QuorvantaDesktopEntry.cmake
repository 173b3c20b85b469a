# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix the files are
# really going to (cmake --install --prefix, or /usr inside CPack), so that
# the desktop entry never points at a prefix the package does not use.
# Given: QV_DESKTOP_TEMPLATE, QV_DESKTOP_OUTPUT, QV_PROGRAM_SUBDIR.

set(QV_PROGRAM_DIR "${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_SUBDIR}")
# The program reads shaders/ and assets/ relative to its working directory,
# so Path= must name the folder that holds them.
if(QV_PROGRAM_DIR MATCHES "[\n\"`$\\\\%]")
  message(FATAL_ERROR "The desktop entry cannot name the program folder \"${QV_PROGRAM_DIR}\": "
                      "it holds a character that Exec= and Path= cannot carry")
endif()
set(QV_DESKTOP_EXEC "${QV_PROGRAM_DIR}/quorvanta")
if(NOT QV_DESKTOP_EXEC MATCHES "^[A-Za-z0-9._/+-]+$")
  set(QV_DESKTOP_EXEC "\"${QV_DESKTOP_EXEC}\"")
endif()
configure_file("${QV_DESKTOP_TEMPLATE}" "${QV_DESKTOP_OUTPUT}" @ONLY)
