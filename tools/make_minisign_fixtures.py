#!/usr/bin/python3
"""Writes the minisign and signify fixtures in tests/fixtures/known_answers/.

Every key and signature is made by the tools themselves, not by this
program's code or OpenSSL, and each valid one (and each forgery) is put to
the same tool's -V before anything is written:

  minisign          minisign's prehashed form ("ED", BLAKE2b-512)   minisign
  minisign-legacy   minisign's legacy form ("Ed", over the bytes)  minisign -l
  signify           signify ("Ed", over the bytes, no trusted comment)  signify-openbsd

In each folder: public.pub and other-public.pub, two unrelated keys;
data.sig and empty.sig over ../data.txt and ../empty.txt; other-key.sig over
data.txt by the other key; bitflip.sig, data.sig with one bit of its
signature flipped and its base64 written again; renumbered.sig, data.sig
whose key number differs from its key's in the last byte alone;
truncated.sig, data.sig less the last character of its base64 line;
garbled.sig, data.sig with a "!" in its base64. minisign's folders add tampered-comment.sig, data.sig whose
trusted comment was changed after signing.

minisign-impostor holds what a signer line must not be fooled by: public.pub,
a publisher's key; impostor.pub and impostor.sig, another key and its
signature over data.txt, both with the key number rewritten to
public.pub's (minisign -V accepts the pair: the number is no part of what
is signed); and escape-comment.sig, public.pub's signature over data.txt
whose trusted comment holds a terminal's escape sequences (erase the line,
go back to its start: minisign refuses a carriage return).

Install the tools (needed here only, never by the tests), then run it from
the repository's root and commit the result:

  apt-get install minisign signify-openbsd
  /usr/bin/python3 tools/make_minisign_fixtures.py [FOLDER...]

With folder names, only those folders are made anew.

Keys are new on each run, so the bytes change; the outcome of every fixture
does not, and tests/core/test_verifier_known_answers.cpp pins those outcomes.
The secret keys never leave a temporary folder.
"""

import base64
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures" / "known_answers"
TRUSTED_COMMENT = "file:data.txt for Quorvanta's tests"


def run(*args, ok=True):
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True)
    if ok and done.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed: {done.stderr.decode(errors='replace')}")
    return done.returncode == 0


def need(tool):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is missing: apt-get install minisign signify-openbsd")


class Minisign:
    def __init__(self, legacy):
        self.legacy = legacy

    def keys(self, secret, public):
        run("minisign", "-G", "-W", "-f", "-s", secret, "-p", public)

    def sign(self, secret, data, signature):
        extra = ["-l"] if self.legacy else []
        run("minisign", "-S", *extra, "-s", secret, "-m", data, "-x", signature, "-t", TRUSTED_COMMENT)

    def verifies(self, public, data, signature):
        return run("minisign", "-V", "-q", "-p", public, "-m", data, "-x", signature, ok=False)

    algorithm = property(lambda self: b"Ed" if self.legacy else b"ED")


class Signify:
    legacy = True
    algorithm = b"Ed"

    def keys(self, secret, public):  # signify wants NAME.sec beside NAME.pub
        run("signify-openbsd", "-G", "-n", "-s", secret, "-p", public)

    def sign(self, secret, data, signature):
        run("signify-openbsd", "-S", "-s", secret, "-m", data, "-x", signature)

    def verifies(self, public, data, signature):
        return run("signify-openbsd", "-V", "-q", "-p", public, "-m", data, "-x", signature, ok=False)


def rewrite_payload(text, change):
    """The signature file with its first base64 line decoded, changed and encoded again."""
    lines = text.split("\n")
    lines[1] = base64.b64encode(change(bytearray(base64.b64decode(lines[1], validate=True)))).decode()
    return "\n".join(lines)


def flip_signature_bit(payload):
    payload[2 + 8 + 20] ^= 0x10  # inside the 64 signature bytes
    return payload


def flip_last_key_number_byte(payload):
    payload[2 + 7] ^= 0x01  # the key number's last byte, which both tools print first
    return payload


