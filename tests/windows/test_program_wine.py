#!/usr/bin/env python3
"""The Windows installer and the program it installs, under wine, on a private
X server and in a fresh wine prefix per case: msiexec installs per machine; the
Start-menu shortcut points at the installed program and its folder; the list
of installed programs names it, its version, publisher and icon; the program's
own icon group and version strings are read back. Started from the shortcut's
target and working folder: the window and its title, Browse through the
Windows open-file dialog to a file whose name holds non-ASCII letters, its
SHA-256 verified (the green result line), Exit with status 0 and imgui.ini
beside the .exe, and a missing icon model ending the program with status 255;
files named in Cyrillic and in Chinese dropped onto it, their names drawn
from the fonts wine lists.
Uninstalling leaves no file behind, imgui.ini included. A later version's
installer, and a rebuilt installer of the same version, each replace the
installed product."""

import contextlib
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "program"))
from entry import run_tests  # noqa: E402
from layout import BROWSE, EXIT_HASH, GREEN, HASH_FIELD, NAME_LINE, VERIFY_HASH  # noqa: E402
from wine import WineSession, windows_path  # noqa: E402
from xdnd_drag import drag_paths  # noqa: E402
from xsession import NoProgress, cpu_of, wait_for, wait_for_end  # noqa: E402

TITLE = "Quorvanta 0.9.0-beta"
VERSION = "0.9.0"
PUBLISHER = "The Quorvanta developers"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# A later version, made from the same staged files, to upgrade to.
NEWER_VERSION = "0.9.1"
# The sizes of the icon group, 256 pixels stored as PNG.
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
# The Browse button's own green (51, 204, 51) must not pass for the result
# line's.
TOLERANCE = 5
# Outside the ASCII range, in both the folder and the name typed: under the
# ANSI code page 1252 the UTF-8 name would reach another file.
# Small letters only: a capital umlaut typed through xdotool reaches wine as
# a small one, and wine's case-blind lookup would hide that.
DATA_NAME = "Grüße aus Köln.txt"
DATA = b"Quorvanta under wine\n"

MSI = None
SOURCE = None
MAKE_MSI = None
BUILD = None
STAGE = None


class Wine(WineSession):
    """The toolkit's wine session, with what installing needs: the prefix's
    C: drive, msiexec and the list of installed programs."""

    def drive_c(self):
        return os.path.join(self.env["WINEPREFIX"], "drive_c")

    def unix_path(self, path):
        """The prefix's own file for a C:\\ path."""
        if not path[:3].upper() == "C:\\":
            raise AssertionError(f"not a path on C: {path!r}")
        return os.path.join(self.drive_c(), *path[3:].split("\\"))

    def msiexec(self, *args):
        done = subprocess.run(["wine", "msiexec", *args], env=self.env, capture_output=True, timeout=180)
        # msiexec returns before its last writes land; the prefix's server
        # ends only after them.
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)
        return done.returncode

    def installed_products(self):
        """Each entry of the list of installed programs: its values by name."""
        out = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY, "/s"], env=self.env, capture_output=True,
                             timeout=60).stdout.decode("utf-8", "replace")
        products, current = {}, None
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                current = products.setdefault(line.rsplit("\\", 1)[1], {})
            elif current is not None and line.startswith("    "):
                parts = line.strip().split(None, 2)
                if len(parts) >= 2 and parts[1].startswith("REG_"):
                    current[parts[0]] = parts[2] if len(parts) == 3 else ""
        return {key: values for key, values in products.items() if values}

    def green_pixels(self, window, shot):
        """Pixels of the result line's green in the window; the window is
        kept as a picture for a failure's message."""
        capture = self.capture(window)
        capture.write_png(shot)
        return capture.count_near((0, 0, capture.width, capture.height), GREEN, TOLERANCE)


def wait_exit(process):
    """The program's end, for as long as it works toward it."""
    try:
        out, err = wait_for_end(process)
    except NoProgress as e:
        process.kill()
        out, err = process.communicate()
        raise AssertionError(f"{e}; stderr: {err!r}") from None
    return process.returncode, out, err


