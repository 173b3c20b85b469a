"""Two builds of the commit being tested, from two clones in unrelated folders
(one built inside its clone, one beside it), packed by CPack: the .deb files
are the same bytes, and neither folder's path is in any file of the package."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from entry import run_tests  # noqa: E402

SOURCE = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 600)
    done = subprocess.run(list(args), capture_output=True, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({done.returncode}):\n"
                             f"{done.stdout.decode(errors='replace')[-3000:]}\n"
                             f"{done.stderr.decode(errors='replace')[-3000:]}")
    return done.stdout


class Reproducible(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quorvanta-repro-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def build(self, clone, build):
        """A clone of the tested commit, built and packed; the .deb's path."""
        commit = run("git", "-C", SOURCE, "rev-parse", "HEAD").decode().strip()
        run("git", "clone", "--quiet", "--shared", "--no-checkout", SOURCE, clone)
        run("git", "-C", clone, "checkout", "--quiet", "--detach", commit)
        # The build type of scripts/build.sh; the tests are not packed.
        run("cmake", "-S", clone, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQUORVANTA_TESTS=OFF")
        run("cmake", "--build", build, "-j2")
        out = os.path.join(build, "out")
        run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(debs), 1, debs)
        return os.path.join(out, debs[0])

    def test_two_builds_give_the_same_package(self):
        # A time of the caller's would hide a package that takes the build's.
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        os.environ.clear()
        os.environ.update(env)
        first_clone = os.path.join(self.work, "a", "quorvanta")
        first = self.build(first_clone, os.path.join(first_clone, "build"))
        second_clone = os.path.join(self.work, "another-folder", "deeper", "src")
        second = self.build(second_clone, os.path.join(self.work, "another-folder", "build-out-of-tree"))
        if read(first) != read(second):
            # Name what differs, file by file, before failing.
            listings = [run("dpkg-deb", "--contents", deb).decode() for deb in (first, second)]
            differing = []
            for deb, root in ((first, "x1"), (second, "x2")):
                run("dpkg-deb", "-R", deb, os.path.join(self.work, root))
            for folder, _, files in os.walk(os.path.join(self.work, "x1")):
                for name in files:
                    one = os.path.join(folder, name)
                    other = os.path.join(self.work, "x2", os.path.relpath(one, os.path.join(self.work, "x1")))
                    if not os.path.exists(other) or read(one) != read(other):
                        differing.append(os.path.relpath(one, os.path.join(self.work, "x1")))
            self.fail(f"the packages differ; files: {differing}; listings equal: {listings[0] == listings[1]}")

        # No build path in any packed file (the program's debug-free binary,
        # the desktop entry, the compressed pages after unpacking).
        root = os.path.join(self.work, "unpacked")
        run("dpkg-deb", "-x", first, root)
        leaks = []
        for folder, _, files in os.walk(root):
            for name in files:
                path = os.path.join(folder, name)
                data = read(path)
                if name.endswith(".gz"):
                    data = subprocess.run(["gzip", "-dc", path], capture_output=True, check=True).stdout
                if any(p.encode() in data for p in (first_clone, second_clone, self.work)):
                    leaks.append(os.path.relpath(path, root))
        self.assertEqual(leaks, [])
        self.assertTrue(os.path.isfile(os.path.join(root, "usr", "lib", "quorvanta", "quorvanta")))


if __name__ == "__main__":
    run_tests("--source")
