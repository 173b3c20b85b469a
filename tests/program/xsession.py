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
from Xlib.ext import damage

# Every wait of the desktop tests ends when what it waits for comes, and
# fails only once it has stopped coming closer, never after a set time,
# which a busy machine stretches without limit. What brings it closer is
# the work of the program watched: the frames its window presents, the
# bytes its check reads, the CPU time it uses before it has a window. A wait
# fails when none of its measures moved for QUIET_SECONDS (a window that
# stopped drawing, a program asleep), or when a measure with a budget has
# spent it without the awaited thing (frames drawn while nothing was read:
# the window is alive, but what it should show is not coming).
QUIET_SECONDS = 30
# At the program's pace (sixty frames a second for a second after input,
# then fifteen while the icon turns) this is about twenty seconds of a quiet
# machine's time; under load the frames come slower, and the wait is longer.
FRAME_BUDGET = 300
# CPU time a program may use before it shows a window or ends.
CPU_BUDGET_SECONDS = 120


class NoProgress(AssertionError):
    """A wait gave up: what it waited for stopped coming closer."""


class Measure:
    """One sign of progress: read() gives a number that grows with the work
    done. With a budget, at most that much of it may go into one wait.
    Without one it is work toward the awaited thing itself (a check reading
    its file), and each time it grows every budget starts afresh."""

    def __init__(self, name, read, budget=None):
        self.name, self.read, self.budget = name, read, budget


def wait_for(done, what, measures, quiet=QUIET_SECONDS, interval=0.1):
    """Polls done() until it returns something true, and returns that; raises
    NoProgress when the measures say it is not coming (see QUIET_SECONDS)."""
    last = [m.read() for m in measures]
    start = list(last)
    moved = time.monotonic()
    while True:
        result = done()
        if result:
            return result
        now = [m.read() for m in measures]
        if now != last:
            moved = time.monotonic()
        if any(m.budget is None and n != l for m, n, l in zip(measures, now, last)):
            start = list(now)
        last = now
        for m, n, s in zip(measures, now, start):
            if m.budget is not None and n - s > m.budget:
                raise NoProgress(f"{what}: not after {n - s:g} {m.name}")
        if time.monotonic() - moved > quiet:
            raise NoProgress(f"{what}: no progress for {quiet} s ({', '.join(m.name for m in measures)})")
        time.sleep(interval)


def cpu_seconds(pid):
    """CPU time of process pid and its living descendants; 0 once it has gone."""
    total = 0.0
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as children:
                total += sum(cpu_seconds(int(child)) for child in children.read().split())
    except (OSError, IndexError, ValueError):
        pass
    return total


def bytes_read(pid):
    """The bytes process pid has read so far; 0 once it has ended."""
    try:
        with open(f"/proc/{pid}/io") as io:
            return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))
    except OSError:
        return 0


def cpu_of(pid, what="CPU seconds of the program"):
    """A measure of the CPU time pid (and what it started) uses."""
    return Measure(what, lambda: cpu_seconds(pid), CPU_BUDGET_SECONDS)


def run_watched(argv, env=None, what=None, **popen):
    """Runs a helper program (xdotool, xclip) to its end, however slowly,
    and returns it as subprocess.run does, output as text. It fails only
    when the helper stops using CPU for QUIET_SECONDS: one that waits for
    the program under test (xdotool search --sync) is given measures of that
    program's work through popen["measures"]."""
    measures = popen.pop("measures", [])
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **popen)
    try:
        wait_for(lambda: proc.poll() is not None, what or " ".join(argv), [cpu_of(proc.pid, "CPU seconds")] + measures)
    except NoProgress:
        proc.kill()
        proc.communicate()
        raise
    out, err = proc.communicate()
    return subprocess.CompletedProcess(argv, proc.returncode, out, err)


def wait_for_end(proc, what="the program to end"):
    """Waits until proc has ended, however slowly it ends, and returns its
    output as communicate() does; NoProgress once it stops working without
    ending. Its output is read only at the end: the programs waited for
    write a line or two."""
    wait_for(lambda: proc.poll() is not None, what, [cpu_of(proc.pid)])
    return proc.communicate()


