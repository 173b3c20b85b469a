"""The real program on a private X server, as the window tests drive it: it
is started from a copy of its executable (so that the layout file it writes
lands in the test's own folder), watched through its window's pixels, and
driven with the pointer, the keyboard, the clipboard and XDND drops."""

import os
import shutil
import signal
import tempfile
import time

from layout import AMBER, BROWSE_BUTTON, BROWSE_GREEN, DETAIL_LINE, GREEN, RED, RESULT_LINE
from xdnd_drag import drag_paths
from xsession import Measure, NoProgress, XSession, bytes_read, program_copy, wait_for


class ProgramWindow:
    """One run of the program on its own X server; close() ends both."""

    def __init__(self, exe, source, failures_folder):
        self.x = XSession()
        self.folder = program_copy(exe)
        self.files = tempfile.mkdtemp(prefix="quorvanta-window-")
        self.failures_folder = failures_folder
        self.clipboard = None
        self.stderr = open(os.path.join(self.files, "stderr"), "w+")
        self.proc = self.x.start_program(self.folder, source, self.files, self.stderr)
        self.frames = None
        self.wid = self.x.wait_for_window("Quorvanta", self.proc.pid)
        self.frames = self.x.frames(self.wid)
        # The first frames build the font atlas; wait until the UI is there.
        self.wait_until(lambda c: c.count_near(BROWSE_BUTTON, BROWSE_GREEN) > 1000, "the Browse button")

    def close(self):
        if self.frames is not None:
            self.frames.close()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.clipboard is not None:
            self.clipboard.kill()
            self.clipboard.wait()
        self.stderr.close()
        self.x.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.files, ignore_errors=True)

    # ---- looking ---------------------------------------------------------

    def capture(self):
        return self.x.capture(self.wid)

    def bytes_read(self):
        """The bytes the program has read so far; 0 once it has ended."""
        return bytes_read(self.proc.pid)

    def wait_until(self, seen, what):
        """The first capture for which seen(capture) holds, for as long as the
        program makes progress toward it (the frames it draws, a check reading
        its file: see xsession.wait_for); AssertionError once it stops, with
        the last capture kept for a look."""
        last = [None]

        def shown():
            last[0] = self.capture()
            return last[0] if seen(last[0]) else None
        try:
            return wait_for(shown, what, [self.frames.measure(), Measure("bytes read", self.bytes_read)])
        except NoProgress as e:
            os.makedirs(self.failures_folder, exist_ok=True)
            kept = os.path.join(self.failures_folder, f"{what.replace(' ', '_')[:60]}.ppm")
            if last[0] is not None:
                last[0].write_ppm(kept)
            raise AssertionError(f"waiting for {e} (screenshot: {kept})") from None

    @staticmethod
    def result_colour(capture):
        """"green", "red" or "amber": the colour the result line is drawn in."""
        counts = {name: capture.count_near(RESULT_LINE, rgb, 12)
                  for name, rgb in (("green", GREEN), ("red", RED), ("amber", AMBER))}
        shown = [name for name, n in counts.items() if n >= 30]
        return shown[0] if len(shown) == 1 else None

    @staticmethod
    def text_length(capture, region, drawn):
        """The length in characters of the text drawn in region, its pixels
        those for which drawn(pixel) holds: ImGui's default font advances 7
        pixels a character, the last one's ink narrower than its cell."""
        x0, y0, w, h = region
        xs = [x for x in range(x0, x0 + w) for y in range(y0, y0 + h) if drawn(capture.pixel(x, y))]
        return (max(xs) - min(xs) + 7) // 7 if xs else 0

    @classmethod
    def sentence_length(cls, capture, colour):
        """The result line's length in characters."""
        rgb = {"green": GREEN, "red": RED, "amber": AMBER}[colour]
        return cls.text_length(capture, RESULT_LINE, lambda p: all(abs(a - b) <= 12 for a, b in zip(p, rgb)))

    @classmethod
    def detail_length(cls, capture):
        """The length in characters of the line under it, drawn in white."""
        return cls.text_length(capture, DETAIL_LINE, lambda p: min(p) > 200)

    def wait_for_result(self, colour, what):
        return self.wait_until(lambda c: self.result_colour(c) == colour, f"{what}: a {colour} result line")

    # ---- acting ------------------------------------------------------------

    def click(self, position):
        self.x.click(self.wid, *position)

    def show(self, position, drawn, what):
        """Clicks position (a tab, a round button) and waits until
        drawn(capture) holds, so that a drop or a click that follows lands on
        what the click shows, not on the frame before it."""
        self.click(position)
        self.wait_until(drawn, what)

    def type(self, text):
        done = self.x.xdotool("type", "--delay", "40", text)
        assert done.returncode == 0, done.stderr

    def press(self, keys, hold=0.15):
        """A key chord held for `hold` seconds."""
        self.x.xdotool("keydown", keys)
        time.sleep(hold)
        self.x.xdotool("keyup", keys)
        time.sleep(0.1)

    def all_between_two_frames(self, act):
        """Runs act while the program is stopped, so that every key it sends
        waits for the same frame, as on a machine too busy to draw."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        try:
            act()
            # The server has sent the events once a round trip comes back.
            self.x.xdotool("getmouselocation")
        finally:
            os.kill(self.proc.pid, signal.SIGCONT)

    def drop(self, path, at=None):
        """path dragged from a file manager and let go at window position
        `at`, the window's middle without one."""
        drag_paths(self.x.name, self.wid, [path], at=at)

    def copy_to_clipboard(self, text):
        """Puts text on the X clipboard, as copying it in another program does."""
        self.clipboard = self.x.own_clipboard(text)

    def write(self, name, content):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(content)
        return path