def make(folder_name, tool):
    folder = FIXTURES / folder_name
    data, empty, bitflipped = FIXTURES / "data.txt", FIXTURES / "empty.txt", FIXTURES / "data-bitflip.txt"
    with tempfile.TemporaryDirectory() as scratch:
        s = pathlib.Path(scratch)
        tool.keys(s / "public.sec", s / "public.pub")
        tool.keys(s / "other-public.sec", s / "other-public.pub")
        tool.sign(s / "public.sec", data, s / "data.sig")
        tool.sign(s / "public.sec", empty, s / "empty.sig")
        tool.sign(s / "other-public.sec", data, s / "other-key.sig")

        signed = (s / "data.sig").read_text()
        if base64.b64decode(signed.split("\n")[1])[:2] != tool.algorithm:
            sys.exit(f"{folder_name}: the tool did not sign with {tool.algorithm!r}")
        (s / "bitflip.sig").write_text(rewrite_payload(signed, flip_signature_bit))
        (s / "renumbered.sig").write_text(rewrite_payload(signed, flip_last_key_number_byte))
        lines = signed.split("\n")
        (s / "truncated.sig").write_text("\n".join([lines[0], lines[1][:-1]] + lines[2:]))
        (s / "garbled.sig").write_text("\n".join([lines[0], lines[1][:10] + "!" + lines[1][11:]] + lines[2:]))
        forged = {"bitflip.sig", "renumbered.sig", "truncated.sig", "garbled.sig"}
        if tool is not SIGNIFY:
            lines[2] = lines[2].replace("tests", "releases")
            (s / "tampered-comment.sig").write_text("\n".join(lines))
            forged.add("tampered-comment.sig")

        public = s / "public.pub"
        for sig, over in (("data.sig", data), ("empty.sig", empty)):
            if not tool.verifies(public, over, s / sig):
                sys.exit(f"{folder_name}: the tool refuses its own {sig}")
        if not tool.verifies(s / "other-public.pub", data, s / "other-key.sig"):
            sys.exit(f"{folder_name}: the tool refuses other-key.sig")
        refused = [(public, bitflipped, s / "data.sig"), (public, data, s / "other-key.sig")]
        refused += [(public, data, s / name) for name in sorted(forged)]
        for key, over, sig in refused:
            if tool.verifies(key, over, sig):
                sys.exit(f"{folder_name}: the tool accepts the forgery {sig.name} over {over.name}")

        folder.mkdir(parents=True, exist_ok=True)
        for name in ["public.pub", "other-public.pub", "data.sig", "empty.sig", "other-key.sig"] + sorted(forged):
            shutil.copyfile(s / name, folder / name)


SIGNIFY = Signify()

# A trusted comment that would redraw a terminal's line to show another key
# number, were it printed as it is.
ESCAPE_COMMENT = "file:data.txt \x1b[2K\x1b[1GKey number 0123456789ABCDEF"


def make_impostor(folder_name):
    folder = FIXTURES / folder_name
    data = FIXTURES / "data.txt"
    tool = Minisign(legacy=False)
    with tempfile.TemporaryDirectory() as scratch:
        s = pathlib.Path(scratch)
        tool.keys(s / "public.sec", s / "public.pub")
        tool.keys(s / "impostor.sec", s / "impostor.pub")
        tool.sign(s / "impostor.sec", data, s / "impostor-own.sig")
        run("minisign", "-S", "-s", s / "public.sec", "-m", data, "-x", s / "escape-comment.sig",
            "-t", ESCAPE_COMMENT)
        number = base64.b64decode((s / "public.pub").read_text().split("\n")[1])[2:10]

        def borrow(payload):
            payload[2:10] = number
            return payload

        (s / "impostor.pub").write_text(rewrite_payload((s / "impostor.pub").read_text(), borrow))
        (s / "impostor.sig").write_text(rewrite_payload((s / "impostor-own.sig").read_text(), borrow))
        if not tool.verifies(s / "impostor.pub", data, s / "impostor.sig"):
            sys.exit(f"{folder_name}: minisign refuses the impostor's signature with its key")
        if tool.verifies(s / "public.pub", data, s / "impostor.sig"):
            sys.exit(f"{folder_name}: minisign accepts the impostor's signature with the publisher's key")
        if not tool.verifies(s / "public.pub", data, s / "escape-comment.sig"):
            sys.exit(f"{folder_name}: minisign refuses escape-comment.sig")
        if ESCAPE_COMMENT not in (s / "escape-comment.sig").read_text():
            sys.exit(f"{folder_name}: minisign did not keep the trusted comment as given")
        folder.mkdir(parents=True, exist_ok=True)
        for name in ("public.pub", "impostor.pub", "impostor.sig", "escape-comment.sig"):
            shutil.copyfile(s / name, folder / name)

if __name__ == "__main__":
    need("minisign")
    need("signify-openbsd")
    makers = {
        "minisign": lambda: make("minisign", Minisign(legacy=False)),
        "minisign-legacy": lambda: make("minisign-legacy", Minisign(legacy=True)),
        "signify": lambda: make("signify", SIGNIFY),
        "minisign-impostor": lambda: make_impostor("minisign-impostor"),
    }
    for name in sys.argv[1:] or list(makers):
        if name not in makers:
            sys.exit(f"no such folder: {name} (one of {', '.join(makers)})")
        makers[name]()
    print(f"written under {FIXTURES}")
