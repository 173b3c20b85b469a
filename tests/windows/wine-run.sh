#!/usr/bin/env bash
# Runs a Windows program under wine in the given prefix, made on first use.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompt in a new prefix
unset DISPLAY  # the unit tests open no window
exec wine "$@"
