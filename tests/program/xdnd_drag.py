"""A drag source that speaks XDND (version 5) to a window, as a file manager
does when a file is dragged onto it and released.

The source owns XdndSelection through a window of its own, announces
text/uri-list with XdndEnter, moves over the target with XdndPosition, drops
once the target has answered with XdndStatus, hands the URI list over when the
target asks for the selection, and waits for XdndFinished.

    python3 xdnd_drag.py DISPLAY WINDOW_ID PATH...
"""

import select
import sys
import urllib.parse

from Xlib import X, Xatom, display, protocol
from Xlib.ext import xtest

from xsession import NoProgress, cpu_of, wait_for

XDND_VERSION = 5


class DragError(RuntimeError):
    pass


def file_uri(path):
    """file:///... with every byte outside the unreserved set and "/"
    percent-encoded, as file managers write it."""
    return "file://" + urllib.parse.quote(path, safe="/")


def xdnd_version(display_name, window_id):
    """The XDND version a window announces in XdndAware, or None."""
    d = display.Display(display_name)
    try:
        aware = d.create_resource_object("window", window_id).get_full_property(
            d.intern_atom("XdndAware"), Xatom.ATOM)
        return int(aware.value[0]) if aware and len(aware.value) else None
    finally:
        d.close()


class _Source:
    def __init__(self, display_name, target_id):
        self.d = display.Display(display_name)
        self.atom = lambda name: self.d.intern_atom(name)
        root = self.d.screen().root
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                         event_mask=X.PropertyChangeMask)
        self.target = self.d.create_resource_object("window", target_id)
        self.uri_list = self.atom("text/uri-list")
        self.payload = b""
        self.events = []  # what the target sent, by name, for diagnostics

    def close(self):
        self.d.close()

    def send(self, name, *data):
        words = list(data) + [0] * (5 - len(data))
        event = protocol.event.ClientMessage(window=self.target, client_type=self.atom(name),
                                             data=(32, words))
        self.target.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()

    def _serve(self, request):
        """Answers a SelectionRequest for XdndSelection; anything but the URI
        list (or the list of targets) is refused."""
        prop = request.property or request.target
        if request.selection != self.atom("XdndSelection"):
            prop = X.NONE
        elif request.target == self.uri_list:
            request.requestor.change_property(prop, self.uri_list, 8, self.payload)
        elif request.target == self.atom("TARGETS"):
            request.requestor.change_property(prop, Xatom.ATOM, 32, [self.uri_list])
        else:
            prop = X.NONE
        notify = protocol.event.SelectionNotify(time=request.time, requestor=request.requestor,
                                                selection=request.selection,
                                                target=request.target, property=prop)
        request.requestor.send_event(notify, event_mask=X.NoEventMask)
        self.d.flush()
        self.events.append("SelectionRequest")

    def target_work(self):
        """The progress of the target's program: its CPU time, found through
        the process id its window announces (_NET_WM_PID)."""
        pid = self.target.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        if not pid or not len(pid.value):
            raise DragError("the target window names no process (_NET_WM_PID)")
        return cpu_of(int(pid.value[0]), "CPU seconds of the target")

    def wait_for(self, name):
        """The data of the next ClientMessage `name` sent to our window,
        serving selection requests meanwhile, for as long as the target's
        program works."""
        wanted = self.atom(name)

        def answered():
            select.select([self.d.fileno()], [], [], 0.1)
            while self.d.pending_events():
                event = self.d.next_event()
                if event.type == X.SelectionRequest:
                    self._serve(event)
                elif event.type == X.ClientMessage and event.window.id == self.window.id:
                    self.events.append(self.d.get_atom_name(event.client_type))
                    if event.client_type == wanted:
                        return [event.data[1]]
            return None
        try:
            return wait_for(answered, f"{name} from the target", [self.target_work()], interval=0)[0]
        except NoProgress as e:
            raise DragError(f"{e}; it sent {self.events}") from None

    def drag(self, uris, x, y):
        self.payload = "".join(u + "\r\n" for u in uris).encode("utf-8")
        src = self.window.id
        self.window.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)
        self.d.flush()
        if self.d.get_selection_owner(self.atom("XdndSelection")).id != src:
            raise DragError("could not own XdndSelection")

        # Up to three types travel in the message itself; bit 0 of the
        # second word would say that more are listed in XdndTypeList.
        self.send("XdndEnter", src, XDND_VERSION << 24, self.uri_list)
        self.send("XdndPosition", src, 0, (x << 16) | y, X.CurrentTime,
                  self.atom("XdndActionCopy"))
        status = self.wait_for("XdndStatus")
        if not status[1] & 1:
            raise DragError("the target does not accept the drop")
        self.send("XdndDrop", src, 0, X.CurrentTime)
        finished = self.wait_for("XdndFinished")
        if "SelectionRequest" not in self.events:
            raise DragError("the target finished without asking for the data")
        if not finished[1] & 1:
            raise DragError("the target refused the dropped data")
        return finished


def drag_paths(display_name, target_id, paths, at=None):
    """Drags `paths` onto window `target_id`, at window position `at` (x, y)
    or its middle, and releases them there: the pointer is moved there
    first, as a person's hand would have taken it. Returns the data words
    of the target's XdndFinished; raises DragError when the target does not
    take part."""
    source = _Source(display_name, target_id)
    try:
        geometry = source.target.get_geometry()
        origin = source.target.translate_coords(source.d.screen().root, 0, 0)
        wx, wy = at if at is not None else (geometry.width // 2, geometry.height // 2)
        # translate_coords gives the root origin in the window's frame.
        x, y = wx - origin.x, wy - origin.y
        # As the input device moves it (XTEST), not a warp: programs that
        # follow the device's own motion see a warp as no move at all.
        xtest.fake_input(source.d, X.MotionNotify, x=x, y=y)
        source.d.sync()
        return source.drag([file_uri(p) for p in paths], x, y)
    finally:
        source.close()


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    try:
        print(drag_paths(sys.argv[1], int(sys.argv[2], 0), sys.argv[3:]))
    except DragError as e:
        sys.exit(str(e))
