#!/usr/bin/env python3
"""Times the program's start-up to its first presented frame against the bare
window (the same window, context and UI without the program's own loading),
side by side on one private X server. Run through bench/run.sh."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))
from xsession import XSession  # noqa: E402


def first_frame(cmd, env):
    """Milliseconds from just before the process starts to its first frame
    held by the X server, as the preloaded probe reports it, and the CPU
    milliseconds (user and system) the process used up to then."""
    start = time.monotonic_ns()
    proc = subprocess.Popen(cmd, cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.stdout.read(), proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.stdout.close()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0 or not out.strip():
        sys.exit(f"no first frame from {cmd[0]} (status {proc.returncode}): {err.decode().strip()}")
    return (int(out) - start) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3


def model_facts():
    """File size and triangle count of each shipped model, from its header."""
    rows = []
    folder = os.path.join(ROOT, "assets")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".obj"):
            continue
        path = os.path.join(folder, name)
        with open(path) as f:
            triangles = sum(1 for line in f if line.startswith("f "))
        rows.append((name, os.path.getsize(path), triangles))
    return rows


def main():
    program, bare, probe = sys.argv[1:4]
    runs = max(5, int(os.environ.get("QV_BENCH_RUNS", "7")))
    # A copy of the program, so that no layout file from an earlier run is
    # read, and none is left beside the build.
    folder = tempfile.mkdtemp(prefix="qv-bench-startup-")
    try:
        exe = os.path.join(folder, "quorvanta")
        shutil.copy2(program, exe)
        commands = {"program": [exe], "bare": [bare]}
        cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                    if line.startswith("model name")), "unknown CPU")
        print(f"# start-up to the first presented frame, {runs} alternating runs each after one unmeasured run;")
        print("# milliseconds: median (lowest-highest); the ratio is taken from the medians;")
        print("# CPU time is the process's own, without the X server's, and changes less with other load")
        print(f"# {cpu}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start\n")
        wall = {key: [] for key in commands}
        cpu_ms = {key: [] for key in commands}
        with XSession() as x:
            env = dict(x.env, LD_PRELOAD=os.path.abspath(probe))
            for cmd in commands.values():
                first_frame(cmd, env)
            for _ in range(runs):
                for key, cmd in commands.items():
                    w, c = first_frame(cmd, env)
                    wall[key].append(w)
                    cpu_ms[key].append(c)

        def cell(t):
            return f"{statistics.median(t):.1f} ({min(t):.1f}-{max(t):.1f})"

        def ratio(t):
            return statistics.median(t["program"]) / statistics.median(t["bare"])

        print("| Start-up to first frame | program ms | bare window ms | program / bare |")
        print("|---|---|---|---|")
        print(f"| wall clock | {cell(wall['program'])} | {cell(wall['bare'])} | {ratio(wall):.2f} x |")
        print(f"| CPU time (user + system) | {cell(cpu_ms['program'])} | {cell(cpu_ms['bare'])} | "
              f"{ratio(cpu_ms):.2f} x |")

        facts = model_facts()
        print("\n| Model | bytes | triangles |")
        print("|---|---|---|")
        for name, size, triangles in facts:
            print(f"| {name} | {size} | {triangles} |")
        print(f"| all | {sum(f[1] for f in facts)} | {sum(f[2] for f in facts)} |")
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
