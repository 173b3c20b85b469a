#!/usr/bin/python3
"""Writes the fixtures of the OpenPGP helper's caps in
tests/fixtures/known_answers/openpgp-caps/, each at a cap and one past it:

  uids-100.gpg, uids-101.gpg   an Ed25519 key with 100 user IDs, and the same
                               key with one more, by gpg (binary)
  data-uids.sig                by that key, over ../data.txt
  keys-250.gpg, keys-251.gpg   250 Ed25519 keys by gpg, the first of them the
                               uids-100 key, then one more key
  sigs-100.sig, sigs-101.sig   data-uids.sig 100 and 101 times over: gpg's own
                               signature packets, one after another

Every file at a cap is put to gpgv first: the script stops unless gpgv says
the signature is good. Run from the repository's root:
/usr/bin/python3 tools/make_openpgp_caps.py (needs gnupg and gpgv).
"""
import os
import subprocess
import sys
import tempfile

OUT = os.path.join("tests", "fixtures", "known_answers", "openpgp-caps")
DATA = os.path.join("tests", "fixtures", "known_answers", "data.txt")


def gpg(home, *args, **kwargs):
    return subprocess.run(["gpg", "--homedir", home, "--batch", "--quiet", "--pinentry-mode", "loopback",
                           "--passphrase", ""] + list(args), check=True, capture_output=True, **kwargs).stdout


def good(keyring, signature):
    """gpgv's verdict on signature over the data with keyring."""
    result = subprocess.run(["gpgv", "--keyring", os.path.abspath(keyring), signature, DATA],
                            capture_output=True)
    return result.returncode == 0


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        gpg(home, "--quick-gen-key", "Cap Test 0 <cap0@example.org>", "ed25519", "sign", "never")
        fingerprint = [line.split(":")[9] for line in gpg(home, "--with-colons", "--list-keys").decode().splitlines()
                       if line.startswith("fpr:")][0]
        for i in range(1, 100):
            gpg(home, "--quick-add-uid", fingerprint, "Cap Test %d <cap%d@example.org>" % (i, i))
        uids100 = gpg(home, "--export", fingerprint)
        signature = gpg(home, "--detach-sign", "--local-user", fingerprint, "--output", "-", DATA)
        gpg(home, "--quick-add-uid", fingerprint, "Cap Test 100 <cap100@example.org>")
        uids101 = gpg(home, "--export", fingerprint)

        others = tempfile.mkdtemp(dir=home)
        os.chmod(others, 0o700)
        for i in range(250):
            gpg(others, "--quick-gen-key", "Other Key %d <other%d@example.org>" % (i, i), "ed25519", "sign", "never")
        listed = gpg(others, "--with-colons", "--list-keys").decode().splitlines()
        other = [line.split(":")[9] for line in listed if line.startswith("fpr:")]
        keys250 = uids100 + gpg(others, "--export", *other[:249])
        keys251 = keys250 + gpg(others, "--export", other[249])

    files = {
        "uids-100.gpg": uids100, "uids-101.gpg": uids101, "data-uids.sig": signature,
        "keys-250.gpg": keys250, "keys-251.gpg": keys251,
        "sigs-100.sig": signature * 100, "sigs-101.sig": signature * 101,
    }
    for name, content in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)
    for keyring, sig in [("uids-100.gpg", "data-uids.sig"), ("keys-250.gpg", "data-uids.sig"),
                         ("uids-100.gpg", "sigs-100.sig")]:
        if not good(os.path.join(OUT, keyring), os.path.join(OUT, sig)):
            sys.exit("gpgv does not take %s with %s" % (sig, keyring))


if __name__ == "__main__":
    main()
