"""Every program the tests start, and every Python module the Python tests
and their helpers import, comes from a package that the install scripts
install: a machine set up with scripts/install-deps.sh (and, for the
Windows stage, scripts/install-windows-deps.sh) runs every test, and a tool
dropped from a script fails here instead of a test quietly skipping itself
on a machine that happens to have it. The scripts' package lists are read
from the scripts themselves, the modules from the tests' own imports; each
file's package is asked of dpkg."""

import ast
import glob
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from entry import run_tests  # noqa: E402

SOURCE = None
LINUX = "scripts/install-deps.sh"
WINDOWS = "scripts/install-windows-deps.sh"

# The programs the tests start, as they start them, and the script whose
# packages must provide each: the Windows script adds its list to the Linux
# one. The real kdialog is never started (only a stand-in of that name).
PROGRAMS = [
    # The toolkit's X session and its input, the real dialog.
    ("Xvfb", LINUX), ("xdotool", LINUX), ("zenity", LINUX), ("xclip", LINUX),
    # The Python test programs, and the tools the C++ and shell tests run.
    ("/usr/bin/python3", LINUX), ("openssl", LINUX), ("bash", LINUX), ("dd", LINUX), ("truncate", LINUX),
    ("mkfifo", LINUX), ("grep", LINUX), ("sha256sum", LINUX), ("umount", LINUX),
    # The package tests: building, packing and checking the package.
    ("cmake", LINUX), ("cpack", LINUX), ("ctest", LINUX), ("git", LINUX), ("cc", LINUX), ("strip", LINUX),
    ("readelf", LINUX), ("hardening-check", LINUX), ("lintian", LINUX), ("desktop-file-validate", LINUX),
    ("appstreamcli", LINUX), ("man", LINUX), ("gzip", LINUX), ("dpkg", LINUX), ("dpkg-deb", LINUX),
    ("dpkg-query", LINUX), ("apt-get", LINUX), ("apt-cache", LINUX),
    # The Windows stage: wine, the cross tools and the resource readers.
    ("wine", WINDOWS), ("wineserver", WINDOWS), ("x86_64-w64-mingw32-gcc-posix", WINDOWS),
    ("x86_64-w64-mingw32-objdump", WINDOWS), ("wrestool", WINDOWS), ("rsvg-convert", WINDOWS),
    # libsodium's configure script, made from its source package.
    ("autoreconf", WINDOWS), ("libtoolize", WINDOWS),
]


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120)


def script_packages(script, lists=("packages", "run_packages", "test_packages")):
    """The packages the script's lists (packages=( ... ), and the Linux
    script's run_packages=( ... ) and test_packages=( ... )) name, its own
    additions ("$@", "${...}") left out."""
    with open(os.path.join(SOURCE, script)) as text:
        body = text.read()
    words = []
    for name in lists:
        found = re.search(r"(?ms)^%s=\((.*?)^\)" % name, body)
        if found:
            words += re.sub(r"#.*", "", found.group(1)).split()
    if not words:
        raise AssertionError(f"{script} has none of the lists {lists}")
    return {w for w in words if not w.startswith('"$')}


def scripts_packages(script):
    """What a run of the script installs by name: the Windows script hands
    its list to the Linux one."""
    named = script_packages(LINUX)
    if script == WINDOWS:
        named |= script_packages(WINDOWS)
    return named


def bare(package):
    """A package name without its architecture or version."""
    return package.strip().split(":")[0].split()[0] if package.strip() else ""


def dependencies(packages):
    """The packages that those installed among packages depend on directly
    (Depends, Pre-Depends, every alternative): what naming a metapackage
    such as build-essential installs by it."""
    shown = run("dpkg-query", "-W", "-f", "${Depends}, ${Pre-Depends}\n", *sorted(packages))
    found = set()
    for line in shown.stdout.splitlines():
        for alternatives in line.split(","):
            found |= {bare(a) for a in alternatives.split("|")}
    return found - {""}


def on_every_system(package):
    """Essential or required packages are part of every Debian system."""
    shown = run("dpkg-query", "-W", "-f", "${Essential} ${Priority}", package)
    return shown.returncode == 0 and (shown.stdout.startswith("yes ") or shown.stdout.endswith(" required"))


def imported_modules():
    """The top-level modules that the Python files under tests/ import,
    less the standard library's and the tests' own."""
    files = glob.glob(os.path.join(SOURCE, "tests", "**", "*.py"), recursive=True)
    own = {os.path.splitext(os.path.basename(f))[0] for f in files}
    found = set()
    for name in files:
        with open(name, encoding="utf-8") as text:
            tree = ast.parse(text.read(), name)
        for node in ast.walk(tree):
            if isinstance(node, ast.Import):
                found |= {alias.name.split(".")[0] for alias in node.names}
            elif isinstance(node, ast.ImportFrom) and node.level == 0:
                found.add(node.module.split(".")[0])
    return sorted(found - own - set(sys.stdlib_module_names))


