"""The real program used as a person uses it, on a private X server: files
dropped through XDND and chosen through the real zenity, digests and paths
typed with xdotool or pasted from the X clipboard, buttons clicked. Every outcome is read from the window's
pixels and from the program's exit status."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from entry import run_tests
from xdnd_drag import drag_paths, xdnd_version
from layout import (AMBER, BELOW_PANEL, BROWSE, BROWSE_BUTTON, BROWSE_GREEN, EXIT_HASH, EXIT_SIGNATURE,
                    FIELD_MESSAGES, GREEN, HASH_FIELD, HASH_FIELD_BEYOND_64, HASH_FIELD_TEXT,
                    HEADER_AND_ZONE_TOP, ICON_SQUARE, NAME_LINE, PUBLIC_KEY_FIELD, RED, RESULT_LINE,
                    SIGNATURE_FIELD, SIGNATURE_TAB, VERIFY_HASH, VERIFY_SIGNATURE, WARNING_ORANGE)
from xsession import Measure, NoProgress, XSession, bytes_read, cpu_of, program_copy, run_watched, wait_for
from zenity import DialogError, drive_zenity

EXE = None
SOURCE = None

# Characters go through SDL's text events, which the UI queues; keys and
# clicks are read once per frame, so those are held across frames instead.
TYPE_DELAY_MS = "40"


def close_standard_streams():
    """In the child, after its streams were set up and before the program
    starts."""
    for stream in (0, 1, 2):
        os.close(stream)


class EndToEnd(unittest.TestCase):
    def setUp(self):
        self.folder = program_copy(EXE)
        self.files = tempfile.mkdtemp(prefix="quorvanta-e2e-")
        self.proc = None
        self.frames = None
        self.clipboard = None
        self.server = None
        self.x = XSession()

    def tearDown(self):
        if self.frames is not None:
            self.frames.close()
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.clipboard is not None:
            self.clipboard.kill()
            self.clipboard.wait()
        if self.server is not None:
            subprocess.run(["umount", "-l", os.path.join(self.files, "mnt")], capture_output=True)
            self.server.terminate()
            self.server.wait()
        if self.proc is not None:
            self.stderr.close()
        self.x.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.files, ignore_errors=True)

    # ---- the program ---------------------------------------------------

    def start(self, streams_closed=False):
        """Starts the program and waits for its first whole frame. With
        streams_closed, its standard input, output and error are closed, as
        a shell's `<&- >&- 2>&-` leaves them."""
        self.stderr = open(os.path.join(self.files, "stderr"), "w+")
        self.proc = self.x.start_program(self.folder, SOURCE, self.files, self.stderr,
                                         preexec_fn=close_standard_streams if streams_closed else None)
        self.wid = self.x.wait_for_window("Quorvanta", self.proc.pid)
        self.frames = self.x.frames(self.wid)
        # The first frames build the font atlas; wait until the UI is there.
        self.before = self.wait_until(lambda c: c.count_near(BROWSE_BUTTON, BROWSE_GREEN) > 1000,
                                      "the Browse button to be drawn")
        self.assertFalse(os.path.exists(self.ini()))

    def ini(self):
        return os.path.join(self.folder, "imgui.ini")

    def assert_ends_cleanly(self):
        """Status 0, and the layout file written beside the executable."""
        try:
            wait_for(lambda: self.proc.poll() is not None, "the program to end", [cpu_of(self.proc.pid)])
        except NoProgress as e:
            self.fail(str(e))
        status = self.proc.returncode
        self.stderr.seek(0)
        self.assertEqual(status, 0, self.stderr.read())
        with open(self.ini()) as ini:
            self.assertIn("[Window][Quorvanta]", ini.read())

    # ---- looking and acting ----------------------------------------------

    def progress(self):
        """What brings a change in the window closer: the frames it draws
        (within their budget), and a check reading its file, which gives the
        frames a fresh budget. A window that stopped drawing makes none."""
        return [self.frames.measure(), Measure("bytes read", self.bytes_read)]

    def wait_until(self, seen, what):
        """The first capture for which seen(capture) holds, for as long as
        the program makes progress (see progress())."""
        last = [None]

        def shown():
            last[0] = self.x.capture(self.wid)
            return last[0] if seen(last[0]) else None
        try:
            return wait_for(shown, what, self.progress())
        except NoProgress as e:
            self.fail_with(last[0], f"waiting for {e}")

    def wait_frames(self, count, what):
        """Until the window has drawn count more frames: long enough for what
        the program would do, at whatever pace the machine allows."""
        target = self.frames.count() + count
        try:
            wait_for(lambda: self.frames.count() >= target, what, [self.frames.measure()])
        except NoProgress as e:
            self.fail(str(e))

    def fail_with(self, capture, message):
        kept = os.path.join(os.path.dirname(EXE), "end_to_end_failures")
        os.makedirs(kept, exist_ok=True)
        path = os.path.join(kept, f"{self.id().split('.')[-1]}.ppm")
        capture.write_ppm(path)
        self.fail(f"{message} (screenshot: {path})")

    def result_colour(self, capture):
        """Which result colour the result line shows, by pixel count."""
        counts = {name: capture.count_near(RESULT_LINE, rgb, 12)
                  for name, rgb in (("green", GREEN), ("red", RED), ("amber", AMBER))}
        shown = [name for name, n in counts.items() if n >= 30]
        return shown[0] if len(shown) == 1 else None

    def line_width(self, capture, colour):
        """Pixels from the first to the last one of colour on the result line.
        ImGui's default font advances 7 pixels a character, so this tells a
        sentence from another of a different length."""
        x0, y0, w, h = RESULT_LINE
        xs = [x for x in range(x0, x0 + w) for y in range(y0, y0 + h)
              if all(abs(a - b) <= 12 for a, b in zip(capture.pixel(x, y), colour))]
        return max(xs) - min(xs) + 1 if xs else 0

    def wait_for_result(self, colour, what):
        return self.wait_until(lambda c: self.result_colour(c) == colour,
                               f"{what}: a {colour} result line")

    def click(self, position):
        self.x.click(self.wid, *position)

    def type_into(self, field, text):
        self.click(field)
        self.type(text)

    def type(self, text):
        done = self.x.xdotool("type", "--delay", TYPE_DELAY_MS, text)
        self.assertEqual(done.returncode, 0, done.stderr)

    def press(self, keys):
        """A key chord held for a few frames."""
        self.x.xdotool("keydown", keys)
        time.sleep(0.15)
        self.x.xdotool("keyup", keys)
        time.sleep(0.1)

    def file_shown(self, capture):
        """File Information below the panel and the icon in its square, both
        absent from the window before anything was selected; and the
        window's top as at start, since pixels a closed dialog left behind
        stay there until the program draws again."""
        return (capture.count_changed(self.before, HEADER_AND_ZONE_TOP) == 0 and
                capture.count_changed(self.before, BELOW_PANEL) > 300 and
                capture.count_changed(self.before, ICON_SQUARE) > 500)

    def copy_to_clipboard(self, text):
        """Puts text on the X clipboard, as copying it in another program
        does, until the test ends."""
        try:
            self.clipboard = self.x.own_clipboard(text)
        except NoProgress as e:
            self.fail(str(e))

    def drop(self, path):
        drag_paths(self.x.name, self.wid, [path])

    def write(self, name, content):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    # ---- the tests --------------------------------------------------------

    def test_drop_file_then_folder_then_close_request(self):
        self.start()
        self.assertEqual(xdnd_version(self.x.name, self.wid), 5)
        picture = self.write("Fotos Ürlaub ä.png", b"\x89PNG\r\n\x1a\n" + bytes(2000))
        self.drop(picture)
        self.wait_until(self.file_shown, "File Information and the icon after a dropped file")

        folder = os.path.join(self.files, "Ordner mit Ä")
        os.mkdir(folder)
        self.drop(folder)
        # Neither the block nor the icon stays: below the result line and the
        # line under it (the folder and why) and in the icon's square
        # everything comes back as at start, and the line beside it is the
        # amber "Dropped item is not a file!".
        below_result = (8, 656, 960, 134)
        shot = self.wait_until(lambda c: (c.count_changed(self.before, below_result) == 0 and
                                          c.count_changed(self.before, ICON_SQUARE) == 0),
                               "File Information and the icon to go after a dropped folder")
        if self.result_colour(shot) != "amber":
            self.fail_with(shot, "the line beside a dropped folder is not amber")
        # "Dropped item is not a file!": 27 characters of 7 pixels, the last
        # one's ink narrower than its cell; "File selected: ..." is far wider.
        width = self.line_width(shot, AMBER)
        if not 26 * 7 < width <= 27 * 7:
            self.fail_with(shot, f"the amber line is {width} pixels wide, not \"Dropped item is not a file!\"")

        self.x.request_close(self.wid)
        self.assert_ends_cleanly()

    def test_browse_with_zenity_then_typed_digests_then_exit(self):
        # xdotool types upper-case letters outside ASCII in lower case, so the
        # name keeps to lower-case ones.
        content = b"holiday pictures\n" * 100
        chosen = self.write("grüße urlaub ä.png", content)
        self.start()

        self.click(BROWSE)
        self.drive_zenity(chosen)
        shot = self.wait_until(self.file_shown, "File Information and the icon after Browse")
        # "File selected: ..." in amber: no verification has run yet.
        if self.result_colour(shot) != "amber":
            self.fail_with(shot, "the File selected line is not amber %r" % {n: shot.count_near(RESULT_LINE, c, 12) for n, c in (("g", GREEN), ("r", RED), ("a", AMBER))})

        digest = hashlib.sha256(content).hexdigest()
        self.type_into(HASH_FIELD, digest.upper())
        self.click(VERIFY_HASH)
        self.wait_for_result("green", "the SHA-256 digest typed in upper case")

        wrong = digest[:-1] + ("0" if digest[-1] != "0" else "1")
        # A second click into the field would drop the selection: the new
        # digest replaces the selected old one as it is typed.
        self.click(HASH_FIELD)
        self.press("ctrl+a")
        self.type(wrong.upper())
        # 64 characters of 7 px end near x = 464; an appended digest would
        # run on to the field's right end.
        self.wait_until(lambda c: c.count(HASH_FIELD_BEYOND_64, lambda p: min(p) > 200) == 0 and
                        c.count(HASH_FIELD_TEXT, lambda p: min(p) > 200) > 200,
                        "the typed digest to replace the old one")
        self.click(VERIFY_HASH)
        self.wait_for_result("red", "a digest that differs in its last digit")

        self.click(EXIT_HASH)
        self.assert_ends_cleanly()

    def test_sha256sum_line_pasted_from_the_clipboard(self):
        """A line of a SHA256SUMS file, as people copy it, name and line
        break included, pasted with ctrl+v: its digest is compared."""
        data = self.write("release 1.0.tar", b"the release's bytes\n" * 300)
        line = run_watched(["sha256sum", os.path.basename(data)], cwd=self.files).stdout
        self.assertRegex(line, r"^[0-9a-f]{64}  release 1\.0\.tar\n$")
        self.start()
        self.drop(data)
        self.wait_until(self.file_shown, "File Information and the icon after a dropped file")

        self.copy_to_clipboard(line)
        self.click(HASH_FIELD)
        self.press("ctrl+v")
        # The whole line lands in the field: its text runs on past the 64
        # characters of a bare digest.
        self.wait_until(lambda c: c.count(HASH_FIELD_BEYOND_64, lambda p: min(p) > 200) > 100,
                        "the pasted line in the field")
        self.click(VERIFY_HASH)
        self.wait_for_result("green", "the pasted sha256sum line")

        self.click(EXIT_HASH)
        self.assert_ends_cleanly()

    def drive_zenity(self, path):
        """Chooses `path` in the open-file dialog by typing it into the
        location field, and waits for the dialog to close."""
        try:
            drive_zenity(self.x, path)
        except DialogError as e:
            self.fail(str(e))

    def test_signature_tab_valid_tampered_then_exit(self):
        data = self.write("report 2024.pdf", b"%PDF-1.4 quarterly figures\n" * 50)
        key = os.path.join(self.files, "key.pem")
        public = os.path.join(self.files, "public key.pem")
        signature = os.path.join(self.files, "report.sig")
        for args in (["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                      "-out", key],
                     ["pkey", "-in", key, "-pubout", "-out", public],
                     ["dgst", "-sha256", "-sign", key, "-out", signature, data]):
            made = run_watched(["openssl", *args])
            self.assertEqual(made.returncode, 0, made.stderr)
        # Started with its standard streams closed: they are opened on the
        # null device before anything else, so that no file the program
        # opens (the X connection, the files it checks) takes their numbers.
        self.start(streams_closed=True)
        for stream in (0, 1, 2):
            self.assertEqual(os.readlink(f"/proc/{self.proc.pid}/fd/{stream}"), "/dev/null")
        self.drop(data)
        self.wait_until(self.file_shown, "File Information and the icon after a dropped file")

        self.click(SIGNATURE_TAB)
        self.type_into(PUBLIC_KEY_FIELD, public)
        self.type_into(SIGNATURE_FIELD, signature)
        self.click(VERIFY_SIGNATURE)
        self.wait_for_result("green", "a valid signature")

        with open(data, "ab") as f:
            f.write(b"one more line\n")
        self.click(VERIFY_SIGNATURE)
        self.wait_for_result("red", "the signed file with a line added")

        self.click(EXIT_SIGNATURE)
        self.assert_ends_cleanly()

    def progress_shown(self, capture):
        """The progress bar where the result line stands: the line's amber
        text is gone and a wide bar is drawn there instead."""
        return (self.result_colour(capture) is None and
                capture.count_changed(self.before, RESULT_LINE) > 2000)

    def bytes_read(self):
        """The bytes the program has read so far; 0 once it has ended."""
        return bytes_read(self.proc.pid)

    def slow_file(self, size):
        """A file on a FUSE mount of tests/support/stalling_fuse.py whose
        every read sleeps: a check over it lasts seconds on any machine.
        Skips the test where no FUSE file can be mounted."""
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            self.skipTest("no /dev/fuse")
        mount_point = os.path.join(self.files, "mnt")
        os.mkdir(mount_point)
        try:
            self.server = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(SOURCE, "tests", "support", "stalling_fuse.py"),
                 mount_point, str(size), "0.008", "slow"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError as e:
            self.skipTest(f"cannot start the FUSE server: {e}")
        path = os.path.join(mount_point, "slow.bin")
        try:
            wait_for(lambda: self.server.poll() is not None or (os.path.exists(path) and os.path.getsize(path) == size),
                     "the FUSE file", [cpu_of(self.server.pid, "CPU seconds of the FUSE server")])
        except NoProgress:
            pass
        if self.server.poll() is None and os.path.exists(path):
            return path
        self.skipTest("cannot mount a FUSE file here (python3-fuse missing?)")

    def test_long_check_shows_progress_ignores_clicks_stops_on_escape_and_close(self):
        # 768 reads of 128 KiB that sleep 8 ms each: about seven seconds.
        size = 96 << 20
        big = self.slow_file(size)
        self.start()
        self.drop(big)
        self.wait_until(self.file_shown, "File Information and the icon after a dropped file")
        self.type_into(HASH_FIELD, "0" * 32)

        self.click(VERIFY_HASH)
        first = self.wait_until(self.progress_shown, "the progress of the check")
        # Impatient clicks on Verify Hash while it runs; and the window is
        # redrawn meanwhile: the bar and its figures move.
        for _ in range(5):
            self.click(VERIFY_HASH)
        self.wait_until(lambda c: not self.progress_shown(c) or c.count_changed(first, RESULT_LINE) > 0,
                        "the progress frame to change")
        self.wait_for_result("red", "the digest of the whole file")
        # A check the clicks had started would show within a few frames.
        self.wait_frames(30, "frames after the verdict")
        shot = self.x.capture(self.wid)
        if self.result_colour(shot) != "red":
            self.fail_with(shot, "a click made during the check started another one")
        self.assertLess(self.bytes_read(), size * 1.5, "the file was read again")

        self.click(VERIFY_HASH)
        self.wait_until(self.progress_shown, "the progress of the second check")
        self.press("Escape")
        shot = self.wait_for_result("amber", "the check stopped with Escape")
        # "Verification cancelled.": 23 characters of 7 pixels.
        width = self.line_width(shot, AMBER)
        if not 22 * 7 < width <= 23 * 7:
            self.fail_with(shot, f"the amber line is {width} pixels wide, not \"Verification cancelled.\"")

        self.click(VERIFY_HASH)
        self.wait_until(self.progress_shown, "the progress of the third check")
        self.x.request_close(self.wid)
        self.assert_ends_cleanly()

    # ---- names in other scripts --------------------------------------------

    def drawn_name(self, name):
        """The Name line's pixels once a file of that name is dropped and the
        line has settled: its first frames may still lack the glyphs the name
        needs, which the program reads from the system's fonts meanwhile. A
        folder dropped first clears the line, so that a name drawn like the
        one before it is not missed."""
        self.drop(self.files)
        self.wait_until(lambda c: c.count_changed(self.before, NAME_LINE) == 0, "the Name line to go")
        self.drop(self.write(name, b"abc"))
        # Steady for longer than the program takes to read a font and build
        # its atlas anew on a busy machine, when the first frames show boxes.
        shot, settled = self.x.settled_capture(self.wid, NAME_LINE, self.before, steady=4.0, timeout=60)
        if not settled:
            self.fail_with(shot, f"the Name line of {name!r} did not settle")
        return shot

    def test_names_in_other_scripts_are_drawn_in_their_own_glyphs(self):
        """Dropped files named in Chinese and with an emoji: the Chinese name
        is drawn neither as the "?" a font without its glyphs gives nor as
        boxes; the emoji, which no glyph of the window can hold, is the same
        box as a character no font has, never "?"."""
        chinese, emoji = "\u53d1\u5e03\u8bf4\u660e.txt", "party \U0001f389.txt"
        # U+E000, a private-use character no font has: the box.
        box = "\ue000"
        cases = [
            # (name, the drawings it must differ from, the drawing it must equal)
            (chinese, ["????.txt", box * 4 + ".txt"], None),
            (emoji, ["party ?.txt"], "party " + box + ".txt"),
        ]
        self.start()
        shots = {}
        for name, unlike, like in cases:
            for n in [name, *unlike, *([like] if like else [])]:
                shots[n] = self.drawn_name(n)
        for name, unlike, like in cases:
            with self.subTest(name=name):
                shot = shots[name]
                for other in unlike:
                    # One character drawn otherwise changes more than 20
                    # pixels: the box and "?" differ in 34.
                    if shot.count_changed(shots[other], NAME_LINE) <= 20:
                        self.fail_with(shot, f"{name!r} is drawn as {other!r}")
                if like is not None and shot.count_changed(shots[like], NAME_LINE) != 0:
                    self.fail_with(shot, f"{name!r} is not drawn as {like!r}")
        self.x.request_close(self.wid)
        self.assert_ends_cleanly()

    def test_pasted_line_for_a_name_beyond_u_ffff_is_for_that_file(self):
        """The file's sha256sum line, its name holding an emoji, pasted from
        the X clipboard in two parts: the first names "party", another file,
        and is warned about; the second completes the file's own name, and
        the warning goes. The digest then matches."""
        content = b"party photos\n" * 40
        name = "party \U0001f389.jpg"
        data = self.write(name, content)
        digest = hashlib.sha256(content).hexdigest()
        self.start()
        self.drop(data)
        self.wait_until(self.file_shown, "File Information and the icon after a dropped file")

        self.click(HASH_FIELD)
        for part, warned in [(f"{digest}  party", True), (" \U0001f389.jpg\n", False)]:
            with self.subTest(part=part):
                self.copy_to_clipboard(part)
                self.press("ctrl+v")
                self.wait_until(lambda c: (c.count_near(FIELD_MESSAGES, WARNING_ORANGE, 12) > 30) == warned,
                                "the warning under the field" if warned else "no warning under the field")
                time.sleep(0.5)
                shot = self.x.capture(self.wid)
                if (shot.count_near(FIELD_MESSAGES, WARNING_ORANGE, 12) > 30) != warned:
                    self.fail_with(shot, "the warning under the field came or went")
                self.clipboard.kill()
                self.clipboard.wait()
                self.clipboard = None
        self.click(VERIFY_HASH)
        self.wait_for_result("green", "the pasted line of the file's own name")

        self.click(EXIT_HASH)
        self.assert_ends_cleanly()


if __name__ == "__main__":
    run_tests("--exe", "--source")
