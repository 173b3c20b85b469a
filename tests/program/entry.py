"""The entry of every Python test program: its paths from the command line,
then its unittest cases.

A case that cannot run here (a program, a device or a privilege it needs is
missing) skips itself with its reason, except where CI=true: a machine set up
by the install scripts, as CI's is, offers everything, so there a skip would
only hide a dependency the scripts no longer install, and it counts as a
failure with the same reason. This is the one place that rule lives for the
Python tests (tests/support/skip.h has it for the C++ ones)."""

import argparse
import os
import sys
import unittest


def every_case_must_run():
    return os.environ.get("CI") == "true"


class _Result(unittest.TextTestResult):
    def addSkip(self, test, reason):
        if not every_case_must_run():
            super().addSkip(test, reason)
            return
        failure = AssertionError(f"skipped where CI=true, which runs every case: {reason}")
        self.addFailure(test, (AssertionError, failure, None))


class _Runner(unittest.TextTestRunner):
    resultclass = _Result


def run_tests(*options):
    """Reads the options named (each one required, each a path) into the
    running program's globals under their upper-case names (--make-msi into
    MAKE_MSI), made absolute, then runs the program's unittest cases verbosely.
    What is left of the command line goes to unittest: a case's name, -k."""
    parser = argparse.ArgumentParser()
    for option in options:
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    program = sys.modules["__main__"]
    for name, value in vars(args).items():
        setattr(program, name.upper(), os.path.abspath(value))
    unittest.main(module=program, argv=[sys.argv[0], "-v", *rest], testRunner=_Runner)
