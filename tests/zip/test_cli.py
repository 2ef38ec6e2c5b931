"""pakto-zip as a user meets it: requests it refuses (exit 2) or fails (exit 1) without costing a file,
the password read from standard input, and an archive that is on disk before it takes its name."""
import glob
import hashlib
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest
import zipfile

from test_interop import PAKTO, ENV, run, text


def snapshot(folder):
    """Everything below folder, a file with a digest of its bytes: changes and leftovers show."""
    found = {}
    for directory, folders, names in os.walk(folder):
        for name in folders + names:
            path = os.path.join(directory, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISREG(mode):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
            else:
                found[os.path.relpath(path, folder)] = stat.S_IFMT(mode)
    return found


def starve_threads():
    """Too little address space for the thread stacks (run in the child before pakto-zip starts): glibc
    gives each thread a stack as large as the stack limit, here 64 MiB, and at most 16 threads work."""
    _, hard = resource.getrlimit(resource.RLIMIT_STACK)
    resource.setrlimit(resource.RLIMIT_STACK, (64 << 20 if hard == resource.RLIM_INFINITY else min(64 << 20, hard), hard))
    resource.setrlimit(resource.RLIMIT_AS, (256 << 20, resource.RLIM_INFINITY))


class RefusalTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-cli-")
        for name, data in (("notes.txt", text(20_000, 1)), ("other.txt", text(5_000, 2))):
            with open(os.path.join(self.tmp, name), "wb") as f:
                f.write(data)
        run([PAKTO, "old.zip", "other.txt"], cwd=self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def pakto(self, *args, stdin=b"", limit=None):
        # a FIFO at the archive path once made it wait for a writer for ever
        return subprocess.run([PAKTO, *args], cwd=self.tmp, env=ENV, input=stdin, capture_output=True,
                              preexec_fn=limit, timeout=30)

    def test_refusals_and_failures_leave_every_file_as_it_was(self):
        cases = [
            # label, arguments, standard input, exit code, part of the message, address space limit
            ("archive name forgotten", ["notes.txt", "other.txt"], b"", 2,
             '"notes.txt" ist kein Zip-Archiv und wird nicht ersetzt', None),
            ("archive is a listed file, even with --force", ["--force", "old.zip", "notes.txt", "./old.zip"], b"", 2,
             'Das Archiv "old.zip" würde die Datei "./old.zip" ersetzen', None),
            ("empty password", ["-p", "", "new.zip", "notes.txt"], b"", 2, "Das Passwort ist leer", None),
            ("empty password read", ["-p", "-", "new.zip", "notes.txt"], b"\n", 2, "Das Passwort ist leer", None),
            ("no thread can start", ["-j", "200", "new.zip", "notes.txt"], b"", 1,
             "Es konnte kein Thread zum Packen gestartet werden", starve_threads),
            # no drive letter on Linux: the colon is part of the name, which Windows cannot create
            ("drive letter alone", ["new.zip", "notes.txt", "x:"], b"", 1, '"x:" hat einen Namen, den Windows', None),
            # every .docx, .odt and .jar starts with a zip signature: the name must say .zip as well
            ("archive name forgotten, a document first", ["report.docx", "notes.txt"], b"", 2,
             '"report.docx" ist kein Zip-Archiv und wird nicht ersetzt', None),
            ("a .zip that is not one", ["fake.ZIP", "notes.txt"], b"", 2, '"fake.ZIP" ist kein Zip-Archiv', None),
            ("a folder", ["folder.zip", "notes.txt"], b"", 2, '"folder.zip" ist kein Zip-Archiv', None),
            ("a FIFO", ["fifo.zip", "notes.txt"], b"", 2, '"fifo.zip" ist kein Zip-Archiv', None),
            ("a socket", ["socket.zip", "notes.txt"], b"", 2, '"socket.zip" ist kein Zip-Archiv', None),
            # "-password" once meant "-p assword": only -l and -j take their value attached
            ("a long option with one dash", ["-password", "geheim", "new.zip", "notes.txt"], b"", 2,
             "Aufruf: pakto-zip", None),
            ("a password attached", ["-pgeheim", "new.zip", "notes.txt"], b"", 2, "Aufruf: pakto-zip", None),
            ("a level attached that is no number", ["-level", "new.zip", "notes.txt"], b"", 2, "Aufruf: pakto-zip",
             None),
        ]
        with open(os.path.join(self.tmp, "x:"), "wb") as f:
            f.write(b"Doppelpunkt")
        with zipfile.ZipFile(os.path.join(self.tmp, "report.docx"), "w") as z:
            z.writestr("word/document.xml", "<w:document/>")
        with open(os.path.join(self.tmp, "fake.ZIP"), "wb") as f:
            f.write(b"Kein Archiv")
        os.mkdir(os.path.join(self.tmp, "folder.zip"))
        os.mkfifo(os.path.join(self.tmp, "fifo.zip"))
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(self.tmp, "socket.zip"))
        for label, args, stdin, code, message, limit in cases:
            with self.subTest(label):
                before = snapshot(self.tmp)
                result = self.pakto(*args, stdin=stdin, limit=limit)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(snapshot(self.tmp), before, "a file changed or a temporary file is left")

    def test_force_replaces_a_file_that_is_not_a_zip_and_a_zip_needs_no_force(self):
        os.rename(os.path.join(self.tmp, "old.zip"), os.path.join(self.tmp, "OLD.Zip"))
        with zipfile.ZipFile(os.path.join(self.tmp, "report.docx"), "w") as z:
            z.writestr("word/document.xml", "<w:document/>")
        self.assertEqual(self.pakto("--force", "notes.txt", "other.txt").returncode, 0)
        self.assertEqual(self.pakto("--force", "report.docx", "other.txt").returncode, 0)
        self.assertEqual(self.pakto("-l9", "-j2", "OLD.Zip", "notes.txt").returncode, 0)
        for archive, member in (("notes.txt", "other.txt"), ("report.docx", "other.txt"), ("OLD.Zip", "notes.txt")):
            with zipfile.ZipFile(os.path.join(self.tmp, archive)) as z:
                self.assertEqual(z.namelist(), [member])

    def test_an_archive_that_cannot_be_read_is_not_replaced(self):
        archive = os.path.join(self.tmp, "old.zip")
        os.chmod(archive, 0o200)
        try:
            with open(archive, "rb"):
                self.skipTest("this user reads a write-only file all the same (root)")
        except PermissionError:
            pass
        before = os.stat(archive)
        result = self.pakto("old.zip", "notes.txt")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn('"old.zip" ist kein Zip-Archiv', result.stderr.decode())
        after = os.stat(archive)
        self.assertEqual((after.st_ino, after.st_size, after.st_mtime_ns),
                         (before.st_ino, before.st_size, before.st_mtime_ns))

    def test_names_other_readers_cannot_take_fail_naming_the_file(self):
        # Latin-1 under the UTF-8 flag makes readers refuse the whole archive; the others Windows cannot create
        cases = [(b"caf\xe9.txt", "kein gültiges UTF-8")]
        cases += [(name, "den Windows nicht anlegen kann")
                  for name in (b"CON", b"aux.txt", b"x.", b"y ", b"a:b.txt", b"q?.txt")]
        for name, message in cases:
            with self.subTest(name):
                with open(os.path.join(os.fsencode(self.tmp), name), "wb") as f:
                    f.write(b"Inhalt")
                before = snapshot(self.tmp)
                result = self.pakto(b"new.zip", b"notes.txt", b"./" + name)  # "a:" alone reads as a drive
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b'"./' + name + b'"', result.stderr)
                self.assertIn(message, result.stderr.decode(errors="replace"))
                self.assertEqual(snapshot(self.tmp), before, "an archive or a temporary file is left")


class PasswordTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-cli-")
        self.file = os.path.join(self.tmp, "brief.txt")
        with open(self.file, "wb") as f:
            f.write(text(30_000, 3))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_password_from_standard_input(self):
        archive = os.path.join(self.tmp, "aes.zip")
        result = subprocess.run([PAKTO, "-p", "-", archive, self.file], env=ENV, input=b"Geheim 7\r\n",
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        run(["7z", "t", "-pGeheim 7", archive])
        self.assertNotEqual(run(["7z", "t", "-pGeheim 7\r", archive], check=False).returncode, 0)

    def test_the_password_bytes_are_kept_as_given(self):
        password = "Пароль łódź"
        archive = os.path.join(self.tmp, "zipcrypto.zip")
        run([PAKTO, "--zipcrypto", "-p", password, archive, self.file])
        with zipfile.ZipFile(archive) as z:
            z.setpassword(password.encode())
            self.assertEqual(z.read("brief.txt"), text(30_000, 3))


def copies_in_memory(pid, secret):
    """How often secret is in the process's writable memory (heap, stacks, data)."""
    count = 0
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for line in maps:
            fields = line.split()
            if "w" not in fields[1]:
                continue
            start, end = (int(x, 16) for x in fields[0].split("-"))
            try:
                mem.seek(start)
                count += mem.read(end - start).count(secret)
            except OSError:
                pass  # a guard page
    return count


class PasswordMemoryTest(unittest.TestCase):
    """Mid-job the password is where the engine was given it and in the engine's own copy, nowhere else:
    no string it was moved out of, no buffer it grew out of."""

    def test_only_the_engines_copies_of_the_password_stay_while_packing(self):
        with tempfile.TemporaryDirectory(prefix="pakto-cli-") as tmp:
            block = text(1 << 20, 5)
            with open(os.path.join(tmp, "gross.txt"), "wb") as f:
                for i in range(16):  # too far apart for deflate's window: a job of seconds at level 9
                    f.write(block[i:] + block[:i])
            # What is searched: a string moved from keeps all but its first byte, a freed block all but
            # its first 16 (the allocator's pointers).
            for password, trace in ((b"Kurz+Geheim-42", slice(1, None)),
                                    (b"Ein langes Passwort, das nicht in den String passt", slice(16, None))):
                with self.subTest(len(password)):
                    archive = os.path.join(tmp, f"p{len(password)}.zip")
                    job = subprocess.Popen([PAKTO, "-l", "9", "-j", "1", "-p", "-", archive, "gross.txt"], cwd=tmp,
                                           env=ENV, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                    try:
                        job.stdin.write(password + b"\n")
                        job.stdin.close()
                        deadline = time.monotonic() + 30
                        while not glob.glob(os.path.join(tmp, ".pakto-*.tmp")):  # the job is writing
                            self.assertIsNone(job.poll(), "the job ended before it could be looked at")
                            self.assertLess(time.monotonic(), deadline)
                            time.sleep(0.005)
                        time.sleep(0.2)  # the engine's copy is made as it starts writing
                        job.send_signal(signal.SIGSTOP)
                        try:
                            copies = copies_in_memory(job.pid, password[trace])
                        except PermissionError:
                            self.skipTest("the memory of another process cannot be read here")
                    finally:
                        job.kill()
                        job.wait()
                    self.assertLessEqual(copies, 2, "a copy of the password beside the engine's two")
                    self.assertGreaterEqual(copies, 1, "the search finds no password at all")


class DurabilityTest(unittest.TestCase):
    def test_archive_is_on_disk_before_it_takes_its_name(self):
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        with tempfile.TemporaryDirectory(prefix="pakto-cli-") as tmp:
            source = os.path.join(tmp, "brief.txt")
            with open(source, "wb") as f:
                f.write(text(10_000, 4))
            trace = os.path.join(tmp, "trace.txt")
            archive = os.path.join(tmp, "paket.zip")
            result = subprocess.run(["strace", "-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                                     "-o", trace, PAKTO, archive, source], env=ENV, capture_output=True)
            if result.returncode != 0 and not os.path.exists(archive):
                self.skipTest(f"strace cannot trace here: {result.stderr.decode()[-300:]}")
            with open(trace) as f:
                calls = [line.split(None, 1)[1] for line in f if "(" in line and "exited" not in line]
        synced = [i for i, c in enumerate(calls) if c.startswith(("fsync", "fdatasync")) and ".tmp>" in c]
        renamed = [i for i, c in enumerate(calls) if c.startswith("rename") and '"' + archive + '"' in c]
        folder = [i for i, c in enumerate(calls) if c.startswith("fsync") and f"<{tmp}>" in c]
        self.assertTrue(synced and renamed and folder, calls)
        self.assertLess(synced[0], renamed[0], calls)
        self.assertLess(renamed[0], folder[-1], calls)


if __name__ == "__main__":
    unittest.main()