def module_file(module):
    """The file /usr/bin/python3 (which runs the tests) imports for module,
    or None when it finds none. This program runs under it too."""
    found = importlib.util.find_spec(module)
    return found.origin if found is not None and found.has_location else None


def owners(program):
    """The packages that own the program's path on PATH (see path_owners).
    None when the program is not installed."""
    path = shutil.which(program)
    return None if path is None else path_owners(path)


def module_owners(module):
    """The packages that own the file a module is imported from; None when
    it cannot be imported."""
    path = module_file(module)
    return None if path is None else path_owners(path)


def path_owners(path):
    """The packages that own path, or a link on the way to the file it names
    (alternatives in /etc/alternatives are owned by none), each also under
    its other name in a merged /usr."""
    chain = [path]
    while os.path.islink(chain[-1]) and len(chain) < 10:
        chain.append(os.path.normpath(os.path.join(os.path.dirname(chain[-1]), os.readlink(chain[-1]))))
    asked = []
    for p in chain:
        asked.append(p)
        for merged, plain in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
            if p.startswith(merged):
                asked.append(plain + p[len(merged):])
            elif p.startswith(plain):
                asked.append(merged + p[len(plain):])
    found = set()
    for line in run("dpkg", "-S", *asked).stdout.splitlines():
        if line.startswith("diversion by") or ": " not in line:
            continue
        found |= {bare(p) for p in line.split(": ", 1)[0].split(",")}
    return found


def unprovided(programs, packages_of, owners_of=owners):
    """The programs (or modules, with owners_of=module_owners) none of whose
    owning packages the script names, a named package depends on, or every
    system has. packages_of maps a script to the packages it names. One not
    installed here is unprovided."""
    missing = []
    for program, script in programs:
        named = packages_of(script)
        provided = named | dependencies(named)
        found = owners_of(program)
        if not found or not any(p in provided or on_every_system(p) for p in found):
            missing.append(program)
    return missing


# What scripts/run.sh starts to build the program and run it, on a machine
# with a display or without one: these come from the run list alone, which is
# all that run.sh installs (install-deps.sh --run).
RUN_PROGRAMS = ["cmake", "c++", "pkg-config", "glad", "rsvg-convert", "zenity", "Xvfb", "xdotool", "import"]


class InstallScripts(unittest.TestCase):
    def test_every_program_the_tests_start_is_installed_by_a_script(self):
        windows_here = shutil.which("wine") is not None
        programs = [(p, s) for p, s in PROGRAMS if s == LINUX or windows_here]
        self.assertEqual(unprovided(programs, scripts_packages), [])
        if not windows_here:
            self.skipTest("wine is not installed: the Windows stage's programs were not checked "
                          "(scripts/install-windows-deps.sh installs them)")

    def test_what_run_sh_starts_is_in_the_run_list(self):
        run_list = script_packages(LINUX, ("run_packages",))
        self.assertEqual(unprovided([(p, LINUX) for p in RUN_PROGRAMS], lambda s: run_list), [])
        # The test tools stay out of it: they are what made the first run slow.
        self.assertTrue(run_list.isdisjoint({"lintian", "devscripts", "clang", "libgtest-dev", "xclip"}))

    def test_every_module_the_tests_import_is_installed_by_a_script(self):
        modules = imported_modules()
        # Those the desktop tests and the FUSE server need, found by reading.
        self.assertIn("Xlib", modules)
        self.assertIn("fuse", modules)
        self.assertEqual(unprovided([(m, LINUX) for m in modules], scripts_packages, module_owners), [])

    def test_a_package_left_out_of_a_script_is_found(self):
        # Each package taken out of the list its script reads, the programs
        # only it provides are reported, and nothing else.
        cases = [("zenity", [("zenity", LINUX)], ["zenity"]),
                 ("xvfb", [("Xvfb", LINUX), ("xdotool", LINUX)], ["Xvfb"]),
                 ("devscripts", [("hardening-check", LINUX), ("lintian", LINUX)], ["hardening-check"]),
                 ("binutils", [("readelf", LINUX)], []),  # dpkg-dev, which the script names, needs it
                 ("icoutils", [("wrestool", WINDOWS), ("rsvg-convert", WINDOWS)], ["wrestool"])]
        for package, programs, missing in cases:
            with self.subTest(package=package):
                if any(owners(p) is None for p, _ in programs):
                    self.skipTest(f"{programs} not all installed here")
                self.assertIn(package, scripts_packages(programs[0][1]))
                self.assertEqual(unprovided(programs, lambda s: scripts_packages(s) - {package}), missing)
        # The same for the modules the Python tests import.
        for package, modules, missing in [("python3-fuse", [("fuse", LINUX), ("Xlib", LINUX)], ["fuse"]),
                                          ("python3-xlib", [("Xlib", LINUX)], ["Xlib"])]:
            with self.subTest(package=package):
                self.assertIn(package, scripts_packages(LINUX))
                self.assertEqual(unprovided(modules, lambda s: scripts_packages(s) - {package}, module_owners),
                                 missing)


if __name__ == "__main__":
    run_tests("--source")
