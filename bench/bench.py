#!/usr/bin/env python3
"""Times qv-verify against openssl and coreutils on a 1 GiB file held in the
page cache, and measures its peak resident memory. Run through bench/run.sh."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30
MIB = 1 << 20
ALGORITHMS = [  # qv-verify name, openssl name, coreutils tool
    ("MD5", "md5", "md5sum"),
    ("SHA1", "sha1", "sha1sum"),
    ("SHA256", "sha256", "sha256sum"),
    ("SHA512", "sha512", "sha512sum"),
]


def run(cmd, capture=False):
    """Runs cmd; returns (wall seconds, peak RSS in KiB, stdout, CPU seconds).
    The peak RSS includes the interpreter's pre-exec copy; peak_rss measures it cleanly."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    out = proc.stdout.read() if capture else b""
    if capture:
        proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}")
    return elapsed, usage.ru_maxrss, out.decode(), usage.ru_utime + usage.ru_stime


def openssl_limit(name):
    """OpenSSL's own in-memory rate for 1 MiB blocks, in bytes per second."""
    out = subprocess.run(["openssl", "speed", "-seconds", "3", "-bytes", str(MIB), "-evp", name],
                         capture_output=True, text=True, check=True).stdout
    value = re.search(r"^\S+\s+([\d.]+)k\s*$", out, re.MULTILINE)
    if not value:
        sys.exit(f"cannot read openssl speed output for {name}")
    return float(value.group(1)) * 1000.0


class Timings:
    """Wall times of one command over the rounds, and its CPU times."""

    def __init__(self):
        self.wall = []
        self.cpu = []

    @property
    def median(self):
        return statistics.median(self.wall)

    @property
    def cpu_median(self):
        return statistics.median(self.cpu)

    def cell(self):
        """The median with the lowest and highest run, as the tables show it."""
        return f"{self.median:.3f} ({min(self.wall):.3f}-{max(self.wall):.3f})"

    def cpu_cell(self):
        """The same for the CPU times."""
        return f"{self.cpu_median:.3f} ({min(self.cpu):.3f}-{max(self.cpu):.3f})"


def timed_alternating(commands, runs):
    """Runs each command once per round, in turn, for the given rounds, so
    that a change in the machine's load falls on every command alike."""
    times = {key: Timings() for key in commands}
    for _ in range(runs):
        for key, cmd in commands.items():
            wall, _, _, used = run(cmd)
            times[key].wall.append(wall)
            times[key].cpu.append(used)
    return times


def make_file(path, size):
    with open("/dev/urandom", "rb") as src, open(path, "wb") as dst:
        left = size
        while left:
            chunk = src.read(min(left, 16 * MIB))
            dst.write(chunk)
            left -= len(chunk)


def warm(path):
    with open(path, "rb") as f:
        while f.read(16 * MIB):
            pass


def setting_up(prefix):
    """The timed runs per command (QV_BENCH_RUNS), a new work folder (in
    QV_BENCH_DIR) named with prefix, and the path of the 1 GiB file in it."""
    runs = max(5, int(os.environ.get("QV_BENCH_RUNS", "7")))
    workdir = tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("QV_BENCH_DIR", "/var/tmp"))
    return runs, workdir, os.path.join(workdir, "data-1gib")


def remove_workdir(workdir):
    """Removes what setting_up made, with what was written into it."""
    shutil.rmtree(workdir)


