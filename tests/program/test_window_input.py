"""The real window as a person uses it, for what the window decides itself:
files dropped through XDND onto each field and elsewhere, a signed checksum
list named through its fields, keys as people press them (on a machine too
busy to draw, held a little, Enter), and the window's smallest size with the
icon beside the text, never over it."""

import hashlib
import os
import subprocess
import unittest

from Xlib import display

from entry import run_tests
from layout import (DETAIL_LINE, DETAIL_LINE_STEP, HASH_FIELD, LIST_FIELD, LIST_KEY_FIELD, LIST_LINE, LIST_SOURCE,
                    PANEL, PUBLIC_KEY_FIELD, SIGNATURE_FIELD, SIGNATURE_TAB, SMALL_BUTTON_BLUE, USE_IT, USE_IT_BUTTON,
                    VERIFY_HASH, VERIFY_SIGNATURE)
from window import ProgramWindow

EXE = None
SOURCE = None

# Where a file can be let go: the two path fields of the signature tab, the
# drop zone, and below the tab panel, where the result line stands.
ZONE = (300, 100)
BELOW_PANEL = (600, 700)
TARGETS = {"key field": PUBLIC_KEY_FIELD, "signature field": SIGNATURE_FIELD, "drop zone": ZONE,
           "below the panel": BELOW_PANEL}


