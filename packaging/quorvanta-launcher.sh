#!/bin/sh
# Starts Quorvanta from the folder that holds it, shaders/ and assets/: the
# program reads them relative to its working directory. The folder is found
# beside this script's real location, so the installed tree can be moved.
set -e
here=$(dirname "$(readlink -f "$0")")
cd "$here/../lib/quorvanta"
exec ./quorvanta "$@"
