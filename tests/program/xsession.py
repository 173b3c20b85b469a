"""A private X server and the few X11 actions the program tests need."""

import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, display, protocol


class XSession:
    """Xvfb on a free display, ended when the session closes."""

    def __init__(self):
        # Xvfb picks a free display itself and reports it on the pipe, so that
        # tests running side by side never race for a number. Without
        # -noreset the server resets when its last client leaves, and a
        # program started right then loses its connection.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as reported:
            number = reported.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("SDL_VIDEODRIVER", None)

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

    def xdotool(self, *args, timeout=20):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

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
            g = d.create_resource_object("window", wid).get_geometry()
            return g.width, g.height
        finally:
            d.close()

    def request_close(self, wid):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        d = display.Display(self.name)
        try:
            win = d.create_resource_object("window", wid)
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

    def screenshot(self, path, wid=None):
        target = "root" if wid is None else str(wid)
        subprocess.run(["import", "-window", target, "-depth", "8", path], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def program_copy(executable):
    """A folder holding a copy of the program, so that the layout file it
    writes beside itself lands in a place the test owns."""
    folder = tempfile.mkdtemp(prefix="quorvanta-program-")
    shutil.copy2(executable, os.path.join(folder, "quorvanta"))
    return folder
