#!/usr/bin/env python3
"""How soon an Ed25519 check whose 1 GiB file shrinks under it gives its
answer ("Failed to read file."): the time from the shrink to the end of
qv-verify sig, on a quiet machine and with two busy loops (one per core)
running beside it. Run through bench/run.sh shrink.

Each run copies the signed file afresh from a master copy (the shrink
destroys it), reads it once into the page cache, starts qv-verify sig,
waits until the file is mapped and a quarter of an intact check's time has
passed (so that OpenSSL's one call is well inside the view), then truncates
the file to nothing and times the rest."""

import os
import shutil
import subprocess
import sys
import time

from bench import GIB, Timings, make_file, setting_up, warm


def mapped(pid, path):
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return any(line.rstrip().endswith(path) for line in maps)
    except OSError:
        return False


def intact_seconds(qv, data, sig, pub):
    start = time.perf_counter()
    out = subprocess.run([qv, "sig", data, sig, pub], capture_output=True, text=True).stdout
    if not out.startswith("0 "):
        sys.exit(f"qv-verify sig did not accept the signature: {out.strip()}")
    return time.perf_counter() - start


def cpu_seconds(pid):
    """The CPU time (user and system) process pid has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def shrunk_run(qv, master, data, sig, pub, delay):
    """Seconds from the shrink to qv-verify's answer, and the CPU seconds it
    used in them; None when the check ended before the shrink."""
    shutil.copyfile(master, data)
    warm(data)
    proc = subprocess.Popen([qv, "sig", data, sig, pub], stdout=subprocess.PIPE, text=True)
    while not mapped(proc.pid, data) and proc.poll() is None:
        time.sleep(0.002)
    time.sleep(delay)
    if proc.poll() is not None:
        proc.communicate()
        return None
    used_before = cpu_seconds(proc.pid)
    shrunk = time.perf_counter()
    os.truncate(data, 0)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    answered = time.perf_counter()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if out.strip() != "3 Failed to read file.":
        sys.exit(f"a shrunk file gave {out.strip()!r}")
    return answered - shrunk, usage.ru_utime + usage.ru_stime - used_before


def series(qv, master, data, sig, pub, runs, delay):
    t = Timings()
    while len(t.wall) < runs:
        run = shrunk_run(qv, master, data, sig, pub, delay)
        if run is not None:
            t.wall.append(run[0])
            t.cpu.append(run[1])
    return t


def main():
    qv = sys.argv[1]
    runs, workdir, master = setting_up("qv-bench-shrink-")
    data = os.path.join(workdir, "data")
    key, pub, sig = (os.path.join(workdir, name) for name in ("ed25519.pem", "ed25519.pub.pem", "data.sig"))
    loops = []
    try:
        print("# Ed25519 over a 1 GiB file in the page cache, truncated to nothing under the check;")
        print(f"# seconds from the truncation to qv-verify's answer, {runs} runs: median (lowest-highest)")
        print(f"# load average {os.getloadavg()[0]:.2f} at start\n")
        make_file(master, GIB)
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", key], check=True, capture_output=True)
        subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out", pub], check=True)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", master, "-out", sig],
                       check=True)
        shutil.copyfile(master, data)
        warm(data)
        whole = intact_seconds(qv, data, sig, pub)
        quiet = series(qv, master, data, sig, pub, runs, whole / 4)
        loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]
        loaded = series(qv, master, data, sig, pub, runs, whole / 4)
        print("| Shrunk under an Ed25519 check | seconds to the answer | CPU seconds qv-verify used in them |")
        print("|---|---|---|")
        print(f"| quiet | {quiet.cell()} | {quiet.cpu_cell()} |")
        print(f"| {len(loops)} busy loops beside it | {loaded.cell()} | {loaded.cpu_cell()} |")
        print(f"\n# an intact check took {whole:.2f} s; load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
