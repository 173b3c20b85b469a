#!/usr/bin/env python3
"""Makes the README's pictures from the real program on a private X server.

Files are chosen through the tests' stand-in for zenity first on PATH, so no
dialog needs to be driven. Run from anywhere after a build:
    python3 tools/readme_screenshots.py [build/quorvanta]
Writes docs/*.png.
"""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))
from layout import (BROWSE, HASH_FIELD, ICON_SQUARE, PUBLIC_KEY_FIELD, SIGNATURE_FIELD,  # noqa: E402
                    SIGNATURE_TAB, VERIFY_HASH, VERIFY_SIGNATURE)
from stand_in_dialog import StandInDialog  # noqa: E402
from xsession import XSession  # noqa: E402


def main():
    exe = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quorvanta"))
    docs = os.path.join(ROOT, "docs")
    work = tempfile.mkdtemp(prefix="quorvanta-shots-")
    dialog = StandInDialog(os.path.join(work, "bin"))

    files = {}
    for name, content in [("holiday.mp4", b"v" * 7_340_032), ("interview.mp3", b"a" * 4096),
                          ("sunset.png", b"p" * 250_000), ("report.pdf", b"%PDF-1.7\n" * 1000),
                          ("archive.tar.zst", b"z" * 1_048_576)]:
        files[name] = os.path.join(work, name)
        with open(files[name], "wb") as f:
            f.write(content)
    key = os.path.join(work, "key.pem")
    pub = os.path.join(work, "release-key.pem")
    sig = os.path.join(work, "archive.tar.zst.sig")
    subprocess.run(["openssl", "genpkey", "-algorithm", "ED25519", "-out", key], check=True)
    subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out", pub], check=True)
    subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", files["archive.tar.zst"],
                    "-out", sig], check=True)
    digest = subprocess.run(["sha256sum", files["report.pdf"]], capture_output=True, text=True,
                            check=True).stdout.split()[0]

    with XSession() as x:
        env = dict(x.env, PATH=dialog.folder + ":" + os.environ["PATH"])

        def run(actions, seconds_after_start, name, crop=None):
            """Starts the program, runs actions, and takes the picture when the
            icon has turned for the given time (it faces the viewer every 14.4 s)."""
            program = subprocess.Popen([exe], cwd=ROOT, env=env)
            wid = x.wait_for_window("Quorvanta")
            started = time.monotonic()

            def click(pos):
                x.click(wid, *pos)

            def choose(path):
                dialog.chooses(path)
                click(BROWSE)

            actions(x, wid, click, choose)
            time.sleep(max(0.0, started + seconds_after_start - time.monotonic()))
            x.capture(wid).write_png(os.path.join(docs, name), crop)
            x.request_close(wid)
            program.wait(60)

        run(lambda *a: None, 1.0, "window.png")
        for kind, name in [("video", "holiday.mp4"), ("audio", "interview.mp3"), ("image", "sunset.png"),
                           ("document", "report.pdf"), ("unknown", "archive.tar.zst")]:
            run(lambda x, wid, click, choose, n=name: choose(files[n]), 0.7, f"icon_{kind}.png",
                crop=ICON_SQUARE)

        def verify_hash(x, wid, click, choose):
            choose(files["report.pdf"])
            click(HASH_FIELD)
            x.xdotool("type", "--delay", "5", digest.upper())
            click(VERIFY_HASH)

        run(verify_hash, 15.0, "hash_tab.png")

        def verify_signature(x, wid, click, choose):
            choose(files["archive.tar.zst"])
            click(SIGNATURE_TAB)
            click(PUBLIC_KEY_FIELD)
            x.xdotool("type", "--delay", "5", pub)
            click(SIGNATURE_FIELD)
            x.xdotool("type", "--delay", "5", sig)
            click(VERIFY_SIGNATURE)

        run(verify_signature, 15.0, "signature_tab.png")


if __name__ == "__main__":
    main()
