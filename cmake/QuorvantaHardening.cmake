# The program judges untrusted files, so everything built here (the window,
# qv-verify, the tests that run them) is compiled and linked the way Debian
# builds its own packages with DEB_BUILD_MAINT_OPTIONS=hardening=+all, plus
# stack-clash and control-flow protection. This is the one place that lists
# those flags, for Linux and for the mingw-w64 cross build alike.
#
# The sanitizer and fuzzing builds are left as they were: they look for the
# very faults these flags guard against, and report them with more to go on
# than a stack protector's or a fortified function's abort.
if(QUORVANTA_SANITIZE OR QUORVANTA_FUZZ)
  return()
endif()

# glibc and mingw-w64 check the fortified functions' sizes only in optimised
# code, and glibc warns on every unit of an unoptimised build.
set(QV_FORTIFY $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)

if(WIN32)
  # mingw-w64 takes both from libssp, which the static link puts into the
  # program, so it still imports system DLLs only. Address-space layout
  # randomisation with high entropy and DEP (--dynamicbase,
  # --high-entropy-va, --nxcompat) are the linker's defaults for x86-64
  # Windows; tests/windows/test_imports.sh checks that they stay.
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(${QV_FORTIFY})
  add_link_options(-fstack-protector-strong)
  return()
endif()

add_compile_options(
  -fstack-protector-strong
  -fstack-clash-protection
  -fcf-protection
  -Wformat -Werror=format-security)
add_compile_definitions(${QV_FORTIFY})
# Read-only relocations after start-up, and every symbol bound before main
# runs, so that none of them is written later.
add_link_options(LINKER:-z,relro LINKER:-z,now)
# Position-independent executables, so the program's own code moves with
# address-space layout randomisation too.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
