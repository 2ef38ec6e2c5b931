"""The hand-off tests' password check, run on files the caller made (and hashes before and after): after
an encrypted job and a hand-off the password is nowhere but in the archive, and each job's salt is new.
Run by bench/reliability, not by the tests. Usage: password_trail.py FILE..."""
import pathlib
import sys
import unittest

import test_handoff


class PasswordTrailOnGivenFiles(test_handoff.HandOffTest):
    pass


if __name__ == "__main__":
    PasswordTrailOnGivenFiles.given_files = tuple(pathlib.Path(p) for p in sys.argv[1:])
    test = PasswordTrailOnGivenFiles("test_password_is_nowhere_but_in_the_encrypted_archive")
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite([test]))
    sys.exit(0 if result.wasSuccessful() else 1)
