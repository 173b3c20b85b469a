#!/usr/bin/env python3
"""What a checksum list adds to a digest: qv-verify list against qv-verify
check with the same SHA-256 digest given directly, over a 1 GiB file in the
page cache and over an empty file (where the list is nearly all the work),
with a list of a publisher's size (39 lines), the same list with its
detached OpenPGP signature checked too (a key made here with gpg, as
publishers sign their SHA256SUMS), and one of the largest size read (16 MiB,
about 170,000 lines), the file's line last in each. Run through
bench/run.sh lists."""

import hashlib
import os
import subprocess
import sys

from bench import GIB, MIB, make_file, remove_workdir, run, setting_up, timed_alternating, warm

LIST_LIMIT = 16 * MIB


def write_list(path, name, digest, size):
    """A sha256sum list of other files' lines, then the file's line, padded
    with lines for other files to at most size bytes."""
    own = f"{digest}  {name}\n".encode()
    lines = []
    total = len(own)
    number = 0
    while True:
        line = f"{os.urandom(32).hex()}  other-release-file-{number:06d}.tar.xz\n".encode()
        if total + len(line) > size:
            break
        lines.append(line)
        total += len(line)
        number += 1
    with open(path, "wb") as out:
        out.write(b"".join(lines) + own)
    return number + 1


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(16 * MIB):
            digest.update(chunk)
    return digest.hexdigest()


def signed_with_gpg(workdir, list_path):
    """Signs list_path with a new Ed25519 key in a home of its own; the
    public key and the detached signature, as a publisher ships them."""
    home = os.path.join(workdir, "gnupg-" + os.path.basename(list_path))
    os.makedirs(home, mode=0o700, exist_ok=True)
    gpg = ["gpg", "--homedir", home, "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", ""]
    subprocess.run(gpg + ["--quick-gen-key", "Bench Release <release@example.org>", "ed25519", "sign", "never"],
                   check=True, capture_output=True)
    key = list_path + ".key.asc"
    subprocess.run(gpg + ["--armor", "--output", key, "--export"], check=True, capture_output=True)
    signature = list_path + ".gpg"
    subprocess.run(gpg + ["--detach-sign", "--output", signature, list_path], check=True, capture_output=True)
    subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], check=False, capture_output=True)
    return key, signature


def main():
    qv = sys.argv[1]
    runs, workdir, data = setting_up("qv-bench-lists-")
    try:
        print(f"# qv-verify list against qv-verify check (SHA-256), {runs} alternating runs each;")
        print("# times in seconds: median (lowest-highest); the added time is the difference of the medians")
        print(f"# {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start\n")
        make_file(data, GIB)
        warm(data)
        empty = os.path.join(workdir, "empty")
        open(empty, "wb").close()
        digests = {data: sha256_of(data), empty: sha256_of(empty)}

        print("| File | List | lines | qv-verify check s | qv-verify list s | added ms | added ms, CPU time |")
        print("|---|---|---|---|---|---|---|")
        for path, label in ((data, "1 GiB"), (empty, "empty")):
            name = os.path.basename(path)
            lists = []
            for list_label, size in (("publisher's", 40 * 96), ("16 MiB", LIST_LIMIT)):
                list_path = os.path.join(workdir, f"SHA256SUMS-{name}-{size}")
                lines = write_list(list_path, name, digests[path], size)
                warm(list_path)
                lists.append((list_label, [list_path], lines))
                if list_label == "publisher's":
                    key, signature = signed_with_gpg(workdir, list_path)
                    warm(signature)
                    lists.append(("publisher's, signed", [list_path, key, signature], lines))
            commands = {"check": [qv, "check", path, digests[path], "SHA256"]}
            for list_label, arguments, _ in lists:
                commands[list_label] = [qv, "list", path, *arguments]
                verdict = run(commands[list_label], capture=True)[2]
                if not verdict.startswith("0 "):
                    sys.exit(f"qv-verify list did not match its own list: {verdict}")
            t = timed_alternating(commands, runs)
            for list_label, _, lines in lists:
                added = (t[list_label].median - t["check"].median) * 1000
                added_cpu = (t[list_label].cpu_median - t["check"].cpu_median) * 1000
                print(f"| {label} | {list_label} | {lines} | {t['check'].cell()} | {t[list_label].cell()} | "
                      f"{added:.1f} | {added_cpu:.1f} |")
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        remove_workdir(workdir)


if __name__ == "__main__":
    main()
