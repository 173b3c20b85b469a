#!/usr/bin/python3
"""Writes the OpenPGP fixtures in tests/fixtures/known_answers/openpgp/.

Every key and signature is made by GnuPG or Sequoia, never by this program's
code or librnp, and every pair in CASES below is put to gpgv (and to
`sq verify`, where sq can say it) before anything is written: the script
stops when a tool's answer is not the expected one.

Keys (public parts only; NAME.asc armored, NAME.gpg binary):

  rsa.asc, rsa.gpg          RSA 3072, by gpg
  p256.asc                  ECDSA NIST P-256, by gpg
  p384.asc                  ECDSA NIST P-384, by gpg
  ed25519.asc, ed25519.gpg  Ed25519, by gpg
  sq.asc                    made by `sq key generate`: a certify-only Ed25519
                            primary key, the signatures made by its subkey
  certsub.asc               by gpg: an Ed25519 primary key that only
                            certifies, and an RSA 3072 subkey that signs
  keyring.gpg               rsa, p256, ed25519 and sq in one binary file
  certsub-badbinding.asc    certsub.asc with one bit of its subkey's binding
                            signature flipped: the subkey is not the key's
  expired-before.asc        made 2024-01-01, expired 2024-02-01 by a newer
                            self-signature; it signed on 2024-03-01
  expired-after.asc         made 2024-01-01, expired 2024-06-01; it signed
                            on 2024-03-01, while it was alive
  revoked.asc               with its revocation certificate ("no reason")
  rsa-truncated.asc         rsa.asc cut in the middle of its base64
  gnupg1.asc                RSA 2048, by GnuPG 1.4, whose signatures name
                            their key by key ID alone (no issuer fingerprint)
  KEYS                      an Apache project's KEYS file: a few lines of
                            text, then for rsa, p256, p384, ed25519, certsub
                            and gnupg1 what `gpg --list-sigs` prints and the
                            armored key
  rsa-gnupg1.gpg            rsa and gnupg1 in one binary file
  rsa-bom.asc               rsa.asc after a UTF-8 byte-order mark
  rsa-after-text.asc        rsa.asc after a line of text and a blank line
  rsa-secret.asc            rsa's secret key, armored (not a public key)
  encsub.asc                an Ed25519 primary key that only certifies and an
                            RSA subkey that signed, then was changed to
                            encrypt only (gpg --edit-key change-usage)
  certonly.asc              an Ed25519 key that signed, then was changed to
                            certify only
  revoked-nr.asc            made 2024-01-01, revoked on 2024-06-01 with
                            reason 0 ("no reason specified")
  revsub.asc                a certify-only primary key whose Ed25519 signing
                            subkey was revoked on 2024-06-01 with reason 0
  uids.asc                  two user IDs, neither flagged primary: gpg shows
                            the second, whose self-signature is newer
  escape-uid.asc            a user ID with a terminal's escape sequences in it
  bound-twice-signer.asc    by sq: a certify-only primary key and an Ed25519
                            subkey that signs
  bound-twice.asc           another certificate that binds the same subkey
                            (sq key adopt), then lets it do nothing (gpg
                            change-usage), followed by bound-twice-signer.asc

Data (beside ../data.txt, ../data-bitflip.txt and ../empty.txt):

  text-lf.txt, text-crlf.txt  the same lines ended by LF and by CRLF

Signatures over ../data.txt unless said otherwise (.sig binary, .asc armored):

  data-rsa.sig, data-rsa.asc, data-p256.sig, data-p384.asc, data-ed25519.sig,
  data-certsub.sig          by gpg, one for each key type
  data-sq.asc               by `sq sign`
  empty-ed25519.sig         over ../empty.txt
  text-mode.sig             gpg --textmode over text-lf.txt: good over the
                            CRLF text too
  text-binary.sig           a binary signature over text-lf.txt: bad over the
                            CRLF text
  multi.sig                 gpg -u rsa -u ed25519: two signatures in one file
  good-and-flipped.sig      p256's good signature, then ed25519's with one bit
                            of its value flipped
  bitflip-ed25519.sig       data-ed25519.sig with one bit of its value flipped
  bitflip-rsa.asc           data-rsa.sig with one bit of its value flipped,
                            armored again
  other-key.sig             by a key whose public part is in no file here
  data-expired-before.sig, data-expired-after.sig, data-revoked.sig
                            by the keys of the same names
  data-sha1.sig             by rsa, with SHA-1 (gpg --digest-algo SHA1)
  retired.asc               made 2024-01-01, revoked by sq as superseded on
                            2024-06-01 (a revocation that leaves the key's
                            earlier signatures standing)
  data-retired-before.sig, data-retired-after.sig
                            by retired.asc on 2024-03-01 and on 2024-07-01
  expired-signature.sig     by expired-after while it was valid, with a
                            lifetime of one day of its own: long expired
  truncated.asc             data-rsa.asc cut in the middle of its base64
  junk.asc                  an armor header and footer around text that is
                            not an OpenPGP packet
  reissued-ed25519.sig      data-ed25519.sig with the key ID in its unhashed
                            area rewritten to rsa's: its hashed issuer
                            fingerprint still names ed25519
  data-gnupg1.sig, data-gnupg1-v3.sig
                            by gnupg1: a version 4 signature whose only issuer
                            is the unhashed key ID, and a version 3 one
  reissued-gnupg1.sig, reissued-gnupg1-v3.sig
                            the same two with their key ID rewritten to rsa's
  data-encsub.sig, data-certonly.sig
                            by encsub's subkey and certonly's key while they
                            could sign
  data-revoked-nr.sig, data-revsub.sig
                            made on 2024-03-01, before the revocations
  data-uids.sig             by uids
  data-bound-twice.asc      by bound-twice-signer's subkey (sq sign)
  data-escape-uid.sig       by escape-uid
  future.sig                by ed25519, dated 2099-01-01, with no expiry
  two-blocks-good-bad.asc   data-rsa.asc followed by bitflip-rsa.asc
  two-blocks-other-good.asc other-key.sig armored, followed by data-rsa.asc
  six-signers.asc           by rsa, p256, p384, ed25519, certsub and gnupg1
                            at once, armored (gpg and gpg1, joined)
  data-rsa-after-text.asc   data-rsa.asc after a line of text
  data-rsa-message.asc      data-rsa.sig armored as "PGP MESSAGE", as some
                            tools write a detached signature
  clearsigned.asc           data.txt cleartext-signed by rsa (gpg --clearsign)
  inline-signed.gpg, inline-signed.asc
                            data.txt signed inline by rsa (gpg --sign, binary
                            and armored)

The packet rewriter below changes only what no signature covers: the
unhashed area of a version 4 signature, the key ID of a version 3 one, a
signature value's bit, and armor.

signers.txt: for every pair of CASES where gpgv checked a good signature by a
key in the key file (VALIDSIG and no BADSIG), one tab-separated line for each
good signature, in the file's order: SIGFILE KEYFILE DATAFILE FINGERPRINT
PRIMARY UID: the fingerprint of the key (or subkey) that signed and of its
primary key, as gpgv's VALIDSIG gives them, and the primary user ID of its
key, as gpg --with-colons gives it. Paths are relative to openpgp/.

Install the tools (needed here only, never by the tests), then run it from
the repository's root and commit the result:

  apt-get install gnupg gpgv gnupg1 sq
  /usr/bin/python3 tools/make_openpgp_fixtures.py

Keys are new on each run, so the bytes and fingerprints change; the outcome
of every pair does not. Every gpg call gets a GNUPGHOME of its own inside a
temporary folder, which the secret keys never leave.
"""

