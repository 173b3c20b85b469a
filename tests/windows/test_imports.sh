#!/usr/bin/env bash
# quorvanta.exe must run from its folder alone: it may import only DLLs that
# every Windows has, never one of the toolchain's (libstdc++, libgcc,
# libwinpthread) nor SDL2's or OpenSSL's.
set -euo pipefail
exe="$1"
allowed="ADVAPI32.dll COMDLG32.dll CRYPT32.dll GDI32.dll IMM32.dll KERNEL32.dll msvcrt.dll OLE32.dll
OLEAUT32.dll OPENGL32.dll SETUPAPI.dll SHELL32.dll USER32.dll VERSION.dll WINMM.dll WS2_32.dll"
headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")"
if [ -z "$imports" ]; then
  echo "no import table found in $exe"
  exit 1
fi
status=0
while read -r dll; do
  if ! tr ' ' '\n' <<<"$allowed" | grep -qixF -- "$dll"; then
    echo "not a DLL of Windows itself: $dll"
    status=1
  fi
done <<<"$imports"
# What the design names must be there: the dialog and the module path.
for needed in comdlg32.dll kernel32.dll; do
  grep -qix -- "$needed" <<<"$imports" || { echo "missing import: $needed"; status=1; }
done
# OpenSSL's application link table is exported.
grep -q '^[[:space:]]*\[ *[0-9]*\] OPENSSL_Applink$' <<<"$headers" || { echo "OPENSSL_Applink is not exported"; status=1; }
echo "imports: $(tr '\n' ' ' <<<"$imports")"
exit $status