class Frames:
    """The frames a window presents, counted from the X server's DAMAGE
    reports on a connection of its own: each time the program draws into
    the window, the server reports it."""

    def __init__(self, display_name, wid):
        self.d = display.Display(display_name)
        if not self.d.has_extension("DAMAGE"):
            self.d.close()
            raise RuntimeError("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        self.d.create_resource_object("window", int(wid)).damage_create(damage.DamageReportRawRectangles)
        self.d.sync()
        self.drawn = 0

    def count(self):
        """Frames presented so far (rather, the rectangles drawn: a frame is
        one or a few)."""
        notify = self.d.extension_event.DamageNotify
        while self.d.pending_events():
            if self.d.next_event().type == notify:
                self.drawn += 1
        return self.drawn

    def close(self):
        self.d.close()

    def measure(self):
        return Measure("frames drawn", self.count, FRAME_BUDGET)


class Display:
    """An X display that is already running, named like ":1"."""

    def __init__(self, name):
        self.name = name
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("SDL_VIDEODRIVER", None)
        # Quiet GTK for dialogs started in this session (the program passes its
        # environment on as it is): settings in memory, no accessibility bus.
        self.env.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")

    def run(self, argv, measures=()):
        """Runs a program in this session to its end (see run_watched)."""
        return run_watched(argv, env=self.env, measures=list(measures))

    def xdotool(self, *args, measures=()):
        """Runs xdotool to its end (see run_watched)."""
        return run_watched(["xdotool", *args], env=self.env, measures=list(measures))

    def start_program(self, folder, source, files, stderr, preexec_fn=None):
        """Starts the program copied into folder (see program_copy) in this
        session, from source, which holds shaders/ and assets/ (the program
        reads them from its working directory), with its home under files so
        that the dialog's GTK writes its recent-files list and caches there
        rather than into the home of whoever runs the tests."""
        home = os.path.join(files, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(self.env)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            env[name] = home
        return subprocess.Popen([os.path.join(folder, "quorvanta")], cwd=source, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                preexec_fn=preexec_fn)

    def own_clipboard(self, text):
        """Puts text on the X clipboard, as copying it in another program
        does: the xclip returned owns the selection and hands the text to
        whoever asks until it is ended. NoProgress when the clipboard does
        not come to hold the text."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        held = [None]

        def holds():
            held[0] = self.run(["xclip", "-selection", "clipboard", "-o"]).stdout
            return held[0] == text
        try:
            wait_for(holds, "the clipboard", [cpu_of(owner.pid, "CPU seconds of xclip")])
        except NoProgress:
            owner.kill()
            owner.wait()
            raise NoProgress(f"the clipboard holds {held[0]!r}, not {text!r}") from None
        return owner

    def visible_windows(self, **search):
        """Ids of the mapped windows that xdotool's search finds, for
        search=dict(name=..., class_=...)."""
        args = ["search", "--onlyvisible"]
        for key, value in search.items():
            args += ["--" + key.rstrip("_"), value]
        return self.xdotool(*args).stdout.split()

    def wait_for_window(self, name, pid):
        """The id of the first window whose title matches name, which the
        program pid (or a program it started) is to show; NoProgress once
        that program has stopped working without showing it."""
        def found():
            ids = self.xdotool("search", "--name", name).stdout.split()
            return int(ids[0]) if ids else None
        return wait_for(found, f"a window named {name!r}", [cpu_of(pid)])

    def frames(self, wid):
        """The frames that window wid presents from now on (see Frames)."""
        return Frames(self.name, wid)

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
    writes beside itself lands in a place the test owns, with the OpenPGP
    checker beside it, where the program runs it from."""
    folder = tempfile.mkdtemp(prefix="quorvanta-program-")
    shutil.copy2(executable, os.path.join(folder, "quorvanta"))
    shutil.copy2(os.path.join(os.path.dirname(executable), "quorvanta-openpgp"), folder)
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