class WindowInput(unittest.TestCase):
    def setUp(self):
        self.window = ProgramWindow(EXE, SOURCE, os.path.join(os.path.dirname(EXE), "window_input_failures"))
        self.addCleanup(self.window.close)

    def signed_release(self):
        """A release, its detached signature and the signer's public key,
        made with the openssl tool."""
        w = self.window
        data = w.write("release 1.0.tar", b"the release's bytes\n" * 200)
        key = os.path.join(w.files, "signer.pem")
        public = os.path.join(w.files, "release-key.pem")
        signature = os.path.join(w.files, "release 1.0.tar.sig")
        for args in (["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key],
                     ["pkey", "-in", key, "-pubout", "-out", public],
                     ["dgst", "-sha256", "-sign", key, "-out", signature, data]):
            subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=30)
        return {"release": data, "key": public, "signature": signature}

    def wait_for_sentence(self, colour, sentence, what, detail=None):
        """The result line in colour, as long as sentence (and the line
        under it as long as detail, when given): the line of this case, not
        the one before it."""
        w = self.window
        return w.wait_until(lambda c: (w.result_colour(c) == colour and w.sentence_length(c, colour) == len(sentence)
                                       and (detail is None or w.detail_length(c) == len(detail))),
                            f"{what}: \"{sentence}\" in {colour}")

    def test_drops_land_where_they_are_let_go(self):
        """Each case drops its files in turn on the signature tab, then
        presses Verify Signature; the sentence tells where each one went."""
        files = self.signed_release()
        pgp = os.path.join(SOURCE, "tests", "fixtures", "known_answers")
        files.update({"OpenPGP data": os.path.join(pgp, "data.txt"),
                      "OpenPGP key": os.path.join(pgp, "openpgp", "ed25519.asc"),
                      "OpenPGP signature": os.path.join(pgp, "openpgp", "data-ed25519.sig")})
        cases = [
            ("each file onto its own place",
             [("release", "drop zone"), ("key", "key field"), ("signature", "signature field")],
             "green", "Signature valid. File is authentic.", None),
            # Onto a field it is that field's, never the file to check: the
            # release dropped last below the panel is still the one checked.
            ("the fields filled first, the release last, elsewhere",
             [("key", "key field"), ("signature", "signature field"), ("release", "below the panel")],
             "green", "Signature valid. File is authentic.", None),
            ("the signature also dropped elsewhere, so checked against itself",
             [("key", "key field"), ("signature", "signature field"), ("signature", "below the panel")],
             "amber", "File and signature are the same file.",
             "Choose the file that was signed as the file to check, and its signature as the signature file."),
            ("key and signature each onto the other's field",
             [("OpenPGP data", "drop zone"), ("OpenPGP signature", "key field"), ("OpenPGP key", "signature field")],
             "amber", "Key and signature are swapped.",
             "The key file holds a signature and the signature file a key: exchange the two."),
        ]
        w = self.window
        w.show(SIGNATURE_TAB, lambda c: c.pixel(*PUBLIC_KEY_FIELD) != PANEL, "the signature tab")
        for name, drops, colour, sentence, detail in cases:
            with self.subTest(name):
                # A file of no account first: no verdict stands when the case starts.
                w.drop(w.write("placeholder.bin", b"x"), at=ZONE)
                self.wait_for_sentence("amber", "File selected: " + os.path.join(w.files, "placeholder.bin"),
                                       "the placeholder")
                for what, where in drops:
                    w.drop(files[what], at=TARGETS[where])
                w.click(VERIFY_SIGNATURE)
                self.wait_for_sentence(colour, sentence, name, detail)

    def test_a_signed_checksum_list_through_its_fields(self):
        """The file dropped on the zone, the list and its key onto their
        fields, the signature beside the list taken with "Use it": green,
        with the list's signer under it. Then a list changed after signing,
        Enter in its field: red."""
        lists = os.path.join(SOURCE, "tests", "fixtures", "signed_lists")
        with open(os.path.join(lists, "signers.txt")) as f:
            _, fingerprint, user_id = next(line for line in f if line.startswith("release\t")).rstrip("\n").split("\t")
        w = self.window

        def lengths_under_the_result(capture, count):
            """The lengths of the first count lines under the result line,
            each without the descenders of the line above it."""
            x, y, width, _ = DETAIL_LINE
            return [w.text_length(capture, (x, y + 1 + n * DETAIL_LINE_STEP, width, DETAIL_LINE_STEP - 1),
                              lambda p: min(p) > 200) for n in range(count)]

        def select(name):
            w.drop(os.path.join(lists, name), at=ZONE)
            self.wait_for_sentence("amber", "File selected: " + os.path.join(lists, name), f"{name} selected")

        select("b.iso")
        w.show(LIST_SOURCE, lambda c: c.pixel(*LIST_FIELD) != PANEL, "the list's fields")
        w.drop(os.path.join(lists, "SHA256SUMS"), at=LIST_FIELD)
        w.wait_until(lambda c: c.count_near(USE_IT_BUTTON, SMALL_BUTTON_BLUE) > 300,
                     "Use it offered for the signature beside the list")
        w.drop(os.path.join(lists, "release.asc"), at=LIST_KEY_FIELD)
        w.click(USE_IT)
        # The offer taken, its row is gone, and the list's line for the file
        # stands in its place before any check.
        line = "Line 2 of SHA256SUMS: SHA-256"
        w.wait_until(lambda c: w.text_length(c, LIST_LINE, lambda p: min(p) > 200) == len(line),
                     "the list's line for b.iso")
        w.click(VERIFY_HASH)
        signer = f"Key fingerprint {fingerprint}, user ID: {user_id}"
        w.wait_until(lambda c: (w.result_colour(c) == "green"
                                and w.sentence_length(c, "green") == len("Hash matches. File integrity verified.")
                                and lengths_under_the_result(c, 4) == [len(line), 64, len("SHA256SUMS is signed by:"),
                                                                       len(signer)]),
                     "the list's chain holds, its signer named")

        # The key and the signature stay; a.iso's own line in the changed
        # list is as signed, yet the list is not the one that was signed.
        select("a.iso")
        w.drop(os.path.join(lists, "SHA256SUMS-changed"), at=LIST_FIELD)
        w.click(LIST_FIELD)
        w.press("Return")
        self.wait_for_sentence("red", "Checksum list signature invalid. The list may have been tampered with.",
                               "a list changed after signing")

    def test_keys_as_people_press_them(self):
        content = b"holiday pictures\n" * 100
        digest = hashlib.sha256(content).hexdigest()
        other = hashlib.sha256(b"another file").hexdigest()
        w = self.window
        w.drop(w.write("pictures.tar", content), at=(300, 100))

        def replace_on_a_busy_machine():
            # Ctrl+A and the new digest all reach the program between two of
            # its frames: a press and its release in one frame is not lost.
            w.click(HASH_FIELD)
            # (xdotool types in order only with a pause between keys.)
            w.all_between_two_frames(lambda: (w.x.xdotool("key", "ctrl+a"),
                                              w.x.xdotool("type", "--delay", "10", digest)))
            w.click(VERIFY_HASH)

        def paste_held_a_little():
            # 0.4 s is under the X server's 0.66 s repeat delay: one paste.
            w.copy_to_clipboard(digest)
            w.click(HASH_FIELD)
            w.press("ctrl+a")
            w.press("ctrl+v", hold=0.4)
            w.click(VERIFY_HASH)

        def enter_in_the_field():
            w.click(HASH_FIELD)
            w.press("ctrl+a")
            w.type(digest)
            w.press("Return")

        cases = [("Ctrl+A and a new digest between two frames", replace_on_a_busy_machine),
                 ("Ctrl+V held for 0.4 s", paste_held_a_little),
                 ("Enter in the digest field", enter_in_the_field)]
        for name, act in cases:
            with self.subTest(name):
                # Another digest first, and a verdict on it.
                w.click(HASH_FIELD)
                w.press("ctrl+a")
                w.type(other)
                w.click(VERIFY_HASH)
                w.wait_for_result("red", f"{name}: the other digest")
                act()
                w.wait_for_result("green", name)
                # Off the field, so that the next case starts as a person's would.
                w.click(BELOW_PANEL)

    def test_enter_in_a_path_field_verifies(self):
        files = self.signed_release()
        w = self.window
        w.show(SIGNATURE_TAB, lambda c: c.pixel(*PUBLIC_KEY_FIELD) != PANEL, "the signature tab")
        w.drop(files["key"], at=PUBLIC_KEY_FIELD)
        w.drop(files["signature"], at=SIGNATURE_FIELD)
        for field in (PUBLIC_KEY_FIELD, SIGNATURE_FIELD):
            with self.subTest(field=field):
                # The release chosen anew: its File selected line, no verdict.
                w.drop(files["release"], at=ZONE)
                self.wait_for_sentence("amber", "File selected: " + files["release"], "the release")
                w.click(field)
                w.press("Return")
                self.wait_for_sentence("green", "Signature valid. File is authentic.", "Enter in a path field")

    def test_smallest_window_keeps_the_icon_beside_the_text(self):
        w = self.window
        d = display.Display(w.x.name)
        try:
            hints = d.create_resource_object("window", w.wid).get_wm_normal_hints()
        finally:
            d.close()
        self.assertEqual((hints.min_width, hints.min_height), (640, 420))
        w.drop(w.write("report.pdf", b"%PDF-1.7\n" * 100), at=ZONE)
        for width, height in ((1200, 800), (640, 420)):
            with self.subTest(size=(width, height)):
                w.x.xdotool("windowsize", str(w.wid), str(width), str(height))
                w.wait_until(lambda c: (c.width, c.height) == (width, height), "the new size")
                # The icon turns: what moves between two pictures is the
                # icon, and it all lies in the drop zone's right end, where
                # no text is. The zone spans 8 px in from both sides, minus
                # the scroll bar when the window scrolls. Two pictures in a
                # row are compared for as long as the program draws frames:
                # on a busy machine the text of the drop may still be coming.
                right = width - 8 - (14 if height < 800 else 0)
                last = [w.capture()]

                def turned_alone(capture):
                    moved = [(x, y) for y in range(height) for x in range(width)
                             if last[0].pixel(x, y) != capture.pixel(x, y)]
                    last[0] = capture
                    return (len(moved) > 200 and min(x for x, _ in moved) >= right - 200
                            and max(x for x, _ in moved) <= right and min(y for _, y in moved) >= 29
                            and max(y for _, y in moved) <= 229)
                w.wait_until(turned_alone, "the icon turning within the drop zone's right end, nothing else moving")


if __name__ == "__main__":
    run_tests("--exe", "--source")
