#!/usr/bin/env python3
"""The engine's digest speed with the program's progress against the same
build without it, and against openssl dgst: a 1 GiB file in the page cache,
the check run as the window runs it, its progress frames counted but not
drawn. Run through bench/run.sh progress."""

import os
import statistics
import subprocess
import sys

from bench import ALGORITHMS, GIB, make_file, remove_workdir, run, setting_up, timed_alternating, warm


def frames_asked(qv_progress, algo, data):
    """Progress frames the check asked for, as the tool reports them."""
    done = subprocess.run([qv_progress, "with", algo, data], capture_output=True, text=True, check=True)
    return int(done.stderr.strip())


def main():
    qv_progress = sys.argv[1]
    runs, workdir, data = setting_up("qv-bench-progress-")
    try:
        cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                    if line.startswith("model name")), "unknown CPU")
        print(f"# the engine with and without the program's progress: 1 GiB file in the page cache, {runs} "
              "alternating runs each;")
        print("# times in seconds: median (lowest-highest); ratios from the medians")
        print(f"# {cpu}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start\n")
        make_file(data, GIB)
        warm(data)
        print("| Algorithm | with progress s | without s | openssl dgst s | with / without throughput | "
              "same, CPU time | with progress vs openssl dgst | progress frames asked |")
        print("|---|---|---|---|---|---|---|---|")
        for qv_name, ossl_name, _ in ALGORITHMS:
            with_digest = run([qv_progress, "with", qv_name, data], capture=True)[2].strip()
            without_digest = run([qv_progress, "without", qv_name, data], capture=True)[2].strip()
            if with_digest != without_digest:
                sys.exit(f"{qv_name}: digests differ: {with_digest} {without_digest}")
            t = timed_alternating({
                "with": [qv_progress, "with", qv_name, data],
                "without": [qv_progress, "without", qv_name, data],
                "openssl": ["openssl", "dgst", "-" + ossl_name, data],
            }, runs)
            w, wo, o = t["with"].median, t["without"].median, t["openssl"].median
            print(f"| {qv_name} | {t['with'].cell()} | {t['without'].cell()} | {t['openssl'].cell()} | "
                  f"{wo / w:.3f} | {t['without'].cpu_median / t['with'].cpu_median:.3f} | {o / w:.2f} x | "
                  f"{frames_asked(qv_progress, qv_name, data)} |")
        print(f"\n# load average {os.getloadavg()[0]:.2f} at the end")
    finally:
        remove_workdir(workdir)


if __name__ == "__main__":
    main()