import base64
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
KNOWN = ROOT / "tests" / "fixtures" / "known_answers"
FOLDER = KNOWN / "openpgp"

TEXT_LINES = ["Quorvanta OpenPGP text-mode data.", "A second line,", "", "and a last one after a blank line."]

# (data file, signature file, key file, outcome, what gpgv says, whether sq accepts)
# Paths are relative to openpgp/. gpgv's word is the one gpgv_verdict() gives;
# None for sq where sq cannot say it (the key or signature is not OpenPGP).
CASES = [
    ("../data.txt", "data-rsa.sig", "rsa.asc", "Valid", "good", True),
    ("../data.txt", "data-rsa.asc", "rsa.gpg", "Valid", "good", True),
    ("../data.txt", "data-p256.sig", "p256.asc", "Valid", "good", True),
    ("../data.txt", "data-p384.asc", "p384.asc", "Valid", "good", True),
    ("../data.txt", "data-ed25519.sig", "ed25519.gpg", "Valid", "good", True),
    ("../empty.txt", "empty-ed25519.sig", "ed25519.asc", "Valid", "good", True),
    ("../data.txt", "data-sq.asc", "sq.asc", "Valid", "good", True),
    ("../data.txt", "data-certsub.sig", "certsub.asc", "Valid", "good", True),
    ("../data.txt", "data-ed25519.sig", "keyring.gpg", "Valid", "good", True),
    ("../data.txt", "data-sq.asc", "keyring.gpg", "Valid", "good", True),
    ("text-lf.txt", "text-mode.sig", "ed25519.asc", "Valid", "good", True),
    ("text-crlf.txt", "text-mode.sig", "ed25519.asc", "Valid", "good", True),
    ("text-lf.txt", "text-binary.sig", "ed25519.asc", "Valid", "good", True),
    ("text-crlf.txt", "text-binary.sig", "ed25519.asc", "Invalid", "bad", False),
    ("../data.txt", "multi.sig", "rsa.asc", "Valid", "good", True),
    ("../data.txt", "multi.sig", "ed25519.asc", "Valid", "good", True),
    ("../data.txt", "multi.sig", "keyring.gpg", "Valid", "good", True),
    ("../data.txt", "multi.sig", "p384.asc", "AnotherKey", "no-key", False),
    ("../data.txt", "good-and-flipped.sig", "keyring.gpg", "Invalid", "bad", False),
    ("../data.txt", "good-and-flipped.sig", "p256.asc", "Valid", "good", True),
    ("../data-bitflip.txt", "data-rsa.sig", "rsa.asc", "Invalid", "bad", False),
    ("../data-bitflip.txt", "data-sq.asc", "sq.asc", "Invalid", "bad", False),
    ("../data.txt", "bitflip-ed25519.sig", "ed25519.asc", "Invalid", "bad", False),
    ("../data.txt", "bitflip-rsa.asc", "rsa.asc", "Invalid", "bad", False),
    ("../data.txt", "other-key.sig", "rsa.asc", "AnotherKey", "no-key", False),
    ("../data.txt", "other-key.sig", "keyring.gpg", "AnotherKey", "no-key", False),
    ("../data.txt", "data-ed25519.sig", "rsa.asc", "AnotherKey", "no-key", False),
    ("../data.txt", "data-certsub.sig", "certsub-badbinding.asc", "AnotherKey", "no-key", False),
    ("../data.txt", "data-expired-before.sig", "expired-before.asc", "KeyExpired", "expired-key", False),
    ("../data.txt", "data-expired-after.sig", "expired-after.asc", "Valid", "expired-key", True),
    ("../data.txt", "data-revoked.sig", "revoked.asc", "KeyRevoked", "revoked-key", False),
    # gpgv 2.2 lets sq's revocation pass unremarked: sq's word decides these two.
    ("../data.txt", "data-retired-before.sig", "retired.asc", "Valid", "good", True),
    ("../data.txt", "data-retired-after.sig", "retired.asc", "KeyRevoked", "good", False),
    ("../data.txt", "expired-signature.sig", "expired-after.asc", "SignatureExpired", "expired-signature", False),
    ("../data.txt", "data-sha1.sig", "rsa.asc", "HashRefused", "good", False),
    ("../data.txt", "truncated.asc", "rsa.asc", "Damaged", "damaged", False),
    ("../data.txt", "junk.asc", "rsa.asc", "Damaged", "damaged", False),
    ("../data.txt", "../minisign/data.sig", "rsa.asc", "KindsDiffer", "damaged", None),
    ("../data.txt", "data-ed25519.sig", "../ed25519/public.pem", "KindsDiffer", "no-key", None),
    ("../data.txt", "data-rsa.sig", "rsa-truncated.asc", "KeyLoadFailed", "no-key", False),
    # The key the signature verified under, never the one its unhashed key ID
    # claims: gpg and sq look the key up by the hashed issuer fingerprint too.
    ("../data.txt", "reissued-ed25519.sig", "KEYS", "Valid", "good", True),
    # gpgv falls back on the key ID here and blames rsa; the signature
    # itself says ed25519 made it.
    ("../data.txt", "reissued-ed25519.sig", "rsa.asc", "AnotherKey", "bad", False),
    ("../data.txt", "data-gnupg1.sig", "gnupg1.asc", "Valid", "good", True),
    # sq refuses every version 3 signature by its policy; librnp and gpgv take them.
    ("../data.txt", "data-gnupg1-v3.sig", "gnupg1.asc", "Valid", "good", False),
    # With only a key ID to go by, gpgv and sq try the key it names, and
    # fail; each key of the key file is tried here, and gnupg1's holds.
    ("../data.txt", "reissued-gnupg1.sig", "rsa-gnupg1.gpg", "Valid", "bad", False),
    ("../data.txt", "reissued-gnupg1-v3.sig", "rsa-gnupg1.gpg", "Valid", "bad", False),
    ("../data.txt", "reissued-gnupg1.sig", "rsa.asc", "Invalid", "bad", False),
    # Keys that may not sign.
    ("../data.txt", "data-encsub.sig", "encsub.asc", "KeyCannotSign", "no-key", False),
    ("../data.txt", "data-certonly.sig", "certonly.asc", "KeyCannotSign", "no-key", False),
    # Revoked with no reason given: no signature stands, whenever made.
    ("../data.txt", "data-revoked-nr.sig", "revoked-nr.asc", "KeyRevoked", "revoked-key", False),
    ("../data.txt", "data-revsub.sig", "revsub.asc", "KeyRevoked", "revoked-key", False),
    # A subkey bound by two certificates, the first of which does not let it
    # sign: gpgv takes that one ("Wrong key usage"), sq the one that does.
    ("../data.txt", "data-bound-twice.asc", "bound-twice-signer.asc", "Valid", "good", True),
    ("../data.txt", "data-bound-twice.asc", "bound-twice.asc", "Valid", "no-key", True),
    ("../data.txt", "data-escape-uid.sig", "escape-uid.asc", "Valid", "good", True),
    # gpg's primary user ID: the one with the newest self-signature.
    ("../data.txt", "data-uids.sig", "uids.asc", "Valid", "good", True),
    ("../data.txt", "future.sig", "ed25519.asc", "SignatureFromFuture", "good", False),
    # Several armor blocks, each read.
    # sq is content with one good signature, and refuses one by a key it
    # lacks; gpgv, as the rule here, fails a bad one and leaves aside the
    # one it has no key for.
    ("../data.txt", "two-blocks-good-bad.asc", "rsa.asc", "Invalid", "bad", True),
    ("../data.txt", "two-blocks-other-good.asc", "rsa.asc", "Valid", "good", False),
    ("../data.txt", "six-signers.asc", "KEYS", "Valid", "good", True),
    ("../data.txt", "six-signers.asc", "ed25519.asc", "Valid", "good", True),
    # Files as projects publish them.
    ("../data.txt", "data-rsa.sig", "KEYS", "Valid", "good", True),
    ("../data.txt", "data-certsub.sig", "KEYS", "Valid", "good", True),
    # sq reads no key after a byte-order mark (gpgv is given the packets).
    ("../data.txt", "data-rsa.sig", "rsa-bom.asc", "Valid", "good", False),
    ("../data.txt", "data-rsa.sig", "rsa-after-text.asc", "Valid", "good", True),
    ("../data.txt", "data-rsa-after-text.asc", "rsa.asc", "Valid", "good", True),
    ("../data.txt", "data-rsa-message.asc", "rsa.asc", "Valid", "good", True),
    # Of the family, but no detached signature or public key: named as what
    # they are. gpgv says "not a detached signature", and "expected public
    # key but found secret key"; sq wants a detached signature, and takes
    # the public part of a secret key.
    ("../data.txt", "clearsigned.asc", "rsa.asc", "ClearSigned", "damaged", None),
    ("../data.txt", "inline-signed.gpg", "rsa.asc", "InlineSigned", "damaged", False),
    ("../data.txt", "inline-signed.asc", "rsa.asc", "InlineSigned", "damaged", False),
    ("../data.txt", "data-rsa.sig", "rsa-secret.asc", "SecretKey", "damaged", None),
]

