"""The Debian package as a person gets it: built by CPack from the build tree,
unpacked into a fresh root, checked by Debian's (lintian, hardening-check) and
freedesktop's validators, started under Xvfb the way a desktop and a terminal start it, and
installed, removed and purged by dpkg in a root of its own."""

import configparser
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from entry import run_tests  # noqa: E402
from xsession import NoProgress, XSession, wait_for_end  # noqa: E402

BUILD = None
SOURCE = None
APP_ID = "org.quorvanta.Quorvanta"
PROGRAM_DIR = "/usr/lib/quorvanta"
TITLE = "Quorvanta 0.9.0-beta"
# hardening-check's names of the protections every shipped program has.
# Control-flow protection is not among them: Debian 12's start-up files carry
# no IBT/SHSTK note, so the linker drops it from any program.
HARDENING = ["Position Independent Executable", "Stack protected", "Fortify Source functions",
             "Read-only relocations", "Immediate binding"]
# Flags that give the fixture every protection; a case's own flags, put after
# them, take one away (the last of two opposite flags wins).
FIXTURE_FLAGS = ["-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-fPIE", "-pie",
                 "-Wl,-z,relro", "-Wl,-z,now"]
# The hardening flags that hardening-check cannot see, as GCC records them in
# each compile unit's DW_AT_producer: for each, the options of its family
# (the last one given wins) and those of them that give the protection.
# hardening-check finds a stack protector, not whether it is the strong one,
# and control-flow protection leaves no mark in a linked Debian 12 program.
PRODUCER_FLAGS = [
    ("-fstack-protector-strong", re.compile(r"-f(no-)?stack-protector(-\w+)?$"),
     {"-fstack-protector-strong", "-fstack-protector-all"}),
    ("-fstack-clash-protection", re.compile(r"-f(no-)?stack-clash-protection$"), {"-fstack-clash-protection"}),
    ("-fcf-protection", re.compile(r"-f(no-)?cf-protection(=\w+)?$"), {"-fcf-protection", "-fcf-protection=full"}),
]
# _FORTIFY_SOURCE leaves no checked call in a program whose every fortifiable
# call is either proven safe or writes to a buffer of unknown size, and then
# hardening-check finds "only unprotected functions". What it does leave is
# glibc's fortified wrappers, inlined from these headers, in the line tables
# of the debug information; a program built without it has none of them.
FORTIFY = "-D_FORTIFY_SOURCE"
FORTIFIED_WRAPPERS = re.compile(
    r"(?m)^(?:CU: )?/usr/include/[^/ ]+/bits/"
    r"(?:string_fortified|strings_fortified|stdio2|unistd|fcntl2|poll2|socket2|wchar2|stdlib)\.h:$")
# The packaged programs whose fortification only the debug information shows:
# the OpenPGP helper's reads and copies all go through its byte-source
# interface into buffers whose size the compiler cannot know.
FORTIFY_UNSEEN = {"quorvanta-openpgp"}
# Lintian's tags, at any level, for a missing protection or a section left in
# a program that nothing reads.
LINTIAN_HARDENING = re.compile(r"(?m)^[EWIPX]: (\S+)(?: [^:]*)?: (hardening-\S+|binary-has-unneeded-section)\b.*$")


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 120)
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def fixture_source():
    """The small program built without one protection or another."""
    return os.path.join(SOURCE, "tests", "support", "hardening_fixture.c")


def missing_hardening(program):
    """The protections of HARDENING that hardening-check does not find."""
    shown = run("hardening-check", "--nocfprotection", program)
    found = {}
    for line in shown.stdout.splitlines():
        name, colon, verdict = line.strip().partition(": ")
        if colon:
            found[name] = verdict
    return [p for p in HARDENING if not found.get(p, "").startswith("yes")]


