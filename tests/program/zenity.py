"""The real zenity's open-file dialog driven with xdotool, as a person would:
the path typed into its location field, then the closing key.

Run as a program, for tests written in another language (DISPLAY names the
server):

    python3 zenity.py [--type PATH] [--close KEY]

exits 0 once the dialog has closed and 1 when it could not be driven.
"""

import argparse
import os
import sys
import time

from Xlib import display

from xsession import CPU_BUDGET_SECONDS, Display, Measure, NoProgress, cpu_seconds, wait_for


class DialogError(RuntimeError):
    pass


def _zenity_cpu_seconds():
    """CPU time of every zenity process there is: the dialog's work."""
    total = 0.0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if comm.read().strip() == "zenity":
                    total += cpu_seconds(int(pid))
        except OSError:
            pass
    return total


# The dialog's progress: what it does, not the time it takes.
_DIALOG_WORK = Measure("CPU seconds of zenity", _zenity_cpu_seconds, CPU_BUDGET_SECONDS)


def _xdotool(x, *args):
    try:
        done = x.xdotool(*args, measures=[_DIALOG_WORK])
    except NoProgress as e:
        raise DialogError(f"xdotool {' '.join(args)} did not finish: {e}") from None
    if done.returncode != 0:
        raise DialogError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def _visible_dialogs(x):
    return set(x.visible_windows(class_="zenity"))


def _wait_until(what, done):
    """Polls done() until it holds, for as long as the dialog works: on a
    busy machine it is slow, and the waits are for what it does."""
    try:
        return wait_for(done, what, [_DIALOG_WORK])
    except NoProgress as e:
        raise DialogError(str(e)) from None


# Bits that may differ between two looks at a settled dialog: the text
# caret, a line a pixel or two wide, blinks on and off while it waits.
CARET_BITS = 2000


def _settled(x, wid=None, quiet=1.0):
    """A test that holds once the window (the whole screen without wid) has
    drawn something and then stayed the same, but for the caret, for `quiet`
    seconds: what a dialog with nothing left to do looks like, however slow
    the machine."""
    last = [None, 0.0]

    def settled():
        try:
            data = x.capture(wid).data
        except Exception:  # not mapped yet, or already gone
            return False
        if last[0] is None or len(data) != len(last[0]) or \
                bin(int.from_bytes(data, "little") ^ int.from_bytes(last[0], "little")).count("1") > CARET_BITS:
            last[0], last[1] = data, time.monotonic()
            return False
        return time.monotonic() - last[1] >= quiet and len({data[i:i + 4] for i in range(0, len(data), 4 * 97)}) > 1
    return settled


def _wait_until_drawn(x, dialog):
    """A GTK dialog takes keys only once it has settled."""
    _wait_until("the dialog settling", _settled(x, dialog))


def _map_keys_for(x, text):
    """Gives every character of text that the keyboard map lacks a key of its
    own before it is typed. Otherwise xdotool maps a spare key for the
    character and maps it back at once: a dialog that reads the key late, as
    on a busy machine, reads it with the map changed back and loses it."""
    d = display.Display(x.name)
    try:
        first = d.display.info.min_keycode
        mapping = d.get_keyboard_mapping(first, d.display.info.max_keycode - first + 1)
        present = {sym for syms in mapping for sym in syms}
        # Latin-1 letters are their own keysyms; the rest of Unicode is offset.
        wanted = {ord(c) if ord(c) < 0x100 else 0x01000000 | ord(c) for c in text if not c.isascii()}
        missing = sorted(wanted - present)
        spare = [first + i for i, syms in enumerate(mapping) if not any(syms)]
        if len(spare) < len(missing):
            raise DialogError("the keyboard map has too few spare keys")
        for keycode, sym in zip(spare, missing):
            d.change_keyboard_mapping(keycode, [[sym] * len(mapping[keycode - first])])
        d.sync()
    finally:
        d.close()


def drive_zenity(x, path=None, closing_key="Return"):
    """Waits for the dialog on display x, types path into its location field
    when given, then presses closing_key until the dialog has gone. Raises
    DialogError when it cannot. Every step waits for the dialog to show what
    it did, for as long as zenity works (see xsession.wait_for)."""
    if path is not None:
        _map_keys_for(x, path)
    try:
        dialog = _xdotool(x, "search", "--sync", "--onlyvisible", "--class", "zenity").split()[0]
    except DialogError as e:
        raise DialogError(f"no zenity window appeared: {e}") from None
    _wait_until_drawn(x, dialog)
    _xdotool(x, "windowfocus", "--sync", dialog)
    if path is not None:
        # Typing "/" into the file list opens the location field but loses
        # the next character; ctrl+L opens it first.
        _xdotool(x, "key", "--delay", "120", "ctrl+l")
        _wait_until_drawn(x, dialog)
        _xdotool(x, "type", "--delay", "120", path)
        _wait_until_drawn(x, dialog)
    # The location field's completion pop-up can take a Return for itself,
    # with no change in the windows a search finds, so the key goes again
    # once the screen has settled with the dialog still there.
    while dialog in _visible_dialogs(x):
        _xdotool(x, "key", closing_key)
        settled = _settled(x)
        _wait_until(f"an answer to {closing_key}", lambda: dialog not in _visible_dialogs(x) or settled())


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