def main():
    qv, peak_rss = sys.argv[1], sys.argv[2]
    runs, workdir, data = setting_up("qv-bench-")
    try:
        print(f"# qv-verify benchmark: 1 GiB file in the page cache, {runs} alternating runs per tool;")
        print("# times in seconds: median (lowest-highest); ratios and rates from the medians")
        print("# The OpenSSL limit is `openssl speed -evp ALG -bytes 1048576`, which divides by CPU time;")
        print("# the wall-clock fraction equals it only on a quiet machine.")
        cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                   "unknown CPU")
        version = subprocess.run(["openssl", "version"], capture_output=True, text=True).stdout.strip()
        print(f"# {cpu}, {os.cpu_count()} cores, {version}, load average {os.getloadavg()[0]:.2f} at start\n")
        make_file(data, GIB)
        warm(data)

        print("| Algorithm | qv-verify s | openssl dgst s | coreutils s | vs openssl dgst | vs coreutils | "
              "OpenSSL limit MB/s | qv-verify MB/s | fraction of limit | fraction of limit, CPU time |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        sha256_limit = None
        for qv_name, ossl_name, core in ALGORITHMS:
            # The three must agree before their times mean anything.
            ours = run([qv, "hash", qv_name, data], capture=True)[2].strip()
            theirs = run(["openssl", "dgst", "-" + ossl_name, "-r", data], capture=True)[2].split()[0]
            coreutils = run([core, data], capture=True)[2].split()[0]
            if not (ours == theirs == coreutils):
                sys.exit(f"{qv_name}: digests differ: {ours} {theirs} {coreutils}")
            limit = openssl_limit(ossl_name)
            if qv_name == "SHA256":
                sha256_limit = limit
            t = timed_alternating({
                "qv": [qv, "hash", qv_name, data],
                "openssl": ["openssl", "dgst", "-" + ossl_name, data],
                "core": [core, data],
            }, runs)
            qv_s, ossl_s, core_s = t["qv"].median, t["openssl"].median, t["core"].median
            rate = GIB / qv_s
            print(f"| {qv_name} | {t['qv'].cell()} | {t['openssl'].cell()} | {t['core'].cell()} | "
                  f"{ossl_s / qv_s:.2f} x | {core_s / qv_s:.2f} x | "
                  f"{limit / 1e6:.0f} | {rate / 1e6:.0f} | {rate / limit:.2f} | "
                  f"{GIB / t['qv'].cpu_median / limit:.2f} |")

        key = os.path.join(workdir, "rsa.pem")
        pub = os.path.join(workdir, "rsa.pub.pem")
        sig = os.path.join(workdir, "data.sig")
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key],
                       check=True, capture_output=True)
        subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out", pub], check=True)
        subprocess.run(["openssl", "dgst", "-sha256", "-sign", key, "-out", sig, data], check=True)
        verdict = run([qv, "sig", data, sig, pub], capture=True)[2].strip()
        if not verdict.startswith("0 "):
            sys.exit(f"qv-verify sig did not accept openssl's signature: {verdict}")
        t = timed_alternating({
            "qv": [qv, "sig", data, sig, pub],
            "openssl": ["openssl", "dgst", "-sha256", "-verify", pub, "-signature", sig, data],
        }, runs)
        qv_s, ossl_s = t["qv"].median, t["openssl"].median
        rate = GIB / qv_s
        print(f"\n| Signature (RSA-2048, SHA-256) | qv-verify sig s | openssl dgst -verify s | vs openssl | "
              f"qv-verify MB/s | fraction of SHA-256 limit | fraction of limit, CPU time |")
        print("|---|---|---|---|---|---|---|")
        print(f"| 1 GiB | {t['qv'].cell()} | {t['openssl'].cell()} | {ossl_s / qv_s:.2f} x | "
              f"{rate / 1e6:.0f} | {rate / sha256_limit:.2f} | {GIB / t['qv'].cpu_median / sha256_limit:.2f} |")

        os.remove(data)
        small = os.path.join(workdir, "data-1mib")
        make_file(small, MIB)
        sparse = os.path.join(workdir, "sparse-10gib")
        with open(sparse, "wb") as f:
            f.truncate(10 * GIB)
        def peak(path):
            return max(int(run([peak_rss, qv, "hash", "SHA256", path], capture=True)[2]) for _ in range(3))

        rss_small = peak(small)
        rss_sparse = peak(sparse)
        print("\n| Peak resident memory, qv-verify hash SHA256 | KiB |")
        print("|---|---|")
        print(f"| 1 MiB file | {rss_small} |")
        print(f"| 10 GiB sparse file | {rss_sparse} |")
        print(f"| difference | {rss_sparse - rss_small} |")
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        remove_workdir(workdir)


if __name__ == "__main__":
    main()
