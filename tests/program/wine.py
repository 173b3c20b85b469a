"""A Windows program under wine, on a private X server and in a wine prefix of
its own, with the few actions its tests need that differ from a Linux
program's: wine sees only mapped windows, a pointer that has moved once more,
and letters outside ASCII sent one key at a time."""

import os
import subprocess
import time

from xsession import XSession, cpu_of, wait_for

# X key names of the letters outside ASCII that tests type into wine.
KEYSYMS = {"ä": "adiaeresis", "ö": "odiaeresis", "ü": "udiaeresis", "ß": "ssharp"}


def wine_environment(prefix):
    """What every wine run of the tests sets: the prefix, no debug output, no
    Mono or Gecko prompt in a new prefix, and UTF-8 for file names."""
    return {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "LC_ALL": "C.UTF-8"}


def windows_path(path):
    """A Linux path as wine's Z: drive names it."""
    return "Z:" + path.replace("/", "\\")


class WineSession(XSession):
    """A private X server and a fresh wine prefix under root, both ended at
    close."""

    def __init__(self, root):
        super().__init__()
        try:
            self.env.update(wine_environment(os.path.join(root, "prefix")))
            subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True, timeout=180,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)
        except BaseException:
            super().close()
            raise

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        super().close()

    def start(self, folder, program="quorvanta.exe"):
        """The program in folder, started from there as Explorer starts it."""
        return subprocess.Popen(["wine", os.path.join(folder, program)], cwd=folder, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_for_window(self, name, pid):
        """Only a mapped window: wine creates hidden ones of the same name.
        For as long as the program pid (the wine process started for it)
        works (see xsession.wait_for)."""
        def found():
            ids = self.visible_windows(name=name)
            return ids[0] if ids else None
        return wait_for(found, f"a window named {name!r}", [cpu_of(pid)])

    def _nudge_pointer(self):
        # Wine notices a pointer that arrives by an absolute jump only after it
        # moves once more.
        self.xdotool("mousemove_relative", "1", "0", "mousemove_relative", "--", "-1", "0")

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", str(window), str(x), str(y))
        self._nudge_pointer()
        time.sleep(0.2)
        self.xdotool("click", "1")
        time.sleep(0.3)

    def park_pointer(self, window, x=1100, y=750):
        """Away from every button, so that no hover colour is captured."""
        self.xdotool("mousemove", "--window", str(window), str(x), str(y))
        self._nudge_pointer()
        time.sleep(0.5)

    def type_text(self, text):
        """Types text; a letter outside ASCII is sent as its own key event,
        with pauses: xdotool maps it onto a spare key just before pressing it,
        and wine must see that change first or drops the letter."""
        run = ""
        for c in text + "\0":
            if c != "\0" and ord(c) < 128:
                run += c
                continue
            if run:
                self.xdotool("type", "--delay", "30", run)
                run = ""
            if c != "\0":
                time.sleep(0.3)
                self.xdotool("key", "--delay", "300", KEYSYMS[c])
                time.sleep(0.3)

    def count_colour(self, window, colour, tolerance):
        """Pixels of the window within tolerance of colour, read through the
        X connection."""
        capture = self.capture(window)
        return capture.count_near((0, 0, capture.width, capture.height), colour, tolerance)
