"""A FUSE file system with one file, slow.bin, whose first read (or open)
sleeps: a network or FUSE server that stalls, for the tests of stalled reads
and opens.

    python3 stalling_fuse.py MOUNTPOINT SIZE SLEEP_SECONDS honour|ignore|cached|slow|open

slow.bin holds SIZE bytes "q". With "honour" the file is read directly (no
page cache) and the server answers the kernel's interrupt of that read with
EINTR, as a server that supports interrupts does; with "ignore" it is read
directly and the server sleeps on, answering when the sleep is over; with
"cached" the server would honour interrupts, but reads go through the page
cache, as they do by default; with "slow" the file is read directly and every
read sleeps, a slow device rather than a stalled one; with "open" the first
open of the file sleeps instead of its first read, and the server honours
interrupts of it (reads are direct and answered at once). Runs in the
foreground until it is unmounted or killed."""

import errno
import os
import select
import signal
import stat
import sys

import fuse

fuse.fuse_python_api = (0, 2)


def main():
    mount_point, size, sleep_seconds, mode = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    honour = mode in ("honour", "cached", "open")
    # libfuse tells the thread that serves an interrupted request with
    # SIGUSR1; Python's own handler then writes to the wake-up pipe, whatever
    # thread it lands on, which ends the sleep below.
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    signal.signal(signal.SIGUSR1, lambda *_: None)
    signal.set_wakeup_fd(wake_write)
    slept = []

    # Sleeps the stall out, or until the kernel interrupts the request with
    # a server that honours interrupts: then -EINTR, and the next request
    # stalls again. None when the sleep ran its course.
    def stall():
        slept.append(True)
        if honour:
            woken, _, _ = select.select([wake_read], [], [], sleep_seconds)
            if woken:
                os.read(wake_read, 64)
                slept.clear()
                return -errno.EINTR
        else:
            select.select([], [], [], sleep_seconds)
        return None

    class Stalling(fuse.Fuse):
        def getattr(self, path):
            st = fuse.Stat()
            if path == "/":
                st.st_mode, st.st_nlink = stat.S_IFDIR | 0o755, 2
            elif path == "/slow.bin":
                st.st_mode, st.st_nlink, st.st_size = stat.S_IFREG | 0o444, 1, size
            else:
                return -errno.ENOENT
            return st

        def readdir(self, path, offset):
            for name in (".", "..", "slow.bin"):
                yield fuse.Direntry(name)

        def open(self, path, flags):
            if path != "/slow.bin":
                return -errno.ENOENT
            if mode == "open" and not slept:
                return stall() or 0
            return 0

        def read(self, path, length, offset):
            if mode == "slow":
                select.select([], [], [], sleep_seconds)
            elif mode != "open" and not slept:
                interrupted = stall()
                if interrupted:
                    return interrupted
            return b"q" * max(0, min(length, size - offset))

    options = ["-f"]
    if honour:
        options += ["-o", "intr"]
    if mode != "cached":
        options += ["-o", "direct_io"]
    server = Stalling(usage="", dash_s_do="setsingle")
    server.parse([mount_point, *options])
    server.main()


if __name__ == "__main__":
    main()