def missing_producer_flags(program):
    """The flags of PRODUCER_FLAGS that some C or C++ compile unit of the
    program's debug information was built without, and FORTIFY when no
    fortified wrapper shows in it; a program with no such unit has none of
    them."""
    dumped = run("readelf", "--wide", "--debug-dump=info", program)
    producers = [line.split("): ", 1)[-1] for line in dumped.stdout.splitlines()
                 if "DW_AT_producer" in line]
    # Only units GCC compiled from C or C++; the assembler records no flags.
    compiled = [p for p in producers if p.startswith("GNU C")]
    if not compiled:
        return [name for name, _, _ in PRODUCER_FLAGS] + [FORTIFY]
    lines = run("readelf", "--wide", "--debug-dump=decodedline", program, timeout=300)
    missing = [] if FORTIFIED_WRAPPERS.search(lines.stdout) else [FORTIFY]
    for name, family, giving in PRODUCER_FLAGS:
        for producer in compiled:
            given = [option for option in producer.split() if family.match(option)]
            if not given or given[-1] not in giving:
                missing.append(name)
                break
    return missing


def lintian(deb):
    """Lintian's report on deb at every level, info included."""
    return run("lintian", "-I", "--fail-on", "error,warning", "--tag-display-limit", "0", deb, timeout=300)