# The expired keys' story, in gpg's --faked-system-time form.
MADE, EXPIRY_SET, SIGNED = "20240101T000000!", "20240102T000000!", "20240301T000000!"
DAY = 86400
# name: (user ID's name, lifetime from 2024-01-02: to Feb 1, to Jun 1)
EXPIRES = {"expired-before": ("Expired Before", 30 * DAY), "expired-after": ("Expired After", 151 * DAY)}
AT_SIGNING = "20240301T000100!"  # a minute after they signed
# The retired key's story: retired on 2024-06-01, between its two signatures.
RETIRED, AFTER_RETIRED = "2024-06-01T00:00:00Z", "20240701T000000!"
# The keys revoked with reason 0 ("no reason specified"), after they signed.
REVOKED = "20240601T000000!"
ESCAPE_UID = "Quorvanta Test \x1b[31mRed\x1b[0m <escape@example.org>"
# A signature's date that no test run will reach.
FUTURE = "20990101T000000!"

KEYS_HEADER = """This file contains the PGP keys of developers who have signed releases
of Quorvanta.

Users: gpg --import KEYS

Developers:
        (gpg --list-sigs <your name> && gpg --armor --export <your name>) >> KEYS

"""


def run(*args, ok=True):
    done = subprocess.run([str(a) for a in args], stdin=subprocess.DEVNULL, capture_output=True)
    if ok and done.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed: {done.stderr.decode(errors='replace')}")
    return done


