"""The real program: its window, its exit status and what it prints."""

import os
import shutil
import subprocess
import unittest

from entry import run_tests
from xsession import XSession, program_copy, wait_for_end

EXE = None
SOURCE = None


class Program(unittest.TestCase):
    def setUp(self):
        self.folder = program_copy(EXE)
        self.exe = os.path.join(self.folder, "quorvanta")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, env):
        # The program reads shaders/ and assets/ from its working directory.
        return subprocess.Popen([self.exe], cwd=SOURCE, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def test_window_title_size_and_close_request(self):
        with XSession() as x:
            proc = self.start(x.env)
            try:
                wid = x.wait_for_window("Quorvanta", proc.pid)
                self.assertEqual(x.window_name(wid), "Quorvanta 0.9.0-beta")
                self.assertEqual(x.window_size(wid), (1200, 800))
                self.assertFalse(os.path.exists(os.path.join(self.folder, "imgui.ini")))
                x.request_close(wid)
                out, err = wait_for_end(proc)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(err, "")
        with open(os.path.join(self.folder, "imgui.ini")) as ini:
            self.assertIn("[Window][Quorvanta]", ini.read())

    def run_without_window(self, driver):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["SDL_VIDEODRIVER"] = driver
        return subprocess.run([self.exe, "ignored", "--arguments"], cwd=SOURCE, env=env,
                              capture_output=True, text=True, timeout=60)

    def test_no_display_ends_with_255_in_silence(self):
        done = self.run_without_window("x11")
        self.assertEqual(done.returncode, 255)
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.stderr, "")

    def test_no_window_reports_sdl_reason(self):
        done = self.run_without_window("dummy")
        self.assertEqual(done.returncode, 255)
        self.assertEqual(done.stdout, "")
        self.assertTrue(done.stderr.startswith("Failed to create window: "), done.stderr)
        self.assertTrue(done.stderr.endswith("\n"))
        self.assertGreater(len(done.stderr.strip()), len("Failed to create window:"))
        self.assertEqual(done.stderr.count("\n"), 1)


if __name__ == "__main__":
    run_tests("--exe", "--source")
