#!/bin/sh
# A stand-in for a desktop file dialog, installed as a copy named after the
# dialog program (zenity, kdialog) in a folder put on PATH. It records its
# arguments, one a line, in NAME.args beside itself, then runs the shell text
# in NAME.answer beside itself: what the test wants the dialog to do, such as
# printing a path and exiting 0, or exiting 1 as a cancel does.
# Only shell built-ins: the folder may be the whole PATH.
for a in "$@"; do printf '%s\n' "$a"; done >"$0.args"
. "$0.answer"
