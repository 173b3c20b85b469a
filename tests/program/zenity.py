"""The real zenity's open-file dialog driven with xdotool, as a person would:
the path typed into its location field, then the closing key.

Run as a program, for tests written in another language (DISPLAY names the
server):

    python3 zenity.py [--type PATH] [--close KEY]

exits 0 once the dialog has closed and 1 when it could not be driven.
"""

import argparse
import os
import subprocess
import sys
import time

from xsession import Display


class DialogError(RuntimeError):
    pass


def _xdotool(x, *args, timeout=20):
    try:
        done = x.xdotool(*args, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise DialogError(f"xdotool {' '.join(args)} did not finish") from None
    if done.returncode != 0:
        raise DialogError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def drive_zenity(x, path=None, closing_key="Return"):
    """Waits for the dialog on display x, types path into its location field
    when given, then presses closing_key until the dialog has gone. Raises
    DialogError when it cannot."""
    try:
        dialog = _xdotool(x, "search", "--sync", "--onlyvisible", "--class", "zenity", timeout=30).split()[0]
    except DialogError:
        raise DialogError("no zenity window appeared") from None
    # A freshly mapped GTK dialog drops keys until it has settled.
    time.sleep(1.5)
    _xdotool(x, "windowfocus", "--sync", dialog, timeout=10)
    if path is not None:
        # Typing "/" into the file list opens the location field but loses
        # the next character; ctrl+L opens it first.
        _xdotool(x, "key", "--delay", "120", "ctrl+l")
        _xdotool(x, "type", "--delay", "120", path, timeout=60)
    # The location field's completion pop-up can swallow a Return, so the
    # key goes again, a few times at most.
    for _ in range(3):
        time.sleep(0.5)
        _xdotool(x, "key", "--delay", "120", closing_key, timeout=10)
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            if not x.visible_windows(class_="zenity"):
                return
            time.sleep(0.2)
    raise DialogError("the dialog did not close")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--type", dest="path")
    parser.add_argument("--close", default="Return")
    args = parser.parse_args()
    try:
        drive_zenity(Display(os.environ["DISPLAY"]), args.path, args.close)
    except DialogError as e:
        sys.exit(f"zenity.py: {e}")


if __name__ == "__main__":
    main()