def need(tool):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is missing: apt-get install gnupg gpgv gnupg1 sq")


class Home:
    """A GNUPGHOME of its own inside the temporary folder."""

    def __init__(self, scratch, name):
        self.path = scratch / f"home-{name}"
        self.path.mkdir(mode=0o700)

    def gpg(self, *args, when=None, ok=True):
        faked = ["--faked-system-time", when] if when else []
        return run("gpg", "--homedir", self.path, "--batch", "--no-tty", "--pinentry-mode", "loopback",
                   "--passphrase", "", *faked, *args, ok=ok)

    def edit(self, fpr, answers, when=None):
        """gpg --edit-key, its prompts answered in turn through --command-fd."""
        faked = ["--faked-system-time", when] if when else []
        done = subprocess.run(["gpg", "--homedir", str(self.path), "--no-tty", "--pinentry-mode", "loopback",
                               "--passphrase", "", "--command-fd", "0", "--status-fd", "2", "--expert", *faked,
                               "--edit-key", fpr], input="\n".join(answers + ["save", ""]).encode(),
                              capture_output=True)
        if done.returncode != 0:
            sys.exit(f"gpg --edit-key {fpr} failed: {done.stderr.decode(errors='replace')}")

    def generate(self, uid, algo, usage, when=None):
        self.gpg("--quick-gen-key", uid, algo, usage, "never", when=when)
        return self.fingerprints(uid)[0]

    def fingerprints(self, name):
        """Fingerprints of the primary key and then its subkeys."""
        out = self.gpg("--with-colons", "--list-keys", name).stdout.decode()
        return [line.split(":")[9] for line in out.splitlines() if line.startswith("fpr:")]

    def export(self, fpr, *extra):
        return self.gpg(*extra, "--export", fpr).stdout

    def sign(self, signers, data, out, *extra, when=None):
        users = [arg for fpr in signers for arg in ("-u", fpr)]
        self.gpg(*users, *extra, "--detach-sign", "--output", out, data, when=when)

    def answer(self, answers, *args, when=None):
        """gpg with its prompts answered in turn (pass --command-fd 0)."""
        faked = ["--faked-system-time", when] if when else []
        done = subprocess.run(["gpg", "--homedir", str(self.path), "--no-tty", "--pinentry-mode", "loopback",
                               "--passphrase", "", "--status-fd", "2", *faked, *map(str, args)],
                              input="\n".join(answers + [""]).encode(), capture_output=True)
        if done.returncode != 0:
            sys.exit(f"gpg {' '.join(map(str, args))} failed: {done.stderr.decode(errors='replace')}")
        return done

    def stop(self):
        run("gpgconf", "--homedir", self.path, "--kill", "gpg-agent", ok=False)


class Gnupg1:
    """GnuPG 1.4 with a home of its own: an RSA key, no agent."""

    def __init__(self, scratch):
        self.path = scratch / "home-gnupg1"
        self.path.mkdir(mode=0o700)

    def gpg(self, *args):
        return run("gpg1", "--homedir", self.path, "--batch", "--no-tty", *args)

    def generate(self, name, email):
        parameters = self.path / "key.txt"
        parameters.write_text(f"Key-Type: RSA\nKey-Length: 2048\nKey-Usage: sign\nName-Real: {name}\n"
                              f"Name-Email: {email}\nExpire-Date: 0\n%no-protection\n%commit\n")
        self.gpg("--gen-key", parameters)


# --- OpenPGP packets: just enough to find a signature's value and flip one bit of it.

def packets(blob):
    """(tag, header, body) for each packet of a binary OpenPGP blob."""
    out, i = [], 0
    while i < len(blob):
        ctb = blob[i]
        if not ctb & 0x80:
            sys.exit("not an OpenPGP packet")
        if ctb & 0x40:  # new format
            tag, first = ctb & 0x3F, blob[i + 1]
            if first < 192:
                length, size = first, 2
            elif first < 224:
                length, size = ((first - 192) << 8) + blob[i + 2] + 192, 3
            elif first == 255:
                length, size = int.from_bytes(blob[i + 2:i + 6], "big"), 6
            else:
                sys.exit("partial body lengths are not expected in keys and signatures")
        else:
            tag, kind = (ctb >> 2) & 0x0F, ctb & 3
            width = {0: 1, 1: 2, 2: 4}[kind]
            length, size = int.from_bytes(blob[i + 1:i + 1 + width], "big"), 1 + width
        out.append((tag, blob[i:i + size], bytearray(blob[i + size:i + size + length])))
        i += size + length
    return out


def join(parts):
    return b"".join(bytes(header) + bytes(body) for _, header, body in parts)


def new_header(tag, length):
    """A new-format packet header for a body of this length."""
    if length < 192:
        return bytes([0xC0 | tag, length])
    if length < 8384:
        return bytes([0xC0 | tag, ((length - 192) >> 8) + 192, (length - 192) & 0xFF])
    return bytes([0xC0 | tag, 255]) + length.to_bytes(4, "big")