def read_shortcut(path):
    """Target and working folder of a .lnk file (the Shell Link format)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x4c\0\0\0":
        raise AssertionError(f"{path} is not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    has_id_list, has_link_info, unicode = flags & 1, flags & 2, flags & 0x80
    at = 0x4C
    if has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if has_link_info:
        size, _, info_flags, _, base_offset = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # a local path
            target = data[at + base_offset:data.index(b"\0", at + base_offset)].decode("cp1252")
        at += size
    strings = {}
    # Name, relative path, working folder, arguments, icon location: each
    # present when its flag is set.
    for bit, key in [(0x4, "name"), (0x8, "relative"), (0x10, "working"), (0x20, "arguments"), (0x40, "icon")]:
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            strings[key] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            at += 2 + count * width
    return target, strings.get("working")


def resources(exe, kind):
    """The raw resources of one type in a Windows program, by name."""
    listed = subprocess.run(["wrestool", "--list", f"--type={kind}", exe], capture_output=True, text=True,
                            check=True, timeout=30).stdout
    found = {}
    for line in listed.splitlines():
        name = line.split("--name=", 1)[1].split()[0]
        found[name] = subprocess.run(["wrestool", "--extract", "--raw", f"--type={kind}", f"--name={name}", exe],
                                     capture_output=True, check=True, timeout=30).stdout
    return found


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO resource: nodes of
    (length, value length, type, UTF-16 key, value, children), each on a
    4-byte boundary; the root's value is the fixed part, the strings sit two
    levels below StringFileInfo."""
    found = {}

    def walk(at, end, depth):
        while at + 6 <= end:
            length, value_length, _ = struct.unpack_from("<3H", block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            node_end = min(at + length, end)
            if depth == 0:
                walk((value_at + value_length + 3) & ~3, node_end, 1)
            elif depth == 1 and key == "StringFileInfo" or depth == 2:
                walk(value_at, node_end, depth + 1)
            elif depth == 3:
                found[key] = block[value_at:min(value_at + 2 * value_length, node_end)].decode("utf-16-le").rstrip("\0")
            at = (at + length + 3) & ~3

    walk(0, len(block), 0)
    return found


def icon_group(group):
    """Pixel size (0 stands for 256) and icon resource name of each image a
    GRPICONDIR lists."""
    reserved, kind, count = struct.unpack_from("<3H", group, 0)
    if (reserved, kind) != (0, 1):
        raise AssertionError(f"not an icon group: {group[:6]!r}")
    return sorted((group[6 + 14 * i] or 256, str(struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]))
                  for i in range(count))


