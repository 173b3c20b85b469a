#!/usr/bin/env bash
# The Windows executables as built (with their symbols), each checked for:
# - imports: it must run from its folder alone, so it may import only DLLs
#   that every Windows has, never one of the toolchain's (libstdc++, libgcc,
#   libwinpthread, libssp) nor SDL2's or OpenSSL's;
# - protections: address-space layout randomisation with high entropy and
#   DEP (the PE header's DllCharacteristics) and the stack protector
#   (cmake/QuorvantaHardening.cmake). The build's _FORTIFY_SOURCE leaves
#   nothing to look for here: mingw-w64 fortifies a few string and stdio
#   functions only, and no check of theirs is left in any of the programs.
# The first one is the window program, which has imports and an export of
# its own. Before them, a small program linked without one protection or
# another shows that each missing protection is found.
# Usage: test_imports.sh CC FIXTURE.c PROGRAM.exe [OTHER.exe...]
set -euo pipefail
cc="$1"
fixture="$2"
shift 2
allowed="ADVAPI32.dll COMDLG32.dll CRYPT32.dll GDI32.dll IMM32.dll KERNEL32.dll msvcrt.dll OLE32.dll
OLEAUT32.dll OPENGL32.dll SETUPAPI.dll SHELL32.dll USER32.dll VERSION.dll WINMM.dll WS2_32.dll"
characteristics="DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT"

# The protections exe lacks, by name, one a line.
missing_protections() {
  local exe="$1" set
  # objdump names each set DllCharacteristics bit on a line of its own
  # below the value.
  set="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')"
  for c in $characteristics; do
    grep -qw "$c" <<<"$set" || echo "$c"
  done
  # The static link brings libssp, whose own __stack_chk_fail_local calls
  # the failure handler whether or not any function of ours is protected.
  x86_64-w64-mingw32-objdump -d "$exe" |
    awk '/^[0-9a-f]+ <.*>:$/ { in_fn = $2 }
         /call .*<__stack_chk_fail>$/ && in_fn != "<__stack_chk_fail_local>:" { calls++ }
         END { exit calls == 0 }' || echo stack-protector
}

status=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Linker and compiler flags that take a protection away, and what must then
# be found missing (without ASLR there is no high-entropy ASLR either).
cases=(
  "|"
  "-Wl,--disable-dynamicbase|DYNAMIC_BASE HIGH_ENTROPY_VA"
  "-Wl,--disable-high-entropy-va|HIGH_ENTROPY_VA"
  "-Wl,--disable-nxcompat|NX_COMPAT"
  "-fno-stack-protector|stack-protector"
)
for case in "${cases[@]}"; do
  flags="${case%%|*}"
  expected="${case#*|}"
  # The fixture's copy is fortified as the build's flags would make it; it
  # needs libssp, named last, which nothing else links without the stack
  # protector.
  # shellcheck disable=SC2086
  "$cc" -O2 -static -fstack-protector-strong -D_FORTIFY_SOURCE=2 $flags -o "$work/fixture.exe" "$fixture" -lssp
  found="$(missing_protections "$work/fixture.exe" | tr '\n' ' ' | sed 's/ $//')"
  if [ "$found" != "$expected" ]; then
    echo "fixture built with '${flags}': missing '${found}', expected '${expected}'"
    status=1
  fi
done

program="$1"
for exe in "$@"; do
  name="$(basename "$exe")"
  headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
  imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")"
  if [ -z "$imports" ]; then
    echo "$name: no import table found"
    status=1
    continue
  fi
  while read -r dll; do
    if ! tr ' ' '\n' <<<"$allowed" | grep -qixF -- "$dll"; then
      echo "$name: not a DLL of Windows itself: $dll"
      status=1
    fi
  done <<<"$imports"
  while read -r missing; do
    [ -n "$missing" ] || continue
    echo "$name: missing protection: $missing"
    status=1
  done <<<"$(missing_protections "$exe")"
  echo "$name imports: $(tr '\n' ' ' <<<"$imports")"
  [ "$exe" = "$program" ] || continue
  # What the window program is built on: the open-file dialog and the module path.
  for needed in comdlg32.dll kernel32.dll; do
    grep -qix -- "$needed" <<<"$imports" || { echo "$name: missing import: $needed"; status=1; }
  done
  # OpenSSL's application link table is exported.
  grep -q '^[[:space:]]*\[ *[0-9]*\] OPENSSL_Applink$' <<<"$headers" || { echo "$name: OPENSSL_Applink is not exported"; status=1; }
done
exit $status
