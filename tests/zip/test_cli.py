"""pakto-zip as a user meets it: requests it refuses (exit 2) or fails (exit 1) without costing a file,
the password read from standard input or typed on a terminal, what it prints, the list of files it
reads, and an archive that is on disk before it takes its name."""
import fcntl
import glob
import hashlib
import os
import pty
import resource
import select
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import termios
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
            # only a regular file is replaced: --force once turned a FIFO into a file, and failed on a
            # folder only after packing
            ("a folder", ["folder.zip", "notes.txt"], b"", 2,
             '"folder.zip" ist ein Ordner und wird nicht ersetzt, auch nicht mit --force', None),
            ("a FIFO", ["fifo.zip", "notes.txt"], b"", 2, '"fifo.zip" ist keine gewöhnliche Datei', None),
            ("a socket", ["socket.zip", "notes.txt"], b"", 2, '"socket.zip" ist keine gewöhnliche Datei', None),
            ("a folder, with --force", ["--force", "folder.zip", "notes.txt"], b"", 2,
             '"folder.zip" ist ein Ordner und wird nicht ersetzt, auch nicht mit --force', None),
            ("a FIFO, with --force", ["--force", "fifo.zip", "notes.txt"], b"", 2,
             '"fifo.zip" ist keine gewöhnliche Datei und wird nicht ersetzt, auch nicht mit --force', None),
            ("a socket, with --force", ["--force", "socket.zip", "notes.txt"], b"", 2,
             '"socket.zip" ist keine gewöhnliche Datei', None),
            ("a link that leads nowhere, with --force", ["--force", "nowhere.zip", "notes.txt"], b"", 2,
             '"nowhere.zip" ist keine gewöhnliche Datei', None),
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
        os.symlink("missing.zip", os.path.join(self.tmp, "nowhere.zip"))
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
        # an empty .zip is taken for an archive, as other zip programs take it
        open(os.path.join(self.tmp, "empty.zip"), "wb").close()
        self.assertEqual(self.pakto("empty.zip", "notes.txt").returncode, 0)
        for archive, member in (("notes.txt", "other.txt"), ("report.docx", "other.txt"), ("OLD.Zip", "notes.txt"),
                                ("empty.zip", "notes.txt")):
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


class Terminal:
    """pakto-zip on a pseudo-terminal of its own, as from a shell: the terminal's foreground process,
    so a Ctrl+C typed there interrupts it."""

    def __init__(self, args, cwd, env=ENV):
        self.master, self.slave = pty.openpty()
        self.output = b""

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(args, cwd=cwd, env=env, stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, start_new_session=True, preexec_fn=take_terminal)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            self.output += os.read(self.master, 4096)
        return bool(ready)

    def wait_for(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while text not in self.output:
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} did not show; the terminal shows {self.output!r}")
            self.read(0.1)

    def echo(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)

    def wait_for_echo_off(self, timeout=20):
        deadline = time.monotonic() + timeout
        while self.echo():
            if time.monotonic() > deadline:
                raise AssertionError("echo stays on at the prompt")
            time.sleep(0.01)

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self, timeout=60):
        code = self.process.wait(timeout=timeout)
        while self.read(0.2):
            pass
        return code


