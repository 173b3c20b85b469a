"""A private X server and the few X11 actions the program tests need.

Run as a program, it serves a session to tests written in another language:

    python3 xsession.py [XVFB_OPTION...]

starts Xvfb (with the options given, such as -ardelay 300), prints its
display name (":N") on a line of its own, and ends the server when its
standard input closes.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, display, protocol


class Display:
    """An X display that is already running, named like ":1"."""

    def __init__(self, name):
        self.name = name
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("SDL_VIDEODRIVER", None)
        # Quiet GTK for dialogs started in this session (the program passes its
        # environment on as it is): settings in memory, no accessibility bus.
        self.env.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")

    def xdotool(self, *args, timeout=20):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def visible_windows(self, **search):
        """Ids of the mapped windows that xdotool's search finds, for
        search=dict(name=..., class_=...)."""
        args = ["search", "--onlyvisible"]
        for key, value in search.items():
            args += ["--" + key.rstrip("_"), value]
        return self.xdotool(*args).stdout.split()

    def wait_for_window(self, name, timeout=20):
        """The id of the first window whose title matches name."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--name", name)
            ids = found.stdout.split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        raise RuntimeError(f"no window named {name!r} appeared")

    def window_name(self, wid):
        return self.xdotool("getwindowname", str(wid)).stdout.strip()

    def window_size(self, wid):
        d = display.Display(self.name)
        try:
            g = d.create_resource_object("window", int(wid)).get_geometry()
            return g.width, g.height
        finally:
            d.close()

    def request_close(self, wid):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        d = display.Display(self.name)
        try:
            win = d.create_resource_object("window", int(wid))
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            win.send_event(event, event_mask=X.NoEventMask)
            # A round trip, so the server has delivered the event before this
            # connection closes.
            d.sync()
        finally:
            d.close()

    def capture(self, wid=None):
        """The window's pixels (the whole screen's without wid) as they are
        on the screen now.

        Read with GetImage on a connection of our own: ImageMagick's import
        grabs the server, and the program (Mesa's llvmpipe presenting its
        frames) sometimes stops drawing for good after such a grab."""
        d = display.Display(self.name)
        try:
            screen = d.screen()
            win = screen.root if wid is None else d.create_resource_object("window", int(wid))
            g = win.get_geometry()
            image = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
            if d.display.info.image_byte_order != X.LSBFirst:
                raise RuntimeError("the X server sends pixels most significant byte first")
            visual = next(v for depth in screen.allowed_depths for v in depth.visuals
                          if v.visual_id == screen.root_visual)
            return Capture(g.width, g.height, image.data,
                           (visual.red_mask, visual.green_mask, visual.blue_mask))
        finally:
            d.close()

    def settled_capture(self, wid, region, unlike, steady=1.5, timeout=20):
        """The window's pixels once region differs from the capture `unlike`
        and has stayed the same for `steady` seconds: a text whose glyphs
        are still being added is drawn anew a few frames later. The last
        capture, with False, when that does not happen within timeout."""
        settled, since = None, None
        deadline = time.monotonic() + timeout
        while True:
            shot = self.capture(wid)
            now = time.monotonic()
            if shot.count_changed(unlike, region) == 0:
                settled = None
            elif settled is None or shot.count_changed(settled, region) != 0:
                settled, since = shot, now
            elif now - since >= steady:
                return shot, True
            if now > deadline:
                return shot, False
            time.sleep(0.25)

    def click(self, wid, x, y):
        """A left click at window position (x, y). The pointer arrives
        first and the button is held across frames: the UI reads the mouse
        once per frame and acts on a press over the item it hovers."""
        self.xdotool("mousemove", "--window", str(wid), str(x), str(y))
        time.sleep(0.15)
        self.xdotool("mousedown", "1")
        time.sleep(0.1)
        self.xdotool("mouseup", "1")
        time.sleep(0.1)


class XSession(Display):
    """Xvfb on a free display, ended when the session closes."""

    def __init__(self, *server_options):
        # Xvfb picks a free display itself and reports it on the pipe, so that
        # tests running side by side never race for a number. Without
        # -noreset the server resets when its last client leaves, and a
        # program started right then loses its connection.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", *server_options],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as reported:
            number = reported.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        super().__init__(f":{number}")

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def program_copy(executable):
    """A folder holding a copy of the program, so that the layout file it
    writes beside itself lands in a place the test owns."""
    folder = tempfile.mkdtemp(prefix="quorvanta-program-")
    shutil.copy2(executable, os.path.join(folder, "quorvanta"))
    return folder


class Capture:
    """Pixels of a window read from a 24-bit TrueColor screen, 32 bits each."""

    def __init__(self, width, height, data, masks):
        if len(data) != width * height * 4:
            raise ValueError("expected 32 bits per pixel")
        self.width, self.height = width, height
        self.data = bytes(data)
        # Byte offsets of red, green and blue within a little-endian pixel.
        self.offsets = [((m & -m).bit_length() - 1) // 8 for m in masks]

    def pixel(self, x, y):
        """(red, green, blue) at (x, y)."""
        i = (y * self.width + x) * 4
        r, g, b = self.offsets
        return self.data[i + r], self.data[i + g], self.data[i + b]

    def _rows(self, region):
        x0, y0, w, h = region
        x0, x1 = max(x0, 0), min(x0 + w, self.width)
        for y in range(max(y0, 0), min(y0 + h, self.height)):
            yield y, (y * self.width + x0) * 4, (y * self.width + x1) * 4

    def pixels(self, region):
        """Every (red, green, blue) in region (x, y, width, height)."""
        r, g, b = self.offsets
        d = self.data
        for _, start, end in self._rows(region):
            for i in range(start, end, 4):
                yield d[i + r], d[i + g], d[i + b]

    def count(self, region, test):
        return sum(1 for p in self.pixels(region) if test(p))

    def count_near(self, region, colour, tolerance=10):
        """Pixels of region within `tolerance` of colour in every channel."""
        return self.count(region, lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, colour)))

    def count_changed(self, other, region, threshold=40):
        """Pixels of region whose channels differ from other's by more than
        threshold in sum."""
        r, g, b = self.offsets
        a, o = self.data, other.data
        changed = 0
        for _, start, end in self._rows(region):
            if a[start:end] == o[start:end]:
                continue
            for i in range(start, end, 4):
                if (abs(a[i + r] - o[i + r]) + abs(a[i + g] - o[i + g]) +
                        abs(a[i + b] - o[i + b])) > threshold:
                    changed += 1
        return changed

    def write_ppm(self, path):
        """For looking at a failure: a plain binary PPM."""
        with open(path, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (self.width, self.height))
            out.write(bytes(c for p in self.pixels((0, 0, self.width, self.height)) for c in p))

    def write_png(self, path, region=None):
        """Region (x, y, width, height), the whole capture by default, as an
        8-bit RGB PNG."""
        x0, y0, w, h = region or (0, 0, self.width, self.height)
        w, h = min(w, self.width - x0), min(h, self.height - y0)
        rows = b"".join(b"\0" + bytes(c for p in self.pixels((x0, y, w, 1)) for c in p)
                        for y in range(y0, y0 + h))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
            out.write(chunk(b"IEND", b""))


def serve():
    """The session for a test in another language; see the module's text."""
    with XSession(*sys.argv[1:]) as x:
        print(x.name, flush=True)
        sys.stdin.read()


if __name__ == "__main__":
    serve()
