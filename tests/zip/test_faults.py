"""Faults the operating system really raises while pakto-zip works: a file it may not read, a target
folder it may not write, a disk that fills up, a read-only file system. Each must fail naming the file
and the cause, leave nothing in the target folder and leave every listed file as it was."""
import contextlib
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from test_interop import PAKTO, ENV, noise, read_file, text

NOBODY = 65534
ROOT = os.geteuid() == 0


def digest(folder):
    return {name: hashlib.sha256(read_file(os.path.join(folder, name))).hexdigest()
            for name in sorted(os.listdir(folder))}


def can_mount():
    if not ROOT or not shutil.which("mount"):
        return False
    with tempfile.TemporaryDirectory() as point:
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point],
                            capture_output=True).returncode == 0
        if ok:
            subprocess.run(["umount", point], check=True)
        return ok


class OsFaultTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-osfault-")
        os.chmod(self.tmp, 0o755)
        self.inputs = os.path.join(self.tmp, "in")
        self.out = os.path.join(self.tmp, "out")
        os.mkdir(self.inputs, 0o755)
        os.mkdir(self.out)
        os.chmod(self.out, 0o777)
        for name, data in (("brief.txt", text(200_000, 3)), ("bild.raw", noise(3_000_000, 4))):
            path = os.path.join(self.inputs, name)
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, 0o644)
        # root reads and writes whatever the permission bits say: permission faults run as nobody
        self.program = os.path.join(self.tmp, "pakto-zip")
        shutil.copy(PAKTO, self.program)
        os.chmod(self.program, 0o755)

    def tearDown(self):
        subprocess.run(["umount", self.out], capture_output=True) if ROOT else None
        shutil.rmtree(self.tmp, ignore_errors=True)

    def pack(self, as_nobody=False):
        prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] if as_nobody and ROOT else []
        files = [os.path.join(self.inputs, n) for n in sorted(os.listdir(self.inputs))]
        return subprocess.run(prefix + [self.program, os.path.join(self.out, "x.zip"), *files], env=ENV,
                              stdin=subprocess.DEVNULL, capture_output=True)

    def mount(self, options):
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", self.out], check=True)

    def test_faults_name_file_and_cause_and_leave_nothing(self):
        unreadable = os.path.join(self.inputs, "brief.txt")
        archive = os.path.join(self.out, "x.zip")
        cases = [
            ("no read permission", unreadable, "Permission denied", lambda: os.chmod(unreadable, 0), True, False),
            ("read-only target folder", archive, "Permission denied", lambda: os.chmod(self.out, 0o555), True, False),
            ("disk fills up", archive, "No space left on device", lambda: self.mount("size=1m,mode=777"), False, True),
            ("read-only file system", archive, "Read-only file system", lambda: self.mount("ro"), False, True),
        ]
        mountable = can_mount()
        for label, named, cause, fault, as_nobody, needs_mount in cases:
            with self.subTest(label):
                if needs_mount and not mountable:
                    self.skipTest("mounting a small file system needs root and the right to mount")
                with contextlib.ExitStack() as undo:
                    before = digest(self.inputs)
                    fault()
                    undo.callback(os.chmod, self.out, 0o777)
                    undo.callback(os.chmod, unreadable, 0o644)
                    undo.callback(subprocess.run, ["umount", self.out], capture_output=True)
                    result = self.pack(as_nobody)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    message = result.stderr.decode()
                    self.assertIn(f'"{named}"', message)
                    self.assertIn(cause, message)
                    self.assertEqual(os.listdir(self.out), [], "archive or temporary file left")
                    os.chmod(unreadable, 0o644)
                    self.assertEqual(digest(self.inputs), before)


if __name__ == "__main__":
    unittest.main()
