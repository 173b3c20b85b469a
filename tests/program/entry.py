"""The entry of every Python test program: its paths from the command line,
then its unittest cases."""

import argparse
import os
import sys
import unittest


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
    unittest.main(module=program, argv=[sys.argv[0], "-v", *rest])
