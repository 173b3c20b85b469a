# Libraries of the Windows build, in place of the Linux build's find_package
# calls: the same target names, taken from the folder of cross-built libraries
# that scripts/build-windows-deps.sh prints (QUORVANTA_WINDOWS_PREFIX), and
# from Debian's header-only glm and tinyobjloader packages.
if(NOT QUORVANTA_WINDOWS_PREFIX)
  message(FATAL_ERROR "QUORVANTA_WINDOWS_PREFIX must name the cross-built libraries (scripts/build-windows-deps.sh)")
endif()
set(QV_WIN ${QUORVANTA_WINDOWS_PREFIX})

# Static SDL2 and its main library, with the system libraries of its
# Libs.private.
find_package(SDL2 CONFIG REQUIRED PATHS ${QV_WIN}/sdl2 NO_DEFAULT_PATH)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  target_link_libraries(SDL2::SDL2 INTERFACE SDL2::SDL2-static)
endif()

# Static libcrypto; it needs Winsock and the certificate store.
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${QV_WIN}/openssl/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${QV_WIN}/openssl/include
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")
# OpenSSL's application link table, compiled from its own source tree.
set(QV_OPENSSL_APPLINK ${QV_WIN}/openssl-src/ms/applink.c)

# Static librnp (OpenPGP) under the name the Linux build's pkg-config gives
# it; <rnp/rnp.h> as on Linux. Each library below names what it needs, so
# the linker sees them in an order that resolves: librnp, then json-c,
# bzip2, zlib and libcrypto. json-c seeds its hash tables from the
# CryptoAPI (advapi32).
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${QV_WIN}/zlib/lib/libz.a)
add_library(BZip2::BZip2 STATIC IMPORTED)
set_target_properties(BZip2::BZip2 PROPERTIES IMPORTED_LOCATION ${QV_WIN}/bzip2/lib/libbz2.a)
add_library(json-c::json-c STATIC IMPORTED)
set_target_properties(json-c::json-c PROPERTIES
  IMPORTED_LOCATION ${QV_WIN}/json-c/lib/libjson-c.a
  INTERFACE_LINK_LIBRARIES advapi32)
add_library(PkgConfig::RNP STATIC IMPORTED)
set_target_properties(PkgConfig::RNP PROPERTIES
  IMPORTED_LOCATION ${QV_WIN}/rnp/lib/librnp.a
  IMPORTED_LINK_INTERFACE_LANGUAGES CXX
  INTERFACE_INCLUDE_DIRECTORIES ${QV_WIN}/rnp/include
  INTERFACE_COMPILE_DEFINITIONS RNP_STATIC
  INTERFACE_LINK_LIBRARIES "json-c::json-c;BZip2::BZip2;ZLIB::ZLIB;OpenSSL::Crypto")

# Static libsodium (minisign's BLAKE2b-512) under the Linux build's
# pkg-config name; its headers declare its functions for a DLL unless
# SODIUM_STATIC says it is linked in.
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${QV_WIN}/libsodium/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${QV_WIN}/libsodium/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

add_library(PkgConfig::IMGUI STATIC IMPORTED)
set_target_properties(PkgConfig::IMGUI PROPERTIES
  IMPORTED_LOCATION ${QV_WIN}/imgui/lib/libimgui.a
  INTERFACE_INCLUDE_DIRECTORIES ${QV_WIN}/imgui/include/imgui
  INTERFACE_LINK_LIBRARIES "SDL2::SDL2-static;opengl32")
set(IMGUI_INCLUDE_DIR ${QV_WIN}/imgui/include/imgui)

# glm and tinyobjloader are headers in the build machine's /usr/include, whose
# C library headers must stay out of a Windows build: the build tree links to
# just these two.
set(QV_DEBIAN_HEADERS ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${QV_DEBIAN_HEADERS})
foreach(header glm tiny_obj_loader.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: install libglm-dev and libtinyobjloader-dev")
  endif()
  file(CREATE_LINK /usr/include/${header} ${QV_DEBIAN_HEADERS}/${header} SYMBOLIC)
endforeach()
set(GLM_INCLUDE_DIR ${QV_DEBIAN_HEADERS})
add_library(tinyobjloader::tinyobjloader INTERFACE IMPORTED)
target_include_directories(tinyobjloader::tinyobjloader INTERFACE ${QV_DEBIAN_HEADERS})

# One file to unpack anywhere: no DLL of the toolchain's beside it.
add_link_options(-static)

# mingw-w64 offers localtime_r (over localtime_s) only on request.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)

# The program's icon, rendered from the Linux icon's SVG at the sizes Explorer,
# the taskbar and the Start menu ask for; 256 pixels is stored as PNG.
find_program(RSVG_CONVERT rsvg-convert)
find_program(ICOTOOL icotool)
if(NOT RSVG_CONVERT OR NOT ICOTOOL)
  message(FATAL_ERROR "rsvg-convert (librsvg2-bin) and icotool (icoutils) make the program's icon: "
                      "run scripts/install-windows-deps.sh")
endif()
set(QV_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/org.quorvanta.Quorvanta.svg)
set(QV_WINDOWS_ICON ${CMAKE_BINARY_DIR}/resources/quorvanta.ico)
set(QV_ICON_PNGS)
set(QV_ICOTOOL_ARGS)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/resources/icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${QV_ICON_SVG}
    DEPENDS ${QV_ICON_SVG}
    VERBATIM)
  list(APPEND QV_ICON_PNGS ${png})
  if(size EQUAL 256)
    list(APPEND QV_ICOTOOL_ARGS --raw=${png})
  else()
    list(APPEND QV_ICOTOOL_ARGS ${png})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${QV_WINDOWS_ICON}
  COMMAND ${ICOTOOL} --create --output=${QV_WINDOWS_ICON} ${QV_ICOTOOL_ARGS}
  DEPENDS ${QV_ICON_PNGS}
  COMMENT "Making the program's icon"
  VERBATIM)

add_custom_target(quorvanta_windows_icon DEPENDS ${QV_WINDOWS_ICON})

# Icon and version block; the resource compiler does not see that the icon
# is made, so src/app makes the program depend on it by hand.
set(QV_WINDOWS_IDENTITY ${CMAKE_BINARY_DIR}/resources/quorvanta_identity.rc)
configure_file(${PROJECT_SOURCE_DIR}/src/app/quorvanta_identity.rc.in ${QV_WINDOWS_IDENTITY} @ONLY)

# The installer's source, with the names of the program and its publisher
# (packaging/make-msi.sh runs wixl on it).
configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvanta.wxs.in ${CMAKE_BINARY_DIR}/quorvanta.wxs @ONLY)