class TerminalPasswordTest(unittest.TestCase):
    """-p - on a terminal: asked twice without echo, and the terminal as it was after Ctrl+C."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-cli-")
        with open(os.path.join(self.tmp, "brief.txt"), "wb") as f:
            f.write(text(30_000, 3))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def terminal(self, *args):
        terminal = Terminal([PAKTO, *args], cwd=self.tmp)
        self.addCleanup(terminal.close)
        return terminal

    def test_the_password_is_asked_twice_and_must_match(self):
        for label, second, code in (("typed the same", b"Geheim 7", 0), ("a typo", b"Geheim 8", 2)):
            with self.subTest(label):
                archive = os.path.join(self.tmp, "neu.zip")
                if os.path.exists(archive):
                    os.remove(archive)
                before = snapshot(self.tmp)
                terminal = self.terminal("--zipcrypto", "-p", "-", "neu.zip", "brief.txt")
                terminal.wait_for_echo_off()
                terminal.wait_for("Passwort: ".encode())
                terminal.type(b"Geheim 7\r")
                terminal.wait_for("Passwort wiederholen: ".encode())
                self.assertFalse(terminal.echo())
                terminal.type(second + b"\r")
                self.assertEqual(terminal.finish(), code, terminal.output)
                self.assertNotIn(b"Geheim", terminal.output, "the password was echoed")
                self.assertTrue(terminal.echo())
                if code:
                    self.assertIn("Die beiden Passwörter stimmen nicht überein".encode(), terminal.output)
                    self.assertEqual(snapshot(self.tmp), before)
                else:
                    with zipfile.ZipFile(archive) as z:
                        z.setpassword(b"Geheim 7")
                        self.assertEqual(z.read("brief.txt"), text(30_000, 3))

    def test_ctrl_c_at_the_prompt_gives_the_echo_back(self):
        for keys in (b"", b"Geheim 7\r"):  # at the first prompt and at the second
            with self.subTest(typed=keys):
                before = snapshot(self.tmp)
                terminal = self.terminal("-p", "-", "neu.zip", "brief.txt")
                terminal.wait_for_echo_off()
                terminal.type(keys)
                if keys:
                    terminal.wait_for("wiederholen".encode())
                terminal.type(b"\x03")
                self.assertEqual(terminal.finish(), -signal.SIGINT, terminal.output)
                self.assertTrue(terminal.echo(), "the terminal was left without echo")
                self.assertEqual(snapshot(self.tmp), before)


def german_locale(folder):
    """de_DE.UTF-8 built into folder for LOCPATH, or None where localedef cannot build it."""
    if not shutil.which("localedef"):
        return None
    os.makedirs(folder, exist_ok=True)
    result = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, "de_DE.UTF-8")],
                            capture_output=True)
    return folder if os.path.isdir(os.path.join(folder, "de_DE.UTF-8")) else None


class MessageTest(unittest.TestCase):
    """What pakto-zip prints: paths that cannot rewrite the terminal, a usage error that names the
    argument, the system's texts in the user's language."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-cli-")
        with open(os.path.join(self.tmp, "brief.txt"), "wb") as f:
            f.write(text(10_000, 3))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def pakto(self, *args, env=ENV):
        return subprocess.run([PAKTO, *args], cwd=self.tmp, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def test_control_characters_in_paths_show_escaped(self):
        with open(os.path.join(self.tmp, "alt\x1b[2J.zip"), "wb") as f:
            f.write(b"Kein Archiv")
        cases = [
            # label, arguments, what must not reach the terminal, what shows instead
            ("escape sequence", ["neu.zip", "weg\x1b]0;Titel\x07.txt"], b"\x1b", b"weg\\x1b]0;Titel\\x07.txt"),
            ("line break", ["neu.zip", "zeile\nzwei.txt"], b"zeile\n", b"zeile\\x0azwei.txt"),
            ("carriage return", ["neu.zip", "fertig\r.txt"], b"\r", b"fertig\\x0d.txt"),
            ("DEL", ["neu.zip", "del\x7f.txt"], b"\x7f", b"del\\x7f.txt"),
            ("C1 control (CSI)", ["neu.zip", "csi\u009b2J.txt"], "\u009b".encode(), b"csi\\u009b2J.txt"),
            ("a stray C1 byte", [b"neu.zip", b"csi\x9b2J.txt"], b"\x9b", b"csi\\x9b2J.txt"),
            ("archive that is no zip", ["alt\x1b[2J.zip", "brief.txt"], b"\x1b", b'"alt\\x1b[2J.zip" ist kein'),
            ("unknown option", ["-\x1b[2J", "neu.zip", "brief.txt"], b"\x1b", b'"-\\x1b[2J"'),
        ]
        for label, args, raw, shown in cases:
            with self.subTest(label):
                result = self.pakto(*args)
                self.assertIn(result.returncode, (1, 2), result.stderr)
                self.assertNotIn(raw, result.stderr)
                self.assertIn(shown, result.stderr)
        # UTF-8 text stays as it is
        result = self.pakto("neu.zip", "Grüße.txt")
        self.assertIn('"Grüße.txt"'.encode(), result.stderr)

    def test_a_usage_error_names_the_argument(self):
        cases = [
            # arguments, the line above the usage
            (["-x", "neu.zip", "brief.txt"], 'Unbekannte Option "-x".'),
            (["--level=9", "neu.zip", "brief.txt"], 'Unbekannte Option "--level".'),
            (["-l", "12", "neu.zip", "brief.txt"], '"12" ist kein gültiger Wert für -l.'),
            (["-jzwei", "neu.zip", "brief.txt"], '"zwei" ist kein gültiger Wert für -j.'),
            (["neu.zip", "brief.txt", "-p"], 'Der Option "-p" fehlt ihr Wert.'),
            (["neu.zip", "brief.txt", "-@"], 'Der Option "-@" fehlt ihr Wert.'),
            (["neu.zip"], "Es fehlt mindestens eine DATEI (oder -@ LISTE)."),
            (["-@", "-"], "Es fehlt das ARCHIV."),
            (["-0", "neu.zip", "brief.txt"], "-0 gilt nur zusammen mit -@ LISTE."),
            (["-p", "-", "-@", "-", "neu.zip"], "nicht beide aus der Standardeingabe"),
            # what follows -p may be a password typed on: it is not shown
            (["-pGeheim", "neu.zip", "brief.txt"], 'Unbekannte Option "-p…". Das Passwort folgt -p'),
            (["--password=Geheim", "neu.zip", "brief.txt"], 'Unbekannte Option "--password".'),
        ]
        for args, problem in cases:
            with self.subTest(args):
                before = snapshot(self.tmp)
                result = self.pakto(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                message = result.stderr.decode()
                self.assertIn(problem, message.splitlines()[0])
                self.assertIn("Aufruf: pakto-zip", message)
                self.assertNotIn("Geheim", message)
                self.assertEqual(snapshot(self.tmp), before)

    def test_a_file_of_unknown_size_says_so(self):
        # /proc says 0 bytes and gives more: no change while packing, the size is just not known
        if not os.path.exists("/proc/self/status"):
            self.skipTest("no /proc here")
        for args in ([], ["--zipcrypto", "-p", "Geheim"]):
            with self.subTest(args):
                result = self.pakto(*args, "neu.zip", "brief.txt", "/proc/self/status")
                self.assertEqual(result.returncode, 1, result.stderr)
                message = result.stderr.decode()
                self.assertIn('"/proc/self/status"', message)
                self.assertIn("Ihre Größe ist nicht bekannt", message)
                self.assertNotIn("geändert", message)
                self.assertEqual(sorted(os.listdir(self.tmp)), ["brief.txt"])

    def test_system_texts_follow_the_users_language_and_numbers_do_not(self):
        locales = german_locale(os.path.join(self.tmp, "locales"))
        if not locales:
            self.skipTest("localedef cannot build de_DE.UTF-8 here")
        env = {k: v for k, v in ENV.items() if k not in ("LANGUAGE", "LANG")}
        env.update(LC_ALL="de_DE.UTF-8", LOCPATH=locales)
        result = self.pakto("neu.zip", "fehlt.txt", env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Datei oder Verzeichnis nicht gefunden", result.stderr.decode())
        # the progress keeps its decimal point, whatever the language writes
        terminal = Terminal([PAKTO, "neu.zip", "brief.txt"], cwd=self.tmp, env=env)
        self.addCleanup(terminal.close)
        self.assertEqual(terminal.finish(), 0, terminal.output)
        self.assertRegex(terminal.output.decode(), r"100 %  0\.0 von 0\.0 MB")


class ListTest(unittest.TestCase):
    """-@ LISTE: the paths of a list, from a file or standard input, join those on the command line."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-cli-")
        for i, name in enumerate(("a.txt", "b.txt", "mit Leerzeichen.txt", "d.txt")):
            with open(os.path.join(self.tmp, name), "wb") as f:
                f.write(text(1_000 + i, i))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def pakto(self, *args, stdin=b""):
        return subprocess.run([PAKTO, *args], cwd=self.tmp, env=ENV, input=stdin, capture_output=True, timeout=300)

    def test_paths_from_a_list_join_those_on_the_command_line(self):
        absolute = os.path.join(self.tmp, "mit Leerzeichen.txt").encode()
        cases = [
            # label, arguments, the list file's bytes, standard input, names in the archive
            ("lines, CR LF and empty ones", ["-@", "liste.txt", "neu.zip", "a.txt"],
             b"b.txt\r\n\r\n" + absolute + b"\n\nd.txt", b"",
             ["a.txt", "b.txt", "mit Leerzeichen.txt", "d.txt"]),
            ("standard input", ["-@", "-", "neu.zip", "a.txt"], None, b"d.txt\nb.txt\n", ["a.txt", "d.txt", "b.txt"]),
            ("NUL-separated", ["-0", "-@", "liste.txt", "neu.zip"], b"b.txt\0" + absolute + b"\0\0", b"",
             ["b.txt", "mit Leerzeichen.txt"]),
            ("a password given as well", ["-p", "Geheim", "--zipcrypto", "-@", "-", "neu.zip"], None, b"a.txt",
             ["a.txt"]),
        ]
        for label, args, listed, stdin, names in cases:
            with self.subTest(label):
                for name in ("neu.zip", "liste.txt"):
                    if os.path.exists(os.path.join(self.tmp, name)):
                        os.remove(os.path.join(self.tmp, name))
                if listed is not None:
                    with open(os.path.join(self.tmp, "liste.txt"), "wb") as f:
                        f.write(listed)
                result = self.pakto(*args, stdin=stdin)
                self.assertEqual(result.returncode, 0, result.stderr)
                with zipfile.ZipFile(os.path.join(self.tmp, "neu.zip")) as z:
                    self.assertEqual(z.namelist(), names)

    def test_a_list_that_cannot_be_read_or_is_empty_touches_nothing(self):
        for label, args, stdin, message in (
                ("missing list", ["-@", "fehlt.txt", "neu.zip", "a.txt"], b"",
                 'Die Liste "fehlt.txt" konnte nicht gelesen werden: No such file or directory'),
                ("only empty lines", ["-@", "-", "neu.zip"], b"\n\r\n\n", "Es ist keine Datei angegeben.")):
            with self.subTest(label):
                before = snapshot(self.tmp)
                result = self.pakto(*args, stdin=stdin)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(snapshot(self.tmp), before)

    def test_more_paths_than_a_command_line_holds(self):
        # 100,000 absolute paths are several MB, past what the system lets a command line carry
        folder = os.path.join(self.tmp, "viele")
        os.mkdir(folder)
        paths = []
        for i in range(100_000):
            path = os.path.join(folder, f"datei-{i:06d}.txt")
            with open(path, "wb") as f:
                f.write(b"%d\n" % i)
            paths.append(path)
        listed = "\n".join(paths).encode()
        self.assertGreater(len(listed), os.sysconf("SC_ARG_MAX"))
        result = self.pakto("-l", "1", "-@", "-", "viele.zip", stdin=listed)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        with zipfile.ZipFile(os.path.join(self.tmp, "viele.zip")) as z:
            names = z.namelist()
            self.assertEqual(len(names), 100_000)
            self.assertEqual((names[0], names[-1]), ("datei-000000.txt", "datei-099999.txt"))
            self.assertEqual(z.read("datei-054321.txt"), b"54321\n")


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
