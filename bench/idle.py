#!/usr/bin/env python3
"""The CPU an open window uses while nobody touches it, on a private Xvfb with
Mesa's software rendering (no vertical sync there): with no file selected,
and with a file selected, when the icon turns. Counts the program's own CPU
time (all its threads, llvmpipe's included) and the X server's. Run through
bench/run.sh idle."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))
from xdnd_drag import drag_paths  # noqa: E402
from xsession import XSession  # noqa: E402

SETTLE_SECONDS = 3
MEASURE_SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the process, all its threads, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def share_of_a_core(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / (time.monotonic() - start) * 100


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="qv-bench-idle-")
    try:
        exe = os.path.join(folder, "quorvanta")
        shutil.copy2(program, exe)
        picture = os.path.join(folder, "holiday.png")
        with open(picture, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bytes(4000))
        cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                    if line.startswith("model name")), "unknown CPU")
        print(f"# idle window on a private Xvfb, LIBGL_ALWAYS_SOFTWARE=1 (llvmpipe), "
              f"{MEASURE_SECONDS} s after {SETTLE_SECONDS} s to settle;")
        print("# percent of one core: the program (all threads) and the X server")
        print(f"# {cpu}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start\n")
        with XSession() as x:
            env = dict(x.env, LIBGL_ALWAYS_SOFTWARE="1")
            proc = subprocess.Popen([exe], cwd=ROOT, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            try:
                wid = x.wait_for_window("Quorvanta", proc.pid)
                rows = []
                time.sleep(SETTLE_SECONDS)
                server = x.server.pid
                s0 = cpu_seconds(server)
                rows.append(("no file selected", share_of_a_core(proc.pid, MEASURE_SECONDS),
                             (cpu_seconds(server) - s0) / MEASURE_SECONDS * 100, 5))
                drag_paths(x.name, wid, [picture])
                time.sleep(SETTLE_SECONDS)
                s0 = cpu_seconds(server)
                rows.append(("a file selected, the icon turning", share_of_a_core(proc.pid, MEASURE_SECONDS),
                             (cpu_seconds(server) - s0) / MEASURE_SECONDS * 100, 20))
            finally:
                proc.kill()
                proc.wait()
        print("| Idle window | program, % of a core | X server, % of a core | target (program) |")
        print("|---|---|---|---|")
        for name, ours, server, target in rows:
            print(f"| {name} | {ours:.1f} | {server:.1f} | under {target} % |")
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
