#!/usr/bin/env python3
"""qv-verify's signature checks against the signers' own tools on a 1 GiB
file in the page cache: OpenPGP signatures (SHA-256 and SHA-512) against
gpgv and sq verify, each beside qv-verify's own digest of the same file, and
minisign's prehashed form against minisign -V. A tool that is missing loses
its row, with a message. Run through bench/run.sh signatures."""

import os
import shutil
import subprocess
import sys

from bench import GIB, make_file, run, setting_up, timed_alternating, warm

# OpenPGP hashes: gpg's --digest-algo name, qv-verify's digest name.
OPENPGP_HASHES = [("SHA256", "SHA256"), ("SHA512", "SHA512")]


def ratio(theirs, ours):
    return f"{theirs / ours:.2f} x"


def accepted(qv, data, sig, key, what):
    verdict = run([qv, "sig", data, sig, key], capture=True)[2].strip()
    if not verdict.startswith("0 "):
        sys.exit(f"qv-verify sig did not accept {what}: {verdict}")


def openpgp(qv, workdir, data, runs):
    """The OpenPGP rows: an Ed25519 key made by gpg in a home of the bench's
    own, a signature per hash, and the verifiers that are installed."""
    if shutil.which("gpg") is None:
        print("(gpg is not installed: apt-get install gnupg for the OpenPGP rows)")
        return
    home = os.path.join(workdir, "gnupg")
    os.mkdir(home, 0o700)
    # Every gpg tool, and sq, keep to the bench's folder.
    env = dict(os.environ, GNUPGHOME=home, HOME=workdir)
    gpg = ["gpg", "--batch", "--no-tty", "--pinentry-mode", "loopback", "--passphrase", ""]
    keyring = os.path.join(workdir, "signer.gpg")
    try:
        subprocess.run(gpg + ["--quick-generate-key", "Bench signer <signer@bench.invalid>", "ed25519", "sign",
                              "never"], check=True, capture_output=True, env=env)
        with open(keyring, "wb") as out:
            subprocess.run(["gpg", "--export"], check=True, stdout=out, env=env)
        sigs = {}
        for gpg_name, _ in OPENPGP_HASHES:
            sigs[gpg_name] = os.path.join(workdir, f"data.{gpg_name}.sig")
            subprocess.run(gpg + ["--digest-algo", gpg_name, "--detach-sign", "-o", sigs[gpg_name], data],
                           check=True, capture_output=True, env=env)
    finally:
        # The agent that signing started ends with the bench.
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], capture_output=True, env=env)

    tools = {}  # column name: the command for a signature
    if shutil.which("gpgv") is None:
        print("(gpgv is not installed: apt-get install gpgv for its column)")
    else:
        tools["gpgv"] = lambda sig: ["env", f"GNUPGHOME={home}", f"HOME={workdir}",
                                     "gpgv", "--quiet", "--keyring", keyring, sig, data]
    if shutil.which("sq") is None:
        print("(sq is not installed: apt-get install sq for its column)")
    else:
        tools["sq verify"] = lambda sig: ["env", f"HOME={workdir}",
                                          "sq", "verify", "--signer-cert", keyring, "--detached", sig, data]

    names = ["qv-verify sig"] + list(tools) + ["qv-verify hash"]
    columns = [f"{name} s" for name in names] + [f"vs {name}" for name in tools] + ["sig / own digest"]
    tables = {"wall": [], "cpu": []}
    for gpg_name, qv_name in OPENPGP_HASHES:
        accepted(qv, data, sigs[gpg_name], keyring, f"gpg's {gpg_name} signature")
        commands = {"qv-verify sig": [qv, "sig", data, sigs[gpg_name], keyring]}
        for name, command in tools.items():
            commands[name] = command(sigs[gpg_name])
        commands["qv-verify hash"] = [qv, "hash", qv_name, data]
        t = timed_alternating(commands, runs)
        for kind, cell, median in (("wall", lambda x: x.cell(), lambda x: x.median),
                                   ("cpu", lambda x: x.cpu_cell(), lambda x: x.cpu_median)):
            ours = median(t["qv-verify sig"])
            cells = [gpg_name] + [cell(t[name]) for name in names]
            cells += [ratio(median(t[name]), ours) for name in tools]
            cells.append(f"{ours / median(t['qv-verify hash']):.2f}")
            tables[kind].append("| " + " | ".join(cells) + " |")
    for kind, title in (("wall", "OpenPGP (Ed25519), wall clock"), ("cpu", "same, CPU time (user + system)")):
        print(f"\n| {title} | " + " | ".join(columns) + " |")
        print("|" + "---|" * (len(columns) + 1))
        print("\n".join(tables[kind]))


def minisign(qv, workdir, data, runs):
    """minisign's prehashed form (BLAKE2b-512 of the file) against the tool itself."""
    if shutil.which("minisign") is None:
        print("\n(minisign is not installed: apt-get install minisign for its row)")
        return
    msec = os.path.join(workdir, "minisign.key")
    mpub = os.path.join(workdir, "minisign.pub")
    msig = os.path.join(workdir, "data.minisig")
    subprocess.run(["minisign", "-G", "-W", "-f", "-s", msec, "-p", mpub], check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)
    subprocess.run(["minisign", "-S", "-s", msec, "-m", data, "-x", msig], check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)
    accepted(qv, data, msig, mpub, "minisign's signature")
    t = timed_alternating({
        "qv": [qv, "sig", data, msig, mpub],
        "minisign": ["minisign", "-V", "-q", "-p", mpub, "-m", data, "-x", msig],
    }, runs)
    ours, theirs = t["qv"], t["minisign"]
    print("\n| Signature (minisign, prehashed: BLAKE2b-512) | qv-verify sig s | minisign -V s | vs minisign | "
          "qv-verify sig CPU s | minisign -V CPU s | vs minisign, CPU time |")
    print("|---|---|---|---|---|---|---|")
    print(f"| 1 GiB | {ours.cell()} | {theirs.cell()} | {ratio(theirs.median, ours.median)} | "
          f"{ours.cpu_cell()} | {theirs.cpu_cell()} | {ratio(theirs.cpu_median, ours.cpu_median)} |")


def main():
    qv = sys.argv[1]
    runs, workdir, data = setting_up("qv-bench-signatures-")
    try:
        print(f"# qv-verify sig against the signers' tools: 1 GiB file in the page cache, {runs} alternating runs "
              "per tool;")
        print("# times in seconds: median (lowest-highest); ratios from the medians (\"vs\" above 1: qv-verify "
              "is faster);")
        print("# \"sig / own digest\" is qv-verify sig over qv-verify hash of the same file with the same hash")
        cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                   "unknown CPU")
        print(f"# {cpu}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start")
        make_file(data, GIB)
        warm(data)
        openpgp(qv, workdir, data, runs)
        minisign(qv, workdir, data, runs)
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        shutil.rmtree(workdir)


if __name__ == "__main__":
    main()