class WindowsProgram(unittest.TestCase):
    """Each case in a fresh prefix with the installer's product installed."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorvanta-wine-")
        self.wine = Wine(self.root)
        self.assertEqual(self.wine.msiexec("/i", windows_path(MSI), "/qn"), 0)
        self.program, self.folder = self.start_menu_entry()

    def tearDown(self):
        self.wine.close()
        if not os.environ.get("QV_KEEP_WINE_TEST"):
            shutil.rmtree(self.root, ignore_errors=True)

    def shortcuts(self):
        """Every Start-menu shortcut named after the program, for all users or one."""
        drive = self.wine.drive_c()
        menus = [os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")]
        users = os.path.join(drive, "users")
        menus += [os.path.join(users, u, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
                  for u in os.listdir(users)]
        return [os.path.join(m, "Quorvanta.lnk") for m in menus if os.path.isfile(os.path.join(m, "Quorvanta.lnk"))]

    def start_menu_entry(self):
        """The installed program and its working folder, as the shortcut names them."""
        links = self.shortcuts()
        self.assertEqual(len(links), 1, links)
        target, working = read_shortcut(links[0])
        self.assertEqual(target.lower(), r"c:\program files\quorvanta\quorvanta.exe")
        self.assertEqual(working.rstrip("\\").lower(), r"c:\program files\quorvanta")
        return self.wine.unix_path(target), self.wine.unix_path(working.rstrip("\\"))

    def start(self):
        return self.wine.start(self.folder, os.path.basename(self.program))

    @contextlib.contextmanager
    def running(self):
        """The installed program, started; killed if a failure leaves it running."""
        program = self.start()
        try:
            yield program
        finally:
            if program.poll() is None:
                program.kill()

    def installed_files(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.folder)
                      for d, _, files in os.walk(self.folder) for f in files)

    def shipped_files(self):
        return sorted([os.path.join(d, f) for d in ["shaders", "assets"]
                       for f in os.listdir(os.path.join(SOURCE, d))] + ["quorvanta.exe", "quorvanta-openpgp.exe"])

    def entries(self):
        return [e for e in self.wine.installed_products().values() if e.get("DisplayName") == "Quorvanta"]

    def make_installer(self, version, name):
        """Another installer of the staged files, as a later build makes it."""
        msi = os.path.join(self.root, name)
        subprocess.run([MAKE_MSI, BUILD, STAGE, version, msi], check=True,
                       capture_output=True, timeout=120)
        return msi

    def assert_uninstalls_cleanly(self, msi):
        """Uninstalling takes every installed file, the shortcut and the entry;
        imgui.ini goes with them, and so the folder."""
        self.assertEqual(self.wine.msiexec("/x", windows_path(msi), "/qn"), 0)
        self.assertFalse(os.path.exists(self.folder),
                         os.listdir(self.folder) if os.path.isdir(self.folder) else None)
        self.assertEqual(self.shortcuts(), [])
        self.assertFalse(self.entries())

    def test_installed_program_and_its_entry(self):
        self.assertEqual(self.installed_files(), self.shipped_files())

        entries = self.entries()
        self.assertEqual(len(entries), 1, self.wine.installed_products())
        entry = entries[0]
        self.assertEqual((entry.get("DisplayVersion"), entry.get("Publisher")), (VERSION, PUBLISHER))
        self.assertIn("MsiExec.exe /X{", entry.get("UninstallString", ""))
        # The entry's icon is kept by the installer service under the product
        # code, as the shell's list of programs reads it.
        product = entry["UninstallString"].split("/X", 1)[1]
        icon = self.wine.unix_path(rf"C:\windows\Installer\{product}\quorvanta.ico")
        with open(icon, "rb") as f:
            self.assertEqual(f.read(4), b"\0\0\1\0")

        # The program's own resources: the icon group Explorer shows and the
        # version block, and no symbol table left in the shipped file.
        groups = resources(self.program, 14)
        self.assertIn("1", groups)
        images = icon_group(groups["1"])
        self.assertEqual([size for size, _ in images], ICON_SIZES)
        # The same picture as the Linux icon: the largest image is the SVG's
        # own rendering, stored as PNG.
        largest = resources(self.program, 3)[images[-1][1]]
        rendered = subprocess.run(["rsvg-convert", "--width", "256", "--height", "256",
                                   os.path.join(SOURCE, "packaging", "org.quorvanta.Quorvanta.svg")],
                                  capture_output=True, check=True, timeout=30).stdout
        self.assertEqual(largest, rendered)
        strings = version_strings(resources(self.program, 16)["1"])
        for key, value in [("ProductName", "Quorvanta"), ("FileDescription", "Quorvanta"),
                           ("CompanyName", PUBLISHER), ("ProductVersion", VERSION), ("FileVersion", VERSION),
                           ("OriginalFilename", "quorvanta.exe")]:
            with self.subTest(version_string=key):
                self.assertEqual(strings.get(key), value)
        header = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", self.program], capture_output=True,
                                text=True, check=True, timeout=30).stdout
        self.assertIn("EXEC_P", header)
        self.assertNotIn("HAS_SYMS", header)
        self.assertNotIn("HAS_DEBUG", header)

    def test_browse_verify_and_exit(self):
        data_dir = os.path.join(self.root, "Daten für Prüfung")
        os.mkdir(data_dir)
        data = os.path.join(data_dir, DATA_NAME)
        with open(data, "wb") as f:
            f.write(DATA)
        digest = hashlib.sha256(DATA).hexdigest()
        self.assertFalse(os.path.exists(os.path.join(self.folder, "imgui.ini")))

        with self.running() as program:
            window = self.wine.wait_for_window(f"^{TITLE}$", program.pid)
            self.assertEqual(self.wine.xdotool("getwindowname", window).stdout.strip(), TITLE)
            time.sleep(2)  # the first frames

            self.wine.click(window, *BROWSE)
            dialog = self.wine.wait_for_window("^Open$", program.pid)
            time.sleep(1)
            # The file name box has the focus when the dialog opens.
            self.wine.type_text(windows_path(data))
            self.wine.xdotool("key", "Return")
            try:
                wait_for(lambda: not self.wine.visible_windows(name="^Open$"), "the dialog to close",
                         [cpu_of(program.pid)])
            except NoProgress as e:
                shot = os.path.join(self.root, "dialog.png")
                self.wine.capture().write_png(shot)
                self.fail(f"{e}; the screen is in {shot}")
            del dialog
            time.sleep(1)
            self.wine.park_pointer(window)
            before = self.wine.green_pixels(window, os.path.join(self.root, "selected.png"))
            self.assertEqual(before, 0, "the result line is green before any verification")

            self.wine.click(window, *HASH_FIELD)
            self.wine.xdotool("type", "--delay", "20", digest)
            self.wine.click(window, *VERIFY_HASH)
            self.wine.park_pointer(window)
            shot = os.path.join(self.root, "verified.png")
            # One line of text: a few hundred pixels of the exact colour.
            try:
                wait_for(lambda: self.wine.green_pixels(window, shot) > 200, "the green result line",
                         [cpu_of(program.pid)])
            except NoProgress as e:
                self.fail(f"{e}: no green result line in {shot}")

            self.wine.click(window, *EXIT_HASH)
            status, _, err = wait_exit(program)
        self.assertEqual(status, 0, err)
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "imgui.ini")))
        self.assert_uninstalls_cleanly(MSI)

    def test_newer_version_replaces_older(self):
        newer = self.make_installer(NEWER_VERSION, "newer.msi")
        self.assertEqual(self.wine.msiexec("/i", windows_path(newer), "/qn"), 0)
        # One entry, the newer one; its files and one shortcut in place.
        self.assertEqual([e.get("DisplayVersion") for e in self.entries()], [NEWER_VERSION])
        self.assertEqual(self.installed_files(), self.shipped_files())
        self.assertEqual(len(self.shortcuts()), 1)
        # The older installer refuses to go over the newer version.
        self.assertNotEqual(self.wine.msiexec("/i", windows_path(MSI), "/qn"), 0)
        self.assertEqual([e.get("DisplayVersion") for e in self.entries()], [NEWER_VERSION])

    def test_rebuild_of_same_version_replaces_first(self):
        # A second build of the installed version, as a packaging fix gives:
        # it installs over the first instead of being refused or sitting
        # beside it.
        first = [e.get("UninstallString") for e in self.entries()]
        self.assertEqual(len(first), 1)
        rebuilt = self.make_installer(VERSION, "rebuilt.msi")
        self.assertEqual(self.wine.msiexec("/i", windows_path(rebuilt), "/qn"), 0)
        entries = self.entries()
        self.assertEqual([e.get("DisplayVersion") for e in entries], [VERSION])
        # The one entry is the rebuild's own product, not the first one kept.
        self.assertNotEqual(entries[0].get("UninstallString"), first[0])
        self.assertEqual(self.installed_files(), self.shipped_files())
        self.assertEqual(len(self.shortcuts()), 1)

        with self.running() as program:
            window = self.wine.wait_for_window(f"^{TITLE}$", program.pid)
            time.sleep(2)  # the first frames
            self.wine.click(window, *EXIT_HASH)
            status, _, err = wait_exit(program)
        self.assertEqual(status, 0, err)
        self.assert_uninstalls_cleanly(rebuilt)

    def test_names_in_other_scripts_are_drawn(self):
        """Files named in Cyrillic and in Chinese, dropped onto the window:
        each Name line differs from that of a name of as many characters no
        font has (drawn as boxes), so the name's glyphs were found among the
        fonts wine lists as installed (there: the build machine's own DejaVu
        and WenQuanYi Micro Hei, which wine names with their Z: paths). A
        "?" cannot serve as the yardstick here: wine shows it in a Linux
        file name as a character of its own."""
        box = "\ue000"  # private use: no font has it
        names = [("\u041e\u0442\u0447\u0451\u0442.pdf", box * 5 + ".pdf"),
                 ("\u53d1\u5e03\u8bf4\u660e.txt", box * 4 + ".txt")]
        with self.running() as program:
            window = self.wine.wait_for_window(f"^{TITLE}$", program.pid)
            time.sleep(2)  # the first frames
            self.wine.park_pointer(window)
            before = self.wine.capture(window)
            shots = {}
            for name in [n for pair in names for n in pair]:
                path = os.path.join(self.root, name)
                with open(path, "wb") as f:
                    f.write(DATA)
                drag_paths(self.wine.name, int(window), [path])
                shot, settled = self.wine.settled_capture(window, NAME_LINE, before)
                picture = os.path.join(self.root, f"name-{len(shots)}.png")
                shot.write_png(picture)
                self.assertTrue(settled, f"the Name line of {name!r} did not settle, or is drawn as the "
                                         f"name before it: {picture}")
                # The next name is seen once its line differs from this one.
                shots[name] = before = shot
            for name, boxes in names:
                with self.subTest(name=name):
                    self.assertGreater(shots[name].count_changed(shots[boxes], NAME_LINE), 20,
                                       f"{name!r} is drawn as boxes")
            self.wine.click(window, *EXIT_HASH)
            status, _, err = wait_exit(program)
        self.assertEqual(status, 0, err)

    def test_missing_icon_model_ends_with_255(self):
        os.remove(os.path.join(self.folder, "assets", "icon_audio.obj"))
        status, _, _ = wait_exit(self.start())
        # SDL_main's -1 is the exit code 0xFFFFFFFF; wine hands its low byte on.
        self.assertEqual(status, 255)


if __name__ == "__main__":
    # The last three: what an installer of a later version is made from.
    run_tests("--msi", "--source", "--make-msi", "--build", "--stage")