class Package(unittest.TestCase):
    """One package for all cases: building it is the slow part."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorvanta-package-")
        out = os.path.join(cls.work, "out")
        built = run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out, timeout=300)
        if built.returncode != 0:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise RuntimeError(f"cpack failed:\n{built.stdout}\n{built.stderr}")
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise RuntimeError(f"cpack made {debs}, not one .deb")
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.work, "root")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise RuntimeError(f"dpkg-deb -x failed: {unpacked.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        # Each start writes imgui.ini beside the program; start clean.
        ini = self.rooted(PROGRAM_DIR, "imgui.ini")
        if os.path.exists(ini):
            os.remove(ini)

    def rooted(self, *parts):
        """A path of the installed system inside the unpacked root."""
        return os.path.join(self.root, *(p.lstrip("/") for p in parts))

    def control(self):
        shown = run("dpkg-deb", "-f", self.deb)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        fields = {}
        for line in shown.stdout.splitlines():
            if line[:1] not in (" ", "") and ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        return fields

    def desktop_entry(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.rooted("/usr/share/applications", APP_ID + ".desktop"), encoding="utf-8")
        return entry["Desktop Entry"]

    def test_control_fields(self):
        fields = self.control()
        for key, value in [("Package", "quorvanta"), ("Version", "0.9.0"), ("Section", "utils"),
                           ("Architecture", run("dpkg", "--print-architecture").stdout.strip())]:
            with self.subTest(field=key):
                self.assertEqual(fields.get(key), value)
        self.assertRegex(fields.get("Maintainer", ""), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        self.assertTrue(fields.get("Description", "").strip())

    def test_depends_are_debian_packages(self):
        groups = [g.strip() for g in self.control().get("Depends", "").split(",") if g.strip()]
        names = set()
        alternatives_of = {}
        for group in groups:
            alternatives = [re.sub(r"\s*\(.*\)\s*$", "", a.strip()) for a in group.split("|")]
            names.update(alternatives)
            alternatives_of[group] = set(alternatives)
            # A group is satisfiable when Debian knows at least one alternative.
            known = [a for a in alternatives
                     if run("dpkg-query", "-W", a).returncode == 0 or run("apt-cache", "show", a).returncode == 0]
            with self.subTest(depends=group):
                self.assertTrue(known, f"no Debian package is named by {group!r}")
        # The libraries the program links (dpkg-shlibdeps ran; librnp0 and
        # libsodium23 so that Debian's security updates to OpenPGP and to
        # minisign's BLAKE2b reach it, libfontconfig1 for the system's fonts),
        # libGL, which SDL opens at run time and no linked library names, and
        # the fonts that draw names in Greek, Cyrillic, Arabic and Hebrew
        # (DejaVu) and in Chinese, Japanese and Korean (WenQuanYi Micro Hei).
        for needed in ["libc6", "libsdl2-2.0-0", "libssl3", "librnp0", "libsodium23", "libstdc++6", "libgl1",
                       "libfontconfig1", "fonts-dejavu-core", "fonts-wqy-microhei"]:
            with self.subTest(needed=needed):
                self.assertIn(needed, names)
        # Browse runs zenity, or kdialog where zenity is missing: one group
        # must give one of the two, whichever alternative apt picks.
        dialog_groups = [group for group, alternatives in alternatives_of.items()
                         if alternatives <= {"zenity", "kdialog"}]
        self.assertTrue(dialog_groups, f"no group of Depends gives a dialog program: {groups}")
        # apt resolves the whole list against this system as an install would.
        simulated = run("apt-get", "install", "--simulate", "--no-install-recommends", self.deb)
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        self.assertRegex(simulated.stdout, r"(?m)^Inst quorvanta \(0\.9\.0 ")

    def test_layout(self):
        program = self.rooted(PROGRAM_DIR, "quorvanta")
        self.assertTrue(os.access(program, os.X_OK))
        # The OpenPGP helper, which the program starts from its own folder.
        self.assertTrue(os.access(self.rooted(PROGRAM_DIR, "quorvanta-openpgp"), os.X_OK))
        self.assertTrue(os.access(self.rooted("/usr/bin/quorvanta"), os.X_OK))
        for folder in ["shaders", "assets"]:
            with self.subTest(folder=folder):
                shipped = sorted(os.listdir(os.path.join(SOURCE, folder)))
                self.assertEqual(sorted(os.listdir(self.rooted(PROGRAM_DIR, folder))), shipped)
        with open(self.rooted("/usr/share/icons/hicolor/128x128/apps", APP_ID + ".png"), "rb") as png:
            head = png.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (128, 128))
        self.assertTrue(os.path.isfile(self.rooted("/usr/share/icons/hicolor/scalable/apps", APP_ID + ".svg")))

    def test_desktop_entry_and_metainfo_validate(self):
        desktop = self.rooted("/usr/share/applications", APP_ID + ".desktop")
        checked = run("desktop-file-validate", desktop)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        entry = self.desktop_entry()
        self.assertEqual(entry["Path"], PROGRAM_DIR)
        self.assertEqual(entry["Icon"], APP_ID)
        metainfo = self.rooted("/usr/share/metainfo", APP_ID + ".metainfo.xml")
        checked = run("appstreamcli", "validate", "--no-net", "--no-color", metainfo)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^[EW]:")

    def test_lintian_is_clean(self):
        checked = lintian(self.deb)
        self.assertNotRegex(checked.stdout, r"(?m)^[EW]: ", checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        # Not even an informational tag about hardening or a needless section.
        self.assertEqual(LINTIAN_HARDENING.findall(checked.stdout), [], checked.stdout)

    def test_lintian_names_an_unhardened_program(self):
        # A program linked for lazy binding and stripped the way cpack strips,
        # which keeps .comment: the tags the clean package must not show.
        root = os.path.join(self.work, "unhardened")
        os.makedirs(os.path.join(root, "DEBIAN"))
        os.makedirs(os.path.join(root, "usr", "bin"))
        program = os.path.join(root, "usr", "bin", "qv-unhardened")
        built = run("cc", *FIXTURE_FLAGS, "-Wl,-z,lazy", "-o", program,
                    fixture_source())
        self.assertEqual(built.returncode, 0, built.stderr)
        self.assertEqual(run("strip", program).returncode, 0)
        with open(os.path.join(root, "DEBIAN", "control"), "w") as control:
            control.write("Package: qv-unhardened\nVersion: 1.0\nArchitecture: "
                          + run("dpkg", "--print-architecture").stdout.strip()
                          + "\nMaintainer: Nobody <nobody@quorvanta.org>\nDescription: unhardened program\n")
        deb = os.path.join(self.work, "unhardened.deb")
        packed = run("dpkg-deb", "--root-owner-group", "--build", root, deb)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        tags = {tag for _, tag in LINTIAN_HARDENING.findall(lintian(deb).stdout)}
        self.assertEqual(tags, {"hardening-no-bindnow", "binary-has-unneeded-section"})

    def test_programs_are_hardened(self):
        # The installed program and its OpenPGP helper, which reads the key
        # and signature files, and qv-verify, which the tests and the
        # benchmark run on untrusted fixtures too.
        # Only the fortification that hardening-check cannot see may be
        # missing (see FORTIFY_UNSEEN); the debug information shows it.
        for program in [self.rooted(PROGRAM_DIR, "quorvanta"), self.rooted(PROGRAM_DIR, "quorvanta-openpgp"),
                        os.path.join(BUILD, "qv-verify")]:
            with self.subTest(program=program):
                unseen = ["Fortify Source functions"] if os.path.basename(program) in FORTIFY_UNSEEN else []
                self.assertEqual(missing_hardening(program), unseen)

    def test_hardening_check_finds_each_missing_protection(self):
        # The same small program with one protection taken away: that one,
        # and only that one, is reported missing.
        cases = [([], []),
                 (["-fno-pie", "-no-pie"], ["Position Independent Executable"]),
                 (["-fno-stack-protector"], ["Stack protected"]),
                 (["-U_FORTIFY_SOURCE"], ["Fortify Source functions"]),
                 (["-Wl,-z,norelro"], ["Read-only relocations"]),
                 (["-Wl,-z,lazy"], ["Immediate binding"])]
        for flags, missing in cases:
            with self.subTest(flags=flags):
                program = os.path.join(self.work, "fixture")
                built = run("cc", *FIXTURE_FLAGS, *flags, "-o", program,
                            fixture_source())
                self.assertEqual(built.returncode, 0, built.stderr)
                self.assertEqual(missing_hardening(program), missing)

    def test_programs_carry_the_flags_hardening_check_cannot_see(self):
        # Read from the unstripped programs the package was made from; the
        # packaged one has no debug information left.
        for program in [os.path.join(BUILD, "quorvanta"), os.path.join(BUILD, "quorvanta-openpgp"),
                        os.path.join(BUILD, "qv-verify")]:
            with self.subTest(program=program):
                self.assertEqual(missing_producer_flags(program), [])

    def test_debug_information_shows_each_missing_flag(self):
        # The small program with every flag looked for, then without one:
        # that one, and only that one, is reported missing; without debug
        # information nothing can be shown, so every flag is.
        every = ["-g", "-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection"]
        cases = [([], []),
                 (["-fstack-protector"], ["-fstack-protector-strong"]),
                 (["-fno-stack-clash-protection"], ["-fstack-clash-protection"]),
                 (["-fcf-protection=none"], ["-fcf-protection"]),
                 (["-U_FORTIFY_SOURCE"], [FORTIFY]),
                 (["-g0"], [name for name, _, _ in PRODUCER_FLAGS] + [FORTIFY])]
        for flags, missing in cases:
            with self.subTest(flags=flags):
                program = os.path.join(self.work, "fixture")
                built = run("cc", *FIXTURE_FLAGS, *every, *flags, "-o", program, fixture_source())
                self.assertEqual(built.returncode, 0, built.stderr)
                self.assertEqual(missing_producer_flags(program), missing)

    def test_changelog_and_manual_page(self):
        with gzip.open(self.rooted("/usr/share/doc/quorvanta/changelog.gz"), "rt", encoding="utf-8") as f:
            top = f.readline()
        # The newest entry is the packaged version.
        self.assertRegex(top, r"^quorvanta \(([^)]*)\) ")
        self.assertEqual(re.match(r"^quorvanta \(([^)]*)\)", top).group(1), self.control()["Version"])
        page = self.rooted("/usr/share/man/man1/quorvanta.1.gz")
        shown = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(shown.stderr, "")
        text = re.sub(r"\s+", " ", re.sub(r".\x08", "", shown.stdout))
        for needed in ["quorvanta - check that a file is intact and authentic", "shaders/ and assets/",
                       "working directory", PROGRAM_DIR + "/imgui.ini", "EXIT STATUS", "255"]:
            with self.subTest(needed=needed):
                self.assertIn(needed, text)

    @unittest.skipUnless(os.geteuid() == 0, "dpkg installs as root only")
    def test_purge_removes_what_the_program_wrote(self):
        # dpkg's own root: its database and files stay out of this system's.
        # The maintainer scripts run without chroot, told the root by DPKG_ROOT.
        root = os.path.join(self.work, "dpkg-root")
        for folder in ["var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"]:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name in ["status", "available"]:
            open(os.path.join(root, "var/lib/dpkg", name), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--force-script-chrootless", "--force-depends", "--log=/dev/null"]

        def inside(*parts):
            return os.path.join(root, *(p.lstrip("/") for p in parts))

        installed = run(*dpkg, "--install", self.deb)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        # Every file the package holds, as the unpacked root shows them.
        shipped = ["/" + os.path.relpath(os.path.join(d, f), self.root)
                   for d, _, files in os.walk(self.root) for f in files]
        self.assertIn(PROGRAM_DIR + "/quorvanta", shipped)

        # A run as root keeps its layout beside the executable.
        entry = self.desktop_entry()
        argv = shlex.split(entry["Exec"])
        status, err = self.start_and_close([inside(argv[0])] + argv[1:], inside(entry["Path"]))
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(os.path.isfile(inside(PROGRAM_DIR, "imgui.ini")))

        removed = run(*dpkg, "--remove", "quorvanta")
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertEqual([f for f in shipped if os.path.lexists(inside(f))], [])
        # dpkg does not know the layout file: it stays, and its folder with it.
        self.assertEqual(os.listdir(inside(PROGRAM_DIR)), ["imgui.ini"])

        purged = run(*dpkg, "--purge", "quorvanta")
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        self.assertFalse(os.path.lexists(inside(PROGRAM_DIR)))
        left = [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(inside("/usr")) for f in files]
        self.assertEqual(left, [])

    def start_and_close(self, argv, cwd, env_change=None, preexec=None):
        """Start argv under a fresh X server, wait for the window, close it
        as a window manager would; the exit status and standard error."""
        with XSession() as x:
            env = dict(x.env, **(env_change or {}))
            proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True, preexec_fn=preexec)
            try:
                try:
                    wid = x.wait_for_window(TITLE, proc.pid)
                except NoProgress as e:
                    proc.kill()
                    _, err = proc.communicate()
                    self.fail(f"no window ({e}); status {proc.returncode}, stderr {err!r}")
                self.assertEqual(x.window_name(wid), TITLE)
                x.request_close(wid)
                _, err = wait_for_end(proc)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        return proc.returncode, err

    def test_starts_through_desktop_entry(self):
        entry = self.desktop_entry()
        argv = shlex.split(entry["Exec"])
        self.assertFalse([a for a in argv if a.startswith("%")], "the program takes no arguments")
        self.assertTrue(os.path.isabs(argv[0]))
        status, err = self.start_and_close([self.rooted(argv[0])] + argv[1:], self.rooted(entry["Path"]))
        self.assertEqual((status, err), (0, ""))
        with open(self.rooted(PROGRAM_DIR, "imgui.ini")) as ini:
            self.assertIn("[Window][Quorvanta]", ini.read())

    def test_starts_through_launcher_from_anywhere(self):
        # The launcher finds the program's folder beside its own real
        # location, so neither a working directory without shaders/ and
        # assets/ nor a link to it in another folder (as ~/bin/quorvanta
        # might be) matters.
        elsewhere = os.path.join(self.work, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        links = os.path.join(self.work, "links")
        os.makedirs(links, exist_ok=True)
        link = os.path.join(links, "quorvanta")
        if not os.path.lexists(link):
            os.symlink(self.rooted("/usr/bin/quorvanta"), link)
        for started, cwd in ((self.rooted("/usr/bin/quorvanta"), elsewhere), (link, "/")):
            with self.subTest(started=started, cwd=cwd):
                ini = self.rooted(PROGRAM_DIR, "imgui.ini")
                if os.path.exists(ini):
                    os.remove(ini)
                status, err = self.start_and_close([started], cwd)
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(os.path.isfile(ini))
        self.assertEqual(os.listdir(elsewhere), [])

    def test_unwritable_program_folder_is_harmless(self):
        # Installed under /usr, the folder beside the executable is not the
        # user's to write: the layout is then simply not saved.
        folder = self.rooted(PROGRAM_DIR)
        entry = self.desktop_entry()
        argv = [self.rooted(a) if i == 0 else a for i, a in enumerate(shlex.split(entry["Exec"]))]
        preexec = None
        env_change = {}
        if os.geteuid() == 0:
            # root writes anywhere: run as nobody, as an ordinary user would.
            os.chmod(self.work, 0o755)
            home = os.path.join(self.work, "home")
            os.makedirs(home, exist_ok=True)
            os.chown(home, 65534, 65534)
            env_change = {"HOME": home, "XDG_CACHE_HOME": os.path.join(home, ".cache")}

            def preexec():
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
        else:
            os.chmod(folder, 0o555)
        try:
            status, err = self.start_and_close(argv, self.rooted(entry["Path"]), env_change, preexec)
        finally:
            os.chmod(folder, 0o755)
        self.assertEqual((status, err), (0, ""))
        self.assertFalse(os.path.exists(os.path.join(folder, "imgui.ini")))


if __name__ == "__main__":
    run_tests("--build", "--source")
