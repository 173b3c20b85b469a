#!/usr/bin/env python3
"""The packed Windows program under wine, on a private X server and in a wine
prefix of its own: the window and its title, Browse through the Windows
open-file dialog to a file whose name holds non-ASCII letters, its SHA-256
verified (the green result line), Exit with status 0 and imgui.ini beside the
.exe, and a missing icon model ending the program with status 255."""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "program"))
from layout import BROWSE, EXIT_HASH, HASH_FIELD, VERIFY_HASH  # noqa: E402
from xsession import XSession  # noqa: E402

TITLE = "Quorvanta 0.9.0-beta"
RESULT_GREEN = (51, 217, 51)  # Success's colour in the result line
# The Browse button's own green (51, 204, 51) must not pass for it.
TOLERANCE = 5
# Outside the ASCII range, in both the folder and the name typed: under the
# ANSI code page 1252 the UTF-8 name would reach another file.
# Small letters only: a capital umlaut typed through xdotool reaches wine as
# a small one, and wine's case-blind lookup would hide that.
DATA_NAME = "Grüße aus Köln.txt"
DATA = b"Quorvanta under wine\n"

# X key names of the letters in the data file's folder and name.
KEYSYMS = {"ü": "udiaeresis", "ö": "odiaeresis", "ß": "ssharp"}

ARGS = None


class Wine(XSession):
    """A private X server and a fresh wine prefix, both ended at close."""

    def __init__(self, root):
        super().__init__()
        self.env.update(WINEPREFIX=os.path.join(root, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True, timeout=180,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)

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

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        super().close()

    def start(self, folder):
        return subprocess.Popen(["wine", os.path.join(folder, "quorvanta.exe")], cwd=folder, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_for_window(self, name, timeout=60):
        """Only a mapped window: wine creates hidden ones of the same name."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = self.xdotool("search", "--onlyvisible", "--name", name).stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.2)
        raise AssertionError(f"no window named {name!r} appeared")

    def click(self, window, x, y):
        # Wine notices a pointer that arrives by an absolute jump only after it
        # moves once more.
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("mousemove_relative", "1", "0", "mousemove_relative", "--", "-1", "0")
        time.sleep(0.2)
        self.xdotool("click", "1")
        time.sleep(0.3)

    def park_pointer(self, window):
        """Away from every button, so that no hover colour is captured."""
        self.xdotool("mousemove", "--window", window, "1100", "750")
        self.xdotool("mousemove_relative", "1", "0", "mousemove_relative", "--", "-1", "0")
        time.sleep(0.5)

    def green_pixels(self, window, shot):
        subprocess.run(["import", "-window", window, "-depth", "8", shot], env=self.env, check=True, timeout=30)
        rgb = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], check=True, capture_output=True,
                             timeout=30).stdout
        r0, g0, b0 = RESULT_GREEN
        count = 0
        for i in range(0, len(rgb) - 2, 3):
            if (abs(rgb[i] - r0) <= TOLERANCE and abs(rgb[i + 1] - g0) <= TOLERANCE
                    and abs(rgb[i + 2] - b0) <= TOLERANCE):
                count += 1
        return count


def wait_exit(process, timeout=60):
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        raise AssertionError(f"the program did not end; stderr: {err!r}")
    return process.returncode, out, err


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorvanta-wine-")
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(os.path.join(self.root, "unpacked"))
        (folder,) = os.listdir(os.path.join(self.root, "unpacked"))
        self.folder = os.path.join(self.root, "unpacked", folder)
        self.wine = Wine(self.root)

    def tearDown(self):
        self.wine.close()
        if not os.environ.get("QV_KEEP_WINE_TEST"):
            shutil.rmtree(self.root, ignore_errors=True)

    def test_browse_verify_and_exit(self):
        data_dir = os.path.join(self.root, "Daten für Prüfung")
        os.mkdir(data_dir)
        data = os.path.join(data_dir, DATA_NAME)
        with open(data, "wb") as f:
            f.write(DATA)
        digest = hashlib.sha256(DATA).hexdigest()
        self.assertFalse(os.path.exists(os.path.join(self.folder, "imgui.ini")))

        program = self.wine.start(self.folder)
        try:
            window = self.wine.wait_for_window(f"^{TITLE}$")
            self.assertEqual(self.wine.xdotool("getwindowname", window).stdout.strip(), TITLE)
            time.sleep(2)  # the first frames

            self.wine.click(window, *BROWSE)
            dialog = self.wine.wait_for_window("^Open$", timeout=30)
            time.sleep(1)
            # The file name box has the focus when the dialog opens.
            self.wine.type_text(windows_path(data))
            self.wine.xdotool("key", "Return")
            deadline = time.monotonic() + 20
            while self.wine.xdotool("search", "--onlyvisible", "--name", "^Open$").stdout.split():
                if time.monotonic() > deadline:
                    shot = os.path.join(self.root, "dialog.png")
                    subprocess.run(["import", "-window", "root", shot], env=self.wine.env, timeout=30)
                    self.fail(f"the dialog did not close; the screen is in {shot}")
                time.sleep(0.2)
            del dialog
            time.sleep(1)
            self.wine.park_pointer(window)
            before = self.wine.green_pixels(window, os.path.join(self.root, "selected.png"))
            self.assertEqual(before, 0, "the result line is green before any verification")

            self.wine.click(window, *HASH_FIELD)
            self.wine.xdotool("type", "--delay", "20", digest)
            self.wine.click(window, *VERIFY_HASH)
            self.wine.park_pointer(window)
            shot = os.path.join(self.root, "verified.png")
            after = self.wine.green_pixels(window, shot)
            # One line of text: a few hundred pixels of the exact colour.
            self.assertGreater(after, 200, f"no green result line in {shot}")

            self.wine.click(window, *EXIT_HASH)
            status, _, err = wait_exit(program)
        finally:
            if program.poll() is None:
                program.kill()
        self.assertEqual(status, 0, err)
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "imgui.ini")))

    def test_missing_icon_model_ends_with_255(self):
        os.remove(os.path.join(self.folder, "assets", "icon_audio.obj"))
        status, _, _ = wait_exit(self.wine.start(self.folder))
        # SDL_main's -1 is the exit code 0xFFFFFFFF; wine hands its low byte on.
        self.assertEqual(status, 255)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])