def reissue(blob, keyid):
    """Each signature packet with the key ID that no signature covers set to
    keyid (16 hexadecimal digits): a version 3 signature's own key ID field,
    or a version 4 one's unhashed area, written as that one issuer
    subpacket. A hashed issuer fingerprint is left as it is."""
    wanted = bytes.fromhex(keyid)
    parts = []
    for tag, header, body in packets(blob):
        if tag == 2 and body[0] == 3:
            body[7:15] = wanted
        elif tag == 2 and body[0] == 4:
            at = 4 + 2 + int.from_bytes(body[4:6], "big")
            end = at + 2 + int.from_bytes(body[at:at + 2], "big")
            body = body[:at] + (10).to_bytes(2, "big") + bytes([9, 16]) + wanted + body[end:]
        parts.append((tag, new_header(tag, len(body)), body))
    return join(parts)


def flip_signature_value(body):
    """Flips one bit in the middle of a v4 signature packet's first MPI."""
    if body[0] != 4:
        sys.exit("a v4 signature was expected")
    at = 4 + 2 + int.from_bytes(body[4:6], "big")  # past the hashed subpackets
    at += 2 + int.from_bytes(body[at:at + 2], "big") + 2  # the unhashed ones, the 16 digest bits
    bits = int.from_bytes(body[at:at + 2], "big")
    body[at + 2 + (bits + 7) // 16] ^= 0x10


def flip_packet(blob, index_of):
    parts = packets(blob)
    flip_signature_value(parts[index_of(parts)][2])
    return join(parts)


# --- ASCII armor, written here so that a changed packet can be armored again.

def crc24(data):
    crc = 0xB704CE
    for byte in data:
        crc ^= byte << 16
        for _ in range(8):
            crc <<= 1
            if crc & 0x1000000:
                crc ^= 0x1864CFB
    return crc & 0xFFFFFF


def armor(blob, kind):
    text = base64.b64encode(blob).decode()
    lines = [f"-----BEGIN PGP {kind}-----", ""]
    lines += [text[i:i + 64] for i in range(0, len(text), 64)]
    lines += ["=" + base64.b64encode(crc24(blob).to_bytes(3, "big")).decode(), f"-----END PGP {kind}-----", ""]
    return "\n".join(lines).encode()


def dearmor(text):
    """The packets of every armor block in the text, one after another."""
    lines = text.decode("utf-8-sig").splitlines()
    blob, at = b"", 0
    while True:
        start = next((i for i in range(at, len(lines)) if lines[i].startswith("-----BEGIN PGP ")), None)
        if start is None:
            return blob
        end = next(i for i in range(start, len(lines)) if lines[i].startswith("-----END PGP "))
        body = lines[lines.index("", start) + 1:end]
        blob += base64.b64decode("".join(line for line in body if not line.startswith("=")))
        at = end + 1


def truncate_armor(text):
    """The armored text cut in the middle of its base64, without its end."""
    lines = text.decode().split("\n")
    half = len(lines) // 2
    return ("\n".join(lines[:half]) + "\n" + lines[half][:len(lines[half]) // 2] + "\n").encode()


# --- What the tools say.

def keyring_for(key_file, scratch):
    """A binary copy of the key file for gpgv, which reads no armor."""
    blob = key_file.read_bytes()
    if b"-----BEGIN PGP" in blob:
        try:
            blob = dearmor(blob)
        except Exception:
            blob = b""  # a damaged armored key: gpgv gets an empty keyring
    copy = scratch / "gpgv" / (key_file.name + ".keyring")
    copy.parent.mkdir(exist_ok=True)
    copy.write_bytes(blob)
    return copy


def status_lines(output):
    return [line[len("[GNUPG:] "):].split(" ") for line in output.decode(errors="replace").splitlines()
            if line.startswith("[GNUPG:] ")]


def gpgv_verdict(status):
    words = {line[0] for line in status}
    if "BADSIG" in words:
        return "bad"
    if "VALIDSIG" in words:
        if "EXPKEYSIG" in words:
            return "expired-key"
        if "REVKEYSIG" in words:
            return "revoked-key"
        if "EXPSIG" in words:
            return "expired-signature"
        return "good" if "GOODSIG" in words else "odd"
    if "ERRSIG" in words:  # no usable key in the keyring for it (NO_PUBKEY says none at all)
        return "no-key"
    return "damaged"


def gpgv(home, key_file, sig, data, scratch):
    done = run("gpgv", "--homedir", home.path, "--status-fd", "1", "--keyring", keyring_for(key_file, scratch),
               sig, data, ok=False)
    status = status_lines(done.stdout)
    shown = [" ".join(line[:2] + (["rc=" + line[6]] if line[0] == "ERRSIG" else [])) for line in status
             if line[0] in ("GOODSIG", "BADSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG", "ERRSIG", "NO_PUBKEY", "NODATA",
                            "KEYEXPIRED", "KEYREVOKED")]
    said = [line for line in done.stderr.decode(errors="replace").splitlines() if line.strip()]
    return gpgv_verdict(status), status, f"exit {done.returncode}: {', '.join(shown) or 'no status'} | {' / '.join(said)}"


def sq_verify(key_file, sig, data):
    done = run("sq", "verify", "--signer-cert", key_file, "--detached", sig, data, ok=False)
    said = [line.strip() for line in (done.stderr + done.stdout).decode(errors="replace").splitlines()
            if line.strip()]
    return done.returncode == 0, f"exit {done.returncode}: {' | '.join(said)}"


def primary_uid(home, key_file, primary_fpr):
    out = home.gpg("--with-colons", "--import-options", "show-only", "--import", key_file).stdout.decode()
    current = None
    for line in out.splitlines():
        fields = line.split(":")
        if fields[0] == "fpr" and current is None:
            current = fields[9]
        elif fields[0] == "pub":
            current = None
        elif fields[0] == "uid" and current == primary_fpr:
            return fields[9]
    sys.exit(f"no user ID for {primary_fpr} in {key_file.name}")


# --- Making the fixtures.

def make(s):
    out = s / "out"
    out.mkdir()
    data, empty = KNOWN / "data.txt", KNOWN / "empty.txt"
    (out / "text-lf.txt").write_bytes(("\n".join(TEXT_LINES) + "\n").encode())
    (out / "text-crlf.txt").write_bytes(("\r\n".join(TEXT_LINES) + "\r\n").encode())
    homes = []

    def home(name):
        homes.append(Home(s, name))
        return homes[-1]

    try:
        maker = home("maker")
        rsa = maker.generate("Quorvanta Test RSA <rsa@example.org>", "rsa3072", "sign")
        p256 = maker.generate("Quorvanta Test P-256 <p256@example.org>", "nistp256", "sign")
        p384 = maker.generate("Quorvanta Test P-384 <p384@example.org>", "nistp384", "sign")
        ed = maker.generate("Quorvanta Test Ed25519 <ed25519@example.org>", "ed25519", "sign")
        certsub = maker.generate("Quorvanta Test Subkey <subkey@example.org>", "ed25519", "cert")
        maker.gpg("--quick-add-key", certsub, "rsa3072", "sign", "never")

        for name, fpr in (("rsa", rsa), ("p256", p256), ("p384", p384), ("ed25519", ed), ("certsub", certsub)):
            blob = maker.export(fpr)
            (out / f"{name}.asc").write_bytes(maker.export(fpr, "--armor"))
            if name in ("rsa", "ed25519"):
                (out / f"{name}.gpg").write_bytes(blob)

        # The binding signature is the packet right after the subkey (tag 14).
        (out / "certsub-badbinding.asc").write_bytes(armor(flip_packet(
            maker.export(certsub), lambda parts: [t for t, _, _ in parts].index(14) + 1), "PUBLIC KEY BLOCK"))
        (out / "rsa-truncated.asc").write_bytes(truncate_armor((out / "rsa.asc").read_bytes()))

        maker.sign([rsa], data, out / "data-rsa.sig")
        maker.sign([rsa], data, out / "data-rsa.asc", "--armor")
        maker.sign([p256], data, out / "data-p256.sig")
        maker.sign([p384], data, out / "data-p384.asc", "--armor")
        maker.sign([ed], data, out / "data-ed25519.sig")
        maker.sign([ed], empty, out / "empty-ed25519.sig")
        maker.sign([certsub], data, out / "data-certsub.sig")
        maker.sign([ed], out / "text-lf.txt", out / "text-mode.sig", "--textmode")
        maker.sign([ed], out / "text-lf.txt", out / "text-binary.sig")
        maker.sign([rsa, ed], data, out / "multi.sig")
        maker.sign([rsa], data, out / "data-sha1.sig", "--digest-algo", "SHA1")

        flipped_ed = flip_packet((out / "data-ed25519.sig").read_bytes(), lambda parts: 0)
        (out / "bitflip-ed25519.sig").write_bytes(flipped_ed)
        (out / "good-and-flipped.sig").write_bytes((out / "data-p256.sig").read_bytes() + flipped_ed)
        (out / "bitflip-rsa.asc").write_bytes(
            armor(flip_packet((out / "data-rsa.sig").read_bytes(), lambda parts: 0), "SIGNATURE"))
        (out / "truncated.asc").write_bytes(truncate_armor((out / "data-rsa.asc").read_bytes()))
        junk = base64.b64encode(b"Quorvanta: these bytes are no OpenPGP packet at all.").decode()
        (out / "junk.asc").write_text(f"-----BEGIN PGP SIGNATURE-----\n\n{junk}\n-----END PGP SIGNATURE-----\n")

        # Sequoia's own key: certify-only primary, a signing subkey, never expiring.
        secret = s / "sq-secret.pgp"
        run("sq", "key", "generate", "--userid", "Quorvanta Test Sequoia <sequoia@example.org>",
            "--expires", "never", "--cannot-encrypt", "--cannot-authenticate", "--export", secret,
            "--rev-cert", s / "sq-secret.rev")
        run("sq", "key", "extract-cert", "--output", out / "sq.asc", secret)
        run("sq", "sign", "--detached", "--signer-key", secret, "--output", out / "data-sq.asc", data)

        sq_binary = run("sq", "dearmor", out / "sq.asc").stdout
        (out / "keyring.gpg").write_bytes(maker.export(rsa) + maker.export(p256) + maker.export(ed) + sq_binary)

        other = home("other")
        other_fpr = other.generate("Quorvanta Test Other <other@example.org>", "ed25519", "sign")
        other.sign([other_fpr], data, out / "other-key.sig")

        for name, (uid_name, lifetime) in EXPIRES.items():
            h = home(name)
            fpr = h.generate(f"Quorvanta Test {uid_name} <{name}@example.org>", "ed25519", "sign", when=MADE)
            h.sign([fpr], data, out / f"data-{name}.sig", when=SIGNED)
            if name == "expired-after":
                # A signature its signer gave a day of life, made while the
                # key was valid: expired since.
                h.sign([fpr], data, out / "expired-signature.sig", "--default-sig-expire", "1d", when=SIGNED)
            h.gpg("--quick-set-expire", fpr, f"seconds={lifetime}", when=EXPIRY_SET)
            (out / f"{name}.asc").write_bytes(h.export(fpr, "--armor"))

        # A key its owner retired (superseded by another) after it signed one
        # file and before it signed another: only the later signature falls.
        retired = home("retired")
        fpr = retired.generate("Quorvanta Test Retired <retired@example.org>", "ed25519", "sign", when=MADE)
        retired.sign([fpr], data, out / "data-retired-before.sig", when=SIGNED)
        retired.sign([fpr], data, out / "data-retired-after.sig", when=AFTER_RETIRED)
        (s / "retired-secret.gpg").write_bytes(retired.gpg("--export-secret-keys", fpr).stdout)
        revocation = run("sq", "revoke", "certificate", "--binary", "--certificate", s / "retired-secret.gpg",
                         "--time", RETIRED, "superseded", "Replaced by a new key").stdout
        (out / "retired.asc").write_bytes(armor(retired.export(fpr) + revocation, "PUBLIC KEY BLOCK"))

        revoked = home("revoked")
        fpr = revoked.generate("Quorvanta Test Revoked <revoked@example.org>", "ed25519", "sign")
        revoked.sign([fpr], data, out / "data-revoked.sig")
        certificate = (revoked.path / "openpgp-revocs.d" / f"{fpr}.rev").read_text()
        certificate = certificate.replace(":-----BEGIN PGP PUBLIC KEY BLOCK-----", "-----BEGIN PGP PUBLIC KEY BLOCK-----")
        (s / "revocation.asc").write_text(certificate)
        revoked.gpg("--import", s / "revocation.asc")
        (out / "revoked.asc").write_bytes(revoked.export(fpr, "--armor"))

        # GnuPG 1.4 names the signing key by its key ID alone, in a version 4
        # signature's unhashed area or a version 3 signature's own field.
        gnupg1 = Gnupg1(s)
        gnupg1.generate("Quorvanta Test GnuPG 1", "gnupg1@example.org")
        (out / "gnupg1.asc").write_bytes(gnupg1.gpg("--armor", "--export").stdout)
        gnupg1.gpg("--detach-sign", "--output", out / "data-gnupg1.sig", data)
        gnupg1.gpg("--force-v3-sigs", "--detach-sign", "--output", out / "data-gnupg1-v3.sig", data)
        (out / "rsa-gnupg1.gpg").write_bytes(maker.export(rsa) + gnupg1.gpg("--export").stdout)

        # Signatures whose unhashed key ID was rewritten to rsa's.
        rsa_keyid = rsa[-16:]
        for name in ("ed25519", "gnupg1", "gnupg1-v3"):
            (out / f"reissued-{name}.sig").write_bytes(reissue((out / f"data-{name}.sig").read_bytes(), rsa_keyid))

        # An Apache project's KEYS file.
        keys = [KEYS_HEADER.encode()]
        for fpr in (rsa, p256, p384, ed, certsub):
            keys += [maker.gpg("--list-sigs", fpr).stdout, maker.export(fpr, "--armor"), b"\n"]
        keys += [gnupg1.gpg("--list-sigs").stdout, gnupg1.gpg("--armor", "--export").stdout]
        (out / "KEYS").write_bytes(b"".join(keys))
        rsa_armored = (out / "rsa.asc").read_bytes()
        (out / "rsa-bom.asc").write_bytes("\ufeff".encode() + rsa_armored)
        (out / "rsa-after-text.asc").write_bytes(b"Quorvanta's release key:\n\n" + rsa_armored)
        (out / "rsa-secret.asc").write_bytes(maker.gpg("--armor", "--export-secret-keys", rsa).stdout)

        maker.sign([ed], data, out / "future.sig", when=FUTURE)
        maker.sign([rsa, p256, p384, ed, certsub], data, s / "five.sig")
        gnupg1.gpg("--detach-sign", "--output", s / "gnupg1-again.sig", data)
        (out / "six-signers.asc").write_bytes(
            armor((s / "five.sig").read_bytes() + (s / "gnupg1-again.sig").read_bytes(), "SIGNATURE"))
        (out / "two-blocks-good-bad.asc").write_bytes((out / "data-rsa.asc").read_bytes() +
                                                      (out / "bitflip-rsa.asc").read_bytes())
        (out / "two-blocks-other-good.asc").write_bytes(armor((out / "other-key.sig").read_bytes(), "SIGNATURE") +
                                                        (out / "data-rsa.asc").read_bytes())
        (out / "data-rsa-after-text.asc").write_bytes(b"The signature of data.txt:\n" +
                                                      (out / "data-rsa.asc").read_bytes())
        (out / "data-rsa-message.asc").write_bytes(armor((out / "data-rsa.sig").read_bytes(), "MESSAGE"))
        maker.gpg("-u", rsa, "--clearsign", "--output", out / "clearsigned.asc", data)
        maker.gpg("-u", rsa, "--sign", "--output", out / "inline-signed.gpg", data)
        maker.gpg("-u", rsa, "--sign", "--armor", "--output", out / "inline-signed.asc", data)

        # Keys that signed, then were told to sign no more: a subkey made
        # encrypt-only, a primary key made certify-only.
        encsub = home("encsub")
        fpr = encsub.generate("Quorvanta Test Encrypting Subkey <encsub@example.org>", "ed25519", "cert")
        encsub.gpg("--quick-add-key", fpr, "rsa3072", "sign", "never")
        encsub.sign([fpr], data, out / "data-encsub.sig")
        encsub.edit(fpr, ["key 1", "change-usage", "S", "E", "Q"])
        (out / "encsub.asc").write_bytes(encsub.export(fpr, "--armor"))
        certonly = home("certonly")
        fpr = certonly.generate("Quorvanta Test Certify Only <certonly@example.org>", "ed25519", "sign")
        certonly.sign([fpr], data, out / "data-certonly.sig")
        certonly.edit(fpr, ["change-usage", "S", "Q"])
        (out / "certonly.asc").write_bytes(certonly.export(fpr, "--armor"))

        # Revoked with reason 0 after they signed: the key itself, and a
        # signing subkey.
        revoked_nr = home("revoked-nr")
        fpr = revoked_nr.generate("Quorvanta Test No Reason <revoked-nr@example.org>", "ed25519", "sign", when=MADE)
        revoked_nr.sign([fpr], data, out / "data-revoked-nr.sig", when=SIGNED)
        certificate = revoked_nr.answer(["y", "0", "", "y"], "--command-fd", "0", "--output", s / "revoked-nr.rev",
                                        "--gen-revoke", fpr, when=REVOKED)
        revoked_nr.gpg("--import", s / "revoked-nr.rev")
        (out / "revoked-nr.asc").write_bytes(revoked_nr.export(fpr, "--armor"))
        revsub = home("revsub")
        fpr = revsub.generate("Quorvanta Test Revoked Subkey <revsub@example.org>", "ed25519", "cert", when=MADE)
        revsub.gpg("--quick-add-key", fpr, "ed25519", "sign", "never", when=MADE)
        revsub.sign([fpr], data, out / "data-revsub.sig", when=SIGNED)
        revsub.edit(fpr, ["key 1", "revkey", "y", "0", "", "y"], when=REVOKED)
        (out / "revsub.asc").write_bytes(revsub.export(fpr, "--armor"))

        # Two user IDs, neither flagged primary; the second one's
        # self-signature is newer.
        uids = home("uids")
        fpr = uids.generate("Quorvanta Test First <first@example.org>", "ed25519", "sign", when=MADE)
        uids.gpg("--quick-add-uid", fpr, "Quorvanta Test Second <second@example.org>", when=SIGNED)
        uids.sign([fpr], data, out / "data-uids.sig")
        (out / "uids.asc").write_bytes(uids.export(fpr, "--armor"))

        # One subkey, two certificates: the second adopts the first's signing
        # subkey, then is told to let it do nothing.
        signer_secret, claimer_secret = s / "bound-signer.pgp", s / "bound-claimer.pgp"
        run("sq", "key", "generate", "--userid", "Quorvanta Test Bound Signer <bound-signer@example.org>",
            "--expires", "never", "--cannot-encrypt", "--cannot-authenticate", "--export", signer_secret)
        run("sq", "key", "generate", "--userid", "Quorvanta Test Bound Claimer <bound-claimer@example.org>",
            "--expires", "never", "--cannot-sign", "--cannot-encrypt", "--cannot-authenticate",
            "--export", s / "claimer-alone.pgp")
        subkey = next(line.split()[1] for line in run("sq", "inspect", signer_secret).stdout.decode().splitlines()
                      if line.strip().startswith("Subkey:"))
        run("sq", "key", "adopt", "--keyring", signer_secret, "--key", subkey, "--output", claimer_secret,
            s / "claimer-alone.pgp")
        claimer = home("bound-claimer")
        claimer.gpg("--import", claimer_secret)
        fpr = claimer.fingerprints("bound-claimer@example.org")[0]
        claimer.edit(fpr, ["key 1", "change-usage", "S", "Q"])
        run("sq", "key", "extract-cert", "--output", out / "bound-twice-signer.asc", signer_secret)
        (out / "bound-twice.asc").write_bytes(claimer.export(fpr, "--armor") +
                                              (out / "bound-twice-signer.asc").read_bytes())
        run("sq", "sign", "--detached", "--signer-key", signer_secret, "--output", out / "data-bound-twice.asc", data)

        # A user ID that would colour a terminal red, were it printed as it is.
        escape = home("escape")
        fpr = escape.generate(ESCAPE_UID, "ed25519", "sign")
        escape.sign([fpr], data, out / "data-escape-uid.sig")
        (out / "escape-uid.asc").write_bytes(escape.export(fpr, "--armor"))

        check(s, out, home("check"))
    finally:
        for h in homes:
            h.stop()


def check(s, out, home):
    """Every pair in CASES put to gpgv and sq; stops on the first surprise."""

    def path(name):
        return (out / name) if (out / name).exists() else (FOLDER / name).resolve()

    signers, report, surprises = [], [], []
    for data, sig, key, outcome, gpgv_expected, sq_expected in CASES:
        verdict, status, gpgv_said = gpgv(home, path(key), path(sig), path(data), s)
        sq_ok, sq_said = sq_verify(path(key), path(sig), path(data))
        if verdict != gpgv_expected:
            surprises.append(f"gpgv says {verdict} ({gpgv_said}) for {sig} {key} {data}, not {gpgv_expected}")
        if sq_expected is not None and sq_ok != sq_expected:
            surprises.append(f"sq {'accepts' if sq_ok else 'refuses'} {sig} {key} {data} ({sq_said})")
        report.append((data, sig, key, outcome, gpgv_said, sq_said))
        if "VALIDSIG" in {line[0] for line in status} and verdict != "bad":
            for line in status:
                if line[0] == "VALIDSIG":
                    signer, primary = line[1], line[10]
                    signers.append("\t".join([sig, key, data, signer, primary, primary_uid(home, keyring_for(path(key), s), primary)]))

    # gpgv judges a key's expiry by today's date; at the time of signing, only
    # the key that expired before it signed is expired.
    for name, expected in (("expired-before", "EXPKEYSIG"), ("expired-after", "GOODSIG")):
        home.gpg("--import", out / f"{name}.asc")
        done = home.gpg("--status-fd", "1", "--verify", out / f"data-{name}.sig", KNOWN / "data.txt",
                        when=AT_SIGNING, ok=False)
        words = {line[0] for line in status_lines(done.stdout)}
        if expected not in words:
            surprises.append(f"gpg at the time of signing does not say {expected} for data-{name}.sig: {words}")
        report.append(("../data.txt", f"data-{name}.sig", f"{name}.asc", "(gpg --verify at 2024-03-01)",
                       f"exit {done.returncode}: {expected}", ""))

    for row in report:
        print(" | ".join(row))
    if surprises:
        sys.exit("\n".join(["a tool disagrees; nothing was written:"] + surprises))
    (out / "signers.txt").write_text("\n".join(signers) + "\n")


def write(out):
    if FOLDER.exists():
        shutil.rmtree(FOLDER)
    shutil.copytree(out, FOLDER)


if __name__ == "__main__":
    for tool in ("gpg", "gpgv", "gpgconf", "gpg1", "sq"):
        need(tool)
    with tempfile.TemporaryDirectory() as scratch:
        s = pathlib.Path(scratch)
        make(s)
        write(s / "out")
    print(f"written under {FOLDER}")
