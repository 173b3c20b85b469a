# Installed layout and the Debian package.
#
#   PREFIX/lib/quorvanta/{quorvanta, quorvanta-openpgp, shaders/, assets/}
#                                                         the program, its OpenPGP helper, what it reads
#   PREFIX/bin/quorvanta                                  launcher for a terminal
#   PREFIX/share/applications, metainfo, icons/hicolor    desktop integration
#   PREFIX/share/man/man1/quorvanta.1.gz                  manual page
#   PREFIX/share/doc/quorvanta/{copyright, changelog.gz}
#   PREFIX/share/lintian/overrides/quorvanta             what lintian cannot see (the file says why)
#
# The program reads shaders/ and assets/ relative to its working directory,
# so it and its data stay together in one folder and both ways of starting it
# (the desktop entry's Path=, the launcher's cd) make that folder current.

set(QV_APP_ID org.quorvanta.Quorvanta)
# Folders the install rules make on the way, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QV_PROGRAM_SUBDIR lib/quorvanta)

# The OpenPGP helper beside the program, which starts it from its own folder.
install(TARGETS quorvanta quorvanta-openpgp RUNTIME DESTINATION ${QV_PROGRAM_SUBDIR})
# The compilers' version strings in .comment are of no use to anyone running
# the programs (Debian's own packages drop them too); cpack's strip keeps them.
foreach(qv_installed quorvanta quorvanta-openpgp)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_SUBDIR}/$<TARGET_FILE_NAME:${qv_installed}>\"
                    RESULT_VARIABLE qv_objcopy_status)
    if(NOT qv_objcopy_status EQUAL 0)
      message(FATAL_ERROR \"objcopy could not remove .comment from ${qv_installed}\")
    endif()")
endforeach()
install(DIRECTORY shaders assets DESTINATION ${QV_PROGRAM_SUBDIR})
install(PROGRAMS packaging/quorvanta-launcher.sh DESTINATION bin RENAME quorvanta)

set(QV_DESKTOP_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/${QV_APP_ID}.desktop)
install(CODE "
  set(QV_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/${QV_APP_ID}.desktop.in\")
  set(QV_DESKTOP_OUTPUT \"${QV_DESKTOP_OUTPUT}\")
  set(QV_PROGRAM_SUBDIR \"${QV_PROGRAM_SUBDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/QuorvantaDesktopEntry.cmake\")")
install(FILES ${QV_DESKTOP_OUTPUT} DESTINATION share/applications)
install(FILES packaging/${QV_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES packaging/${QV_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)

# The bitmap icon is rendered from the SVG, so the two never drift apart.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the program's icon: "
                      "run scripts/install-deps.sh")
endif()
set(QV_ICON_PNG ${CMAKE_CURRENT_BINARY_DIR}/packaging/${QV_APP_ID}.png)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${QV_ICON_PNG}
  COMMAND ${RSVG_CONVERT} --width 128 --height 128 --output ${QV_ICON_PNG}
          ${PROJECT_SOURCE_DIR}/packaging/${QV_APP_ID}.svg
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${QV_APP_ID}.svg
  COMMENT "Rendering the 128x128 icon"
  VERBATIM)
add_custom_target(quorvanta_icon ALL DEPENDS ${QV_ICON_PNG})
install(FILES ${QV_ICON_PNG} DESTINATION share/icons/hicolor/128x128/apps)
install(FILES LICENSE DESTINATION share/doc/quorvanta RENAME copyright)
install(FILES packaging/quorvanta.lintian-overrides DESTINATION share/lintian/overrides RENAME quorvanta)

# The package's paths, named by the manual page and the maintainer script.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(QV_PROGRAM_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${QV_PROGRAM_SUBDIR})

# The manual page and the changelog, compressed as Debian wants them: gzip
# -n keeps the name and time out, so the bytes depend on the text alone.
configure_file(packaging/quorvanta.1.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/quorvanta.1 @ONLY)
configure_file(packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog COPYONLY)
set(QV_MANUAL_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/quorvanta.1.gz)
set(QV_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
foreach(gz ${QV_MANUAL_GZ} ${QV_CHANGELOG_GZ})
  string(REGEX REPLACE "[.]gz$" "" text ${gz})
  add_custom_command(
    OUTPUT ${gz}
    COMMAND gzip -9 -n -f -k ${text}
    DEPENDS ${text}
    VERBATIM)
endforeach()
add_custom_target(quorvanta_docs ALL DEPENDS ${QV_MANUAL_GZ} ${QV_CHANGELOG_GZ})
install(FILES ${QV_MANUAL_GZ} DESTINATION share/man/man1)
install(FILES ${QV_CHANGELOG_GZ} DESTINATION share/doc/quorvanta)

# Purging removes what the program wrote beside itself.
configure_file(packaging/postrm.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/packaging/postrm)
# Maintainer scripts 0755 and control files 0644, whatever the sources' modes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Two builds of one commit give the same package: every time in it is the
# commit's (cmake/QuorvantaPackageTime.cmake, run by cpack), folders made on
# the way get fixed modes whatever the umask (set before the install rules),
# and the compilers keep the source and build folders out of the program
# (CMakeLists.txt).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QuorvantaPackageTime.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QV_PUBLISHER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check that a file is intact and authentic")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvanta checks one file at a time, dropped onto its window or picked\nwith Browse: against a typed MD5, SHA-1, SHA-256 or SHA-512 digest, or\nagainst a detached signature and a PEM public key.")
set(CPACK_PACKAGE_CONTACT "${QV_PUBLISHER} <developers@quorvanta.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links come from dpkg-shlibdeps. Three
# needs no linked library names: SDL opens libGL itself at run time (and
# Debian's SDL does not depend on it), Browse runs a dialog program, and names
# in other scripts are drawn from fonts fontconfig finds: DejaVu for Greek,
# Cyrillic, Arabic and Hebrew, WenQuanYi Micro Hei for Chinese, Japanese and
# Korean.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, zenity | kdialog, fonts-dejavu-core, fonts-wqy-microhei")
# Read by cmake/QuorvantaPackageTime.cmake.
set(CPACK_QV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
