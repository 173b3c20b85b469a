#!/usr/bin/python3
"""Writes the known-answer signature fixtures in tests/fixtures/known_answers/.

Every key and signature is made by code that does not use OpenSSL, so that
the engine (which is OpenSSL) is checked against other implementations, not
against itself. Who signs what:

  rsa-pkcs1    RSA-2048, PKCS #1 v1.5, SHA-256        python3-rsa
               (its key also as a PKCS #1 RSAPublicKey,
               "BEGIN RSA PUBLIC KEY", in public-pkcs1.pem)
  rsa-pss      RSA-2048, PSS: SHA-256, MGF1-SHA-256,  python3-pycryptodome
               salt 32, in an id-RSASSA-PSS key that
               carries those parameters
  ecdsa-p256   ECDSA P-256, SHA-256, DER               python3-ecdsa
  ecdsa-p384   ECDSA P-384, SHA-256, DER               python3-ecdsa
  dsa          DSA-2048 (q of 224 bits), SHA-256, DER  python3-pycryptodome
  ed25519      Ed25519                                 signify-openbsd
  ed448        Ed448                                   python3-ecdsa

SHA-256 throughout: it is the digest OpenSSL 3 picks for RSA, EC and DSA keys
when none is named, as the engine does; an RSA-PSS key's own parameters name
it too. Before anything is written, each valid signature is checked by a
second implementation where Debian has one (pycryptodome for python3-rsa's
and python3-ecdsa's P-256 signatures, libsodium through python3-nacl for
signify's); those of rsa-pss, dsa and ed448 are checked by their signer only,
and so are P-384's, since pycryptodome refuses SHA-256 on P-384 by policy.

Install the signers (they are needed here only, never by the tests), then run
it from the repository's root and commit the result:

  apt-get install python3-rsa python3-pycryptodome python3-ecdsa python3-nacl signify-openbsd
  /usr/bin/python3 tools/make_known_answers.py

Keys are new on each run, so the bytes change; the outcome of every fixture
does not, and tests/core/test_verifier_known_answers.cpp pins those outcomes.
The private keys never leave a temporary folder.
"""

import base64
import hashlib
import pathlib
import subprocess
import sys
import tempfile

import ecdsa
import ecdsa.util
import nacl.exceptions
import nacl.signing
import rsa
from Cryptodome.Hash import SHA256
from Cryptodome.PublicKey import DSA, ECC, RSA
from Cryptodome.Signature import DSS, pkcs1_15, pss

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "known_answers"
DATA = b"Quorvanta known-answer data: these bytes were signed without OpenSSL.\n"
PSS_SALT = 32
SHORT_SALT = 20


# --- The few DER shapes a SubjectPublicKeyInfo needs ------------------------

