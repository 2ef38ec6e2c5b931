"""The archive file as pakto-zip leaves it in its folder: an interrupted job, or one stopped by a file
size limit, leaves nothing behind and a later job is not hindered by what a killed one left; the
longest names work; a replaced archive keeps who may read it; an AES password 7-Zip could not use
is refused."""
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest
import zipfile

from test_interop import PAKTO, ENV, run, text


class ArchiveFileTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-archive-")
        self.file = os.path.join(self.tmp, "brief.txt")
        with open(self.file, "wb") as f:
            f.write(text(40_000, 5))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def make_big_file(self):
        big = os.path.join(self.tmp, "gross.txt")
        with open(big, "wb") as f:
            chunk = text(1 << 20, 6)
            for _ in range(48):
                f.write(chunk)
        return big

    def start_long_job(self, archive, big):
        """A job that takes seconds, once its temporary file is there; returns the process."""
        before = set(os.listdir(self.tmp))
        # no core file from SIGQUIT in the folder
        process = subprocess.Popen([PAKTO, "-l", "9", "-j", "1", archive, big], cwd=self.tmp, env=ENV,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        deadline = time.monotonic() + 30
        while set(os.listdir(self.tmp)) == before:
            if process.poll() is not None or time.monotonic() > deadline:
                process.kill()
                self.fail("no temporary file appeared while the job ran")
            time.sleep(0.01)
        return process

    def test_an_interrupt_removes_the_temporary_file_and_ends_as_the_signal_does(self):
        run([PAKTO, "alt.zip", "brief.txt"], cwd=self.tmp)
        big = self.make_big_file()
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal.Signals(sig).name):
                before = sorted(os.listdir(self.tmp))
                with open(os.path.join(self.tmp, "alt.zip"), "rb") as f:
                    old = f.read()
                process = self.start_long_job("alt.zip", big)
                process.send_signal(sig)
                process.communicate(timeout=30)
                # the shell shows this as 128 + signal
                self.assertEqual(process.returncode, -sig)
                self.assertEqual(sorted(os.listdir(self.tmp)), before, "the temporary file is left")
                with open(os.path.join(self.tmp, "alt.zip"), "rb") as f:
                    self.assertEqual(f.read(), old)

    def test_a_file_size_limit_fails_the_job_and_keeps_the_old_archive(self):
        # past the limit the system sends SIGXFSZ, which once ended the job with the temporary file left
        run([PAKTO, "alt.zip", "brief.txt"], cwd=self.tmp)
        with open(os.path.join(self.tmp, "rauschen.bin"), "wb") as f:
            f.write(random.Random(7).randbytes(3 << 20))
        before = sorted(os.listdir(self.tmp))
        with open(os.path.join(self.tmp, "alt.zip"), "rb") as f:
            old = f.read()
        result = subprocess.run([PAKTO, "alt.zip", "rauschen.bin"], cwd=self.tmp, env=ENV, capture_output=True,
                                timeout=60, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20,) * 2))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn('Das Archiv "alt.zip" konnte nicht geschrieben werden: File too large', result.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.tmp)), before, "the temporary file is left")
        with open(os.path.join(self.tmp, "alt.zip"), "rb") as f:
            self.assertEqual(f.read(), old)

    def test_a_killed_job_does_not_hinder_the_next(self):
        process = self.start_long_job("neu.zip", self.make_big_file())
        process.kill()
        process.communicate(timeout=30)
        stale = [n for n in os.listdir(self.tmp) if n not in ("brief.txt", "gross.txt")]
        self.assertEqual(len(stale), 1, stale)
        run([PAKTO, "neu.zip", "brief.txt"], cwd=self.tmp)
        with zipfile.ZipFile(os.path.join(self.tmp, "neu.zip")) as z:
            self.assertEqual(z.read("brief.txt"), text(40_000, 5))

    def test_an_archive_name_at_the_limit_works(self):
        name = "a" * 251 + ".zip"  # 255 bytes: the most most file systems allow
        run([PAKTO, name, "brief.txt"], cwd=self.tmp)
        with zipfile.ZipFile(os.path.join(self.tmp, name)) as z:
            self.assertEqual(z.namelist(), ["brief.txt"])
        self.assertEqual(sorted(os.listdir(self.tmp)), sorted(["brief.txt", name]))

    def test_a_replaced_archive_keeps_its_permissions(self):
        archive = os.path.join(self.tmp, "privat.zip")
        for mode in (0o600, 0o640, 0o444):
            with self.subTest(oct(mode)):
                run([PAKTO, "--force", archive, self.file])
                os.chmod(archive, mode)
                run([PAKTO, archive, self.file])
                self.assertEqual(stat.S_IMODE(os.stat(archive).st_mode), mode)

    def test_a_mode_the_file_system_cannot_keep_does_not_fail_the_job(self):
        """FAT, exFAT and SMB mounts with a fixed owner refuse fchmod with EPERM or ENOTSUP: keeping
        the mode is best effort there; any other failure still fails the job."""
        compiler = shutil.which("cc") or shutil.which("gcc")
        if not compiler:
            self.skipTest("no C compiler for the fchmod stand-in")
        source = os.path.join(self.tmp, "fchmod.c")
        with open(source, "w") as f:
            f.write("#include <errno.h>\n#include <stdlib.h>\n#include <sys/types.h>\n"
                    "int fchmod(int fd, mode_t mode) { (void)fd; (void)mode;"
                    " errno = atoi(getenv(\"FCHMOD_ERRNO\")); return -1; }\n")
        shim = os.path.join(self.tmp, "fchmod.so")
        run([compiler, "-shared", "-fPIC", "-o", shim, source])
        archive = os.path.join(self.tmp, "fat.zip")
        other = os.path.join(self.tmp, "anlage.txt")
        with open(other, "wb") as f:
            f.write(b"Anlage\n")
        for code, name, exit_code in ((1, "EPERM", 0), (95, "ENOTSUP", 0), (5, "EIO", 1)):
            with self.subTest(name):
                run([PAKTO, "--force", archive, self.file])
                env = dict(ENV, LD_PRELOAD=shim, FCHMOD_ERRNO=str(code))
                result = subprocess.run([PAKTO, archive, other], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual(z.namelist(), ["anlage.txt"] if exit_code == 0 else ["brief.txt"])
                self.assertEqual(sorted(n for n in os.listdir(self.tmp) if n.startswith(".pakto-")), [])

    def test_an_aes_password_7zip_cannot_use_is_refused(self):
        for length, zipcrypto, code in ((99, False, 0), (100, False, 2), (120, False, 2), (120, True, 0)):
            with self.subTest(length=length, zipcrypto=zipcrypto):
                archive = os.path.join(self.tmp, "geheim.zip")
                if os.path.exists(archive):
                    os.remove(archive)
                password = ("Passwort-" * 20)[:length]
                args = [PAKTO, *(["--zipcrypto"] if zipcrypto else []), "-p", "-", archive, self.file]
                result = subprocess.run(args, env=ENV, input=password.encode() + b"\n", capture_output=True)
                self.assertEqual(result.returncode, code, result.stderr)
                if code:
                    self.assertIn("Das Passwort ist zu lang", result.stderr.decode())
                    self.assertFalse(os.path.exists(archive))
                elif shutil.which("7z"):
                    run(["7z", "t", "-p" + password, archive])


if __name__ == "__main__":
    unittest.main()
