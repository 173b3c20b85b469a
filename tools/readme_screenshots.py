#!/usr/bin/env python3
"""Makes the README's pictures from the real program on a private X server.

Files are chosen through the tests' stand-in for zenity first on PATH, so no
dialog needs to be driven. The files shown lie where a person's downloads
would, in /home/alex/Downloads: the folders of that path that are missing are
made for the run, and afterwards exactly the files and folders the run made
are removed again (a file of the same name already there stops the run before
anything is written). Run from anywhere after a build:
    python3 tools/readme_screenshots.py [build/quorvanta]
Writes docs/*.png.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))
from layout import (BROWSE, BROWSE_BUTTON, GREEN, HASH_FIELD, ICON_SQUARE, LIST_FIELD,  # noqa: E402
                    LIST_KEY_FIELD, LIST_SIGNATURE_FIELD, LIST_SOURCE, PUBLIC_KEY_FIELD, SIGNATURE_FIELD,
                    SIGNATURE_TAB, VERIFY_HASH, VERIFY_SIGNATURE)
from stand_in_dialog import StandInDialog  # noqa: E402
from xsession import XSession  # noqa: E402


DOWNLOADS = "/home/alex/Downloads"
# The icon turns 50 degrees a second about one axis and half that about the
# other, so it shows the same face again every 14.4 seconds.
POSE_PERIOD = 14.4


class MadeHere:
    """Folders and files this run made under a path it does not own, removed
    again in reverse order; nothing it found there is ever touched."""

    def __init__(self):
        self.made = []  # (path, is_folder), in the order they were made

    def folders(self, path):
        missing = []
        while not os.path.isdir(path):
            missing.append(path)
            path = os.path.dirname(path)
        for folder in reversed(missing):
            os.mkdir(folder)
            self.made.append((folder, True))

    def file(self, path, content=b""):
        # O_EXCL: a file of that name that is already there is someone else's.
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        self.made.append((path, False))
        with os.fdopen(fd, "wb") as f:
            f.write(content)
        return path

    def remove(self):
        for path, is_folder in reversed(self.made):
            try:
                if is_folder:
                    os.rmdir(path)  # refuses, and so keeps it, if anything else is inside
                else:
                    os.remove(path)
            except OSError as e:
                print(f"left in place: {path}: {e.strerror}", file=sys.stderr)
        self.made = []


def main():
    exe = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quorvanta"))
    docs = os.path.join(ROOT, "docs")
    made = MadeHere()
    work = tempfile.mkdtemp(prefix="quorvanta-shots-")
    try:
        made.folders(DOWNLOADS)
        shoot(exe, docs, made, work)
    finally:
        made.remove()
        shutil.rmtree(work)


def shoot(exe, docs, made, work):
    dialog = StandInDialog(os.path.join(work, "bin"))
    files = {}
    for name, content in [("holiday.mp4", b"v" * 7_340_032), ("interview.mp3", b"a" * 4096),
                          ("sunset.png", b"p" * 250_000), ("report.pdf", b"%PDF-1.7\n" * 1000),
                          ("archive.tar.zst", b"z" * 1_048_576), ("example-os-1.0-amd64.iso", b"i" * 3_145_728)]:
        files[name] = made.file(os.path.join(DOWNLOADS, name), content)
    # An OpenPGP key and signature, as a project's download page gives them;
    # the secret key never leaves the run's own temporary folder.
    home = os.path.join(work, "gnupg")
    os.mkdir(home, 0o700)

    def gpg(*args):
        return subprocess.run(["gpg", "--homedir", home, "--batch", "--no-tty", "--pinentry-mode", "loopback",
                               "--passphrase", "", *args], stdin=subprocess.DEVNULL, capture_output=True,
                              check=True).stdout

    try:
        gpg("--quick-gen-key", "Example Project <release@example.org>", "ed25519", "sign", "never")
        pub = made.file(os.path.join(DOWNLOADS, "release-key.asc"),
                        gpg("--armor", "--export", "release@example.org"))
        sig = made.file(os.path.join(DOWNLOADS, "archive.tar.zst.asc"))
        gpg("--yes", "--armor", "--detach-sign", "--output", sig, files["archive.tar.zst"])
        # A release's checksum list with its detached signature beside it.
        sums = "".join(subprocess.run(["sha256sum", os.path.basename(files[n])], cwd=DOWNLOADS, capture_output=True,
                                      text=True, check=True).stdout
                       for n in ("archive.tar.zst", "example-os-1.0-amd64.iso"))
        sums_path = made.file(os.path.join(DOWNLOADS, "SHA256SUMS"), sums.encode())
        sums_sig = made.file(os.path.join(DOWNLOADS, "SHA256SUMS.gpg"))
        gpg("--yes", "--detach-sign", "--output", sums_sig, sums_path)
    finally:
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)
    digest = subprocess.run(["sha256sum", files["report.pdf"]], capture_output=True, text=True,
                            check=True).stdout.split()[0]

    def icon_shown(shot):
        # The models are light grey; the empty square is dark.
        return shot.count(ICON_SQUARE, lambda p: min(p) > 120) > 500

    def verdict_shown(shot):
        return shot.count_near((0, 0, 1200, 800), GREEN, tolerance=8) > 50

    with XSession() as x:
        env = dict(x.env, PATH=dialog.folder + ":" + os.environ["PATH"])

        def run(actions, seconds_after_start, name, crop=None, ready=None):
            """Starts the program, runs actions, waits until ready(screenshot)
            holds, and takes the picture when the icon has turned for the
            given time, or for a whole turn more when the machine was too slow
            for that, so that the icon always shows the same face."""
            program = subprocess.Popen([exe], cwd=ROOT, env=env)
            wid = x.wait_for_window("Quorvanta", program.pid)
            started = time.monotonic()
            # Clicks made before the first frames are drawn go nowhere. The
            # button is green at rest, lighter under the pointer the last
            # run left there.
            while x.capture(wid).count(BROWSE_BUTTON, lambda p: p[1] > 180 and max(p[0], p[2]) < 100) < 1000:
                if time.monotonic() > started + 60:
                    raise RuntimeError(f"{name}: the window was never drawn")
                time.sleep(0.1)

            def click(pos):
                x.click(wid, *pos)

            def choose(path):
                dialog.chooses(path)
                click(BROWSE)

            actions(x, wid, click, choose)
            deadline = time.monotonic() + 60
            while ready is not None and not ready(x.capture(wid)):
                if time.monotonic() > deadline:
                    shown = os.path.join(work, "not-" + name)
                    x.capture(wid).write_png(shown)
                    shutil.copy2(shown, os.path.join(tempfile.gettempdir(), "not-" + name))
                    raise RuntimeError(f"{name}: the program never showed what the picture needs "
                                       f"(what it showed: {os.path.join(tempfile.gettempdir(), 'not-' + name)})")
                time.sleep(0.1)
            at = started + seconds_after_start
            while at < time.monotonic():
                at += POSE_PERIOD
            time.sleep(at - time.monotonic())
            x.capture(wid).write_png(os.path.join(docs, name), crop)
            x.request_close(wid)
            program.wait(60)

        run(lambda *a: None, 1.0, "window.png")
        for kind, name in [("video", "holiday.mp4"), ("audio", "interview.mp3"), ("image", "sunset.png"),
                           ("document", "report.pdf"), ("unknown", "archive.tar.zst")]:
            run(lambda x, wid, click, choose, n=name: choose(files[n]), 0.7, f"icon_{kind}.png",
                crop=ICON_SQUARE, ready=icon_shown)

        def verify_hash(x, wid, click, choose):
            choose(files["report.pdf"])
            click(HASH_FIELD)
            x.xdotool("type", "--delay", "5", digest.upper())
            click(VERIFY_HASH)

        run(verify_hash, 15.0, "hash_tab.png", ready=verdict_shown)

        def verify_signature(x, wid, click, choose):
            choose(files["archive.tar.zst"])
            click(SIGNATURE_TAB)
            click(PUBLIC_KEY_FIELD)
            x.xdotool("type", "--delay", "5", pub)
            click(SIGNATURE_FIELD)
            x.xdotool("type", "--delay", "5", sig)
            click(VERIFY_SIGNATURE)

        run(verify_signature, 15.0, "signature_tab.png", ready=verdict_shown)

        def verify_list(x, wid, click, choose):
            choose(files["example-os-1.0-amd64.iso"])
            click(LIST_SOURCE)
            for field, path in ((LIST_FIELD, sums_path), (LIST_KEY_FIELD, pub), (LIST_SIGNATURE_FIELD, sums_sig)):
                click(field)
                # The list's line is looked for as the last field lets go.
                time.sleep(0.3)
                x.xdotool("type", "--delay", "5", path)
            click(VERIFY_HASH)

        run(verify_list, 15.0, "hash_tab_list.png", ready=verdict_shown)


if __name__ == "__main__":
    main()