def der(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + length + body


def seq(*items):
    return der(0x30, b"".join(items))


def integer(value):
    return der(0x02, value.to_bytes(value.bit_length() // 8 + 1, "big"))


def oid(dotted):
    parts = [int(p) for p in dotted.split(".")]
    body = bytes([40 * parts[0] + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.append(0x80 | (p & 0x7F))
            p >>= 7
        body += bytes(reversed(chunk))
    return der(0x06, body)


def explicit(number, body):
    return der(0xA0 | number, body)


def spki(algorithm, key_bits):
    return seq(algorithm, der(0x03, b"\x00" + key_bits))


def pem(der_bytes, label="PUBLIC KEY"):
    text = base64.encodebytes(der_bytes).decode().replace("\n", "")
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return (f"-----BEGIN {label}-----\n" + "\n".join(lines) + f"\n-----END {label}-----\n").encode()


RSA_ENCRYPTION = "1.2.840.113549.1.1.1"
RSASSA_PSS = "1.2.840.113549.1.1.10"
MGF1 = "1.2.840.113549.1.1.8"
SHA256_OID = "2.16.840.1.101.3.4.2.1"
ED25519_OID = "1.3.101.112"


def rsa_public_key(n, e):
    return seq(integer(n), integer(e))


def rsa_spki(n, e):
    return pem(spki(seq(oid(RSA_ENCRYPTION), der(0x05, b"")), rsa_public_key(n, e)))


def rsa_pkcs1_pem(n, e):
    # The bare PKCS #1 RSAPublicKey ("BEGIN RSA PUBLIC KEY"), as older tools
    # write an RSA key: the same key as the SubjectPublicKeyInfo form.
    return pem(rsa_public_key(n, e), "RSA PUBLIC KEY")


def rsa_pss_spki(n, e):
    # RFC 4055 parameters: the key may only be used with SHA-256, MGF1 over
    # SHA-256 and a salt of at least PSS_SALT bytes.
    sha256 = seq(oid(SHA256_OID))
    params = seq(explicit(0, sha256), explicit(1, seq(oid(MGF1), sha256)), explicit(2, integer(PSS_SALT)))
    return pem(spki(seq(oid(RSASSA_PSS), params), rsa_public_key(n, e)))


def ed25519_spki(raw):
    return pem(spki(seq(oid(ED25519_OID)), raw))


# --- Signers: each returns (public PEM, sign(message) -> signature) ---------

def check(ok, what):
    if not ok:
        sys.exit("make_known_answers: " + what + " does not verify with its cross-check")


def rsa_pkcs1():
    public, private = rsa.newkeys(2048, poolsize=2)

    def sign(message):
        signature = rsa.sign(message, private, "SHA-256")
        try:
            pkcs1_15.new(RSA.construct((public.n, public.e))).verify(SHA256.new(message), signature)
        except ValueError:
            check(False, "python3-rsa's PKCS #1 v1.5 signature")
        return signature

    # The same key in its PKCS #1 form too, written beside public.pem.
    sign.pkcs1_public = rsa_pkcs1_pem(public.n, public.e)
    return rsa_spki(public.n, public.e), sign


def rsa_pss():
    key = RSA.generate(2048)

    def sign(message, salt=PSS_SALT):
        signature = pss.new(key, salt_bytes=salt).sign(SHA256.new(message))
        try:
            pss.new(key.publickey(), salt_bytes=salt).verify(SHA256.new(message), signature)
        except ValueError:
            check(False, "pycryptodome's PSS signature")
        return signature

    return rsa_pss_spki(key.n, key.e), sign


def ecdsa_on(curve, cross_checked):
    def make():
        private = ecdsa.SigningKey.generate(curve=curve)
        public_pem = private.verifying_key.to_pem()

        def sign(message):
            signature = private.sign_deterministic(message, hashfunc=hashlib.sha256,
                                                   sigencode=ecdsa.util.sigencode_der)
            if cross_checked:
                try:
                    DSS.new(ECC.import_key(public_pem), "fips-186-3", encoding="der").verify(
                        SHA256.new(message), signature)
                except ValueError:
                    check(False, "python3-ecdsa's ECDSA signature")
            else:
                check(private.verifying_key.verify(signature, message, hashfunc=hashlib.sha256,
                                                   sigdecode=ecdsa.util.sigdecode_der),
                      "python3-ecdsa's ECDSA signature")
            return signature

        return public_pem, sign

    return make


def dsa():
    key = DSA.generate(2048)

    def sign(message):
        signature = DSS.new(key, "deterministic-rfc6979", encoding="der").sign(SHA256.new(message))
        try:
            DSS.new(key.publickey(), "fips-186-3", encoding="der").verify(SHA256.new(message), signature)
        except ValueError:
            check(False, "pycryptodome's DSA signature")
        return signature

    return key.publickey().export_key("PEM") + b"\n", sign


def signify_body(path):
    # Second line, base64: "Ed", an 8-byte key number, then the raw bytes.
    body = base64.b64decode(pathlib.Path(path).read_text().splitlines()[1])
    if body[:2] != b"Ed":
        sys.exit("make_known_answers: " + str(path) + " is not a signify Ed25519 file")
    return body[10:]


def ed25519(scratch):
    # signify keeps its keys in files; each key pair gets a name of its own.
    base = tempfile.mkdtemp(dir=scratch) + "/key"
    subprocess.run(["signify-openbsd", "-G", "-n", "-p", base + ".pub", "-s", base + ".sec"], check=True)
    public = signify_body(base + ".pub")

    def sign(message):
        message_path = base + ".msg"
        pathlib.Path(message_path).write_bytes(message)
        subprocess.run(["signify-openbsd", "-S", "-s", base + ".sec", "-m", message_path, "-x", base + ".sig"],
                       check=True)
        signature = signify_body(base + ".sig")
        try:
            nacl.signing.VerifyKey(public).verify(message, signature)
        except nacl.exceptions.BadSignatureError:
            check(False, "signify's Ed25519 signature")
        return signature

    return ed25519_spki(public), sign


def ed448():
    private = ecdsa.SigningKey.generate(curve=ecdsa.Ed448)

    def sign(message):
        signature = private.sign(message)
        check(private.verifying_key.verify(signature, message), "python3-ecdsa's Ed448 signature")
        return signature

    return private.verifying_key.to_pem(), sign


# --- The fixtures ------------------------------------------------------------

def flip_last_bit(signature):
    # The last byte is inside the value for every type here (the end of s in
    # DER, of S in EdDSA), so the result keeps its shape and is only wrong.
    return signature[:-1] + bytes([signature[-1] ^ 0x01])


def write(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)


def main():
    with tempfile.TemporaryDirectory() as scratch:
        makers = {
            "rsa-pkcs1": rsa_pkcs1,
            "rsa-pss": rsa_pss,
            "ecdsa-p256": ecdsa_on(ecdsa.NIST256p, cross_checked=True),
            "ecdsa-p384": ecdsa_on(ecdsa.NIST384p, cross_checked=False),
            "dsa": dsa,
            "ed25519": lambda: ed25519(scratch),
            "ed448": ed448,
        }
        write(OUT / "data.txt", DATA)
        # One bit of the signed data flipped: a letter changes case.
        write(OUT / "data-bitflip.txt", DATA[:1] + bytes([DATA[1] ^ 0x20]) + DATA[2:])
        write(OUT / "empty.txt", b"")
        for name, make in makers.items():
            public, sign = make()
            other_public, other_sign = make()
            signature = sign(DATA)
            folder = OUT / name
            write(folder / "public.pem", public)
            if hasattr(sign, "pkcs1_public"):
                write(folder / "public-pkcs1.pem", sign.pkcs1_public)
            write(folder / "other-public.pem", other_public)
            write(folder / "data.sig", signature)
            write(folder / "empty.sig", sign(b""))
            write(folder / "other-key.sig", other_sign(DATA))
            write(folder / "bitflip.sig", flip_last_bit(signature))
            write(folder / "truncated.sig", signature[:-1])
            if name == "rsa-pss":
                write(folder / "short-salt.sig", sign(DATA, salt=SHORT_SALT))
            print("wrote", folder.relative_to(OUT.parent.parent.parent))


if __name__ == "__main__":
    main()
