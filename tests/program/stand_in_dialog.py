"""The stand-in for the desktop's file dialog (stand_in_dialog.sh) for the
tools and tests in Python: a folder to put first on PATH, whose zenity answers
as the caller says."""

import os
import shlex
import shutil

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_dialog.sh")


class StandInDialog:
    def __init__(self, folder, name="zenity"):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.program = os.path.join(folder, name)
        shutil.copy(SCRIPT, self.program)
        self.cancels()

    def answer(self, shell_text):
        with open(self.program + ".answer", "w") as answer:
            answer.write(shell_text + "\n")

    def chooses(self, path):
        """The next dialogs print path and succeed, as a confirmed choice does."""
        self.answer(f"printf '%s\\n' {shlex.quote(path)}\nexit 0")

    def cancels(self):
        """The next dialogs print nothing and fail, as a cancel does."""
        self.answer("exit 1")

    def arguments(self):
        """The last dialog's arguments, one a line."""
        with open(self.program + ".args") as args:
            return args.read()
