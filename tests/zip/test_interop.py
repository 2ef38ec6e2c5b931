"""Archives written by pakto-zip, read back by other zip readers."""
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

NATIVE_BUILD = os.environ.get("PAKTO_NATIVE_BUILD", "build/native")
WIN_BUILD = os.environ.get("PAKTO_WIN_BUILD", "build/win64")
PAKTO = os.path.abspath(os.path.join(NATIVE_BUILD, "pakto-zip"))
PAKTO_EXE = os.path.abspath(os.path.join(WIN_BUILD, "pakto-zip.exe"))
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(args, cwd=None, check=True):
    result = subprocess.run(args, cwd=cwd, env=ENV, stdin=subprocess.DEVNULL, capture_output=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{args[0]} failed ({result.returncode}): {result.stdout[-2000:]!r} {result.stderr[-2000:]!r}")
    return result


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def text(size, seed):
    rng = random.Random(seed)
    words = ["Angebot", "Rechnung", "Kunde", "Betrag", "EUR", "<row>", "</row>", "2024-03-01", ";", "\n"]
    out = []
    length = 0
    while length < size:
        word = rng.choice(words) + " "
        out.append(word)
        length += len(word)
    return "".join(out).encode()[:size]


def noise(size, seed):
    return random.Random(seed).randbytes(size)


class Corpus:
    """Files of every kind that matters, with the names expected in the archive."""

    def __init__(self, root):
        self.root = root
        self.paths = []
        self.expected = {}  # archive name -> bytes
        files = [
            ("a/brief.txt", text(50_000, 1), "brief.txt"),
            ("a/gross.csv", text(2_500_000, 2), "gross.csv"),  # several blocks
            ("a/zufall.bin", noise(700_000, 3), "zufall.bin"),
            ("a/bild.png", text(20_000, 4), "bild.png"),
            ("a/leer.txt", b"", "leer.txt"),
            ("a/Größe äöü €.txt", text(3000, 5), "Größe äöü €.txt"),
            ("b/Bericht.txt", text(4000, 6), "Bericht.txt"),
            ("c/bericht.TXT", text(4100, 7), "bericht (2).TXT"),
        ]
        for relative, data, name in files:
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            self.paths.append(path)
            self.expected[name] = data
        self.paths.append(self.paths[0])  # listed twice, stored once
        self.paths.append(os.path.join(root, "a", "..", "a", "brief.txt"))  # and written differently


class InteropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="pakto-interop-")
        cls.corpus = Corpus(os.path.join(cls.tmp, "in"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def write(self, name, *options):
        archive = os.path.join(self.tmp, name)
        run([PAKTO, *options, archive, *self.corpus.paths])
        return archive

    def extract_with(self, tool, archive, password=None):
        out = tempfile.mkdtemp(dir=self.tmp)
        if tool == "7z":
            run(["7z", "x", "-y", f"-o{out}", f"-p{password or ''}", archive])
        elif tool == "unzip":
            run(["unzip", "-q", *(["-P", password] if password else []), archive, "-d", out])
        elif tool == "bsdtar":
            run(["bsdtar", "-x", "-f", archive, "-C", out, *(["--passphrase", password] if password else [])])
        return {name: read_file(os.path.join(out, name)) for name in os.listdir(out)}

    def assert_readers_agree(self, archive, password=None, tools=("7z", "unzip", "bsdtar")):
        for tool in tools:
            with self.subTest(tool=tool):
                self.assertEqual(self.extract_with(tool, archive, password), self.corpus.expected)
        run(["7z", "t", f"-p{password or ''}", archive])
        if "unzip" in tools:  # Info-ZIP unzip has no AES
            run(["unzip", "-tq", *(["-P", password] if password else []), archive])

    def test_levels_read_back_everywhere(self):
        for level in (0, 1, 6, 9):
            with self.subTest(level=level):
                archive = self.write(f"level{level}.zip", "-l", str(level))
                with zipfile.ZipFile(archive) as z:
                    self.assertIsNone(z.testzip())
                    self.assertEqual([i.filename for i in z.infolist()], list(self.corpus.expected))
                    for info in z.infolist():
                        self.assertEqual(z.read(info), self.corpus.expected[info.filename])
                        compressible = info.filename not in ("zufall.bin", "bild.png", "leer.txt")
                        want = zipfile.ZIP_DEFLATED if level and compressible else zipfile.ZIP_STORED
                        self.assertEqual(info.compress_type, want, info.filename)
                        self.assertEqual(bool(info.flag_bits & 0x800), not info.filename.isascii())
                unzipped = run(["unzip", "-p", archive]).stdout
                self.assertEqual(unzipped, b"".join(self.corpus.expected.values()))
                self.assert_readers_agree(archive)

    def test_aes_needs_the_right_password(self):
        archive = self.write("aes.zip", "-p", "Geheim 42")
        self.assert_readers_agree(archive, "Geheim 42", tools=("7z", "bsdtar"))
        for wrong in ("", "geheim 42"):
            with self.subTest(password=wrong):
                self.assertNotEqual(run(["7z", "t", f"-p{wrong}", archive], check=False).returncode, 0)

    def test_zipcrypto_reads_back(self):
        archive = self.write("zipcrypto.zip", "--zipcrypto", "-p", "alt")
        with zipfile.ZipFile(archive) as z:
            z.setpassword(b"alt")
            self.assertEqual({i.filename: z.read(i) for i in z.infolist()}, self.corpus.expected)
        self.assert_readers_agree(archive, "alt")
        self.assertNotEqual(run(["unzip", "-tq", "-P", "falsch", archive], check=False).returncode, 0)

    def test_dates_before_1980_survive(self):
        """The DOS time stops at 1980: readers that skip the NTFS field take the extended timestamp."""
        folder = os.path.join(self.tmp, "alt")
        os.makedirs(folder, exist_ok=True)
        old = os.path.join(folder, "brief1975.txt")
        with open(old, "wb") as f:
            f.write(b"Brief von 1975\n")
        when = 171_000_000  # 1975-06-03, in seconds since 1970
        os.utime(old, (when, when))
        archive = os.path.join(self.tmp, "alt.zip")
        run([PAKTO, archive, old])
        for tool in ("7z", "unzip", "bsdtar"):
            with self.subTest(tool=tool):
                out = tempfile.mkdtemp(dir=self.tmp)
                if tool == "7z":
                    run(["7z", "x", "-y", f"-o{out}", archive])
                elif tool == "unzip":
                    run(["unzip", "-q", archive, "-d", out])
                else:
                    run(["bsdtar", "-x", "-f", archive, "-C", out])
                self.assertEqual(int(os.stat(os.path.join(out, "brief1975.txt")).st_mtime), when)

    @unittest.skipUnless(os.environ.get("PAKTO_WINE"), "PAKTO_WINE not set: Windows programs cannot run here")
    def test_windows_build_writes_the_same_bytes(self):
        now = time.time()
        for path in self.corpus.paths:
            os.utime(path, (now, 1_600_000_000.5))
        for level in (0, 6, 9):
            with self.subTest(level=level):
                native = self.write(f"native{level}.zip", "-l", str(level))  # first: it leaves access times alone
                windows = os.path.join(self.tmp, f"windows{level}.zip")
                result = subprocess.run(
                    [os.environ["PAKTO_WINE"], PAKTO_EXE, "-l", str(level), windows, *self.corpus.paths],
                    stdin=subprocess.DEVNULL, capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(read_file(native) == read_file(windows), "archives differ")


class FailureTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-fail-")
        self.good = os.path.join(self.tmp, "gut.txt")
        with open(self.good, "wb") as f:
            f.write(text(300_000, 9))
        os.mkdir(os.path.join(self.tmp, "ordner"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_failures_leave_nothing_behind(self):
        cases = [
            ("missing file", "out.zip", os.path.join(self.tmp, "fehlt.txt")),
            ("folder as file", "out.zip", os.path.join(self.tmp, "ordner")),
            ("missing target folder", os.path.join("nicht-da", "out.zip"), None),
        ]
        for label, target, bad in cases:
            with self.subTest(label):
                before = sorted(os.listdir(self.tmp))
                archive = os.path.join(self.tmp, target)
                files = [self.good] + ([bad] if bad else [])
                result = run([PAKTO, archive, *files], check=False)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'"{bad or archive}"', result.stderr.decode())
                self.assertEqual(sorted(os.listdir(self.tmp)), before)

    def test_bad_usage(self):
        for args in ([], ["only.zip"], ["-l", "x", "a.zip", self.good], ["--bogus", "a.zip", self.good], ["-p"]):
            with self.subTest(args=args):
                self.assertEqual(run([PAKTO, *args], check=False).returncode, 2)
        self.assertEqual(run([PAKTO, "--help"]).returncode, 0)


class Zip64Test(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-zip64-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_entry_over_4_gib(self):
        big = os.path.join(self.tmp, "gross.img")
        size = 4 * 1024**3 + 12345
        with open(big, "wb") as f:
            f.write(b"Anfang")
            f.truncate(size)  # sparse: zeros cost no disk
        small = os.path.join(self.tmp, "danach.txt")
        with open(small, "wb") as f:
            f.write(b"nach dem grossen Eintrag\n")
        archive = os.path.join(self.tmp, "gross.zip")
        run([PAKTO, "-l", "1", archive, big, small])
        with zipfile.ZipFile(archive) as z:
            info = z.getinfo("gross.img")
            self.assertEqual(info.file_size, size)
            with z.open(info) as f:
                self.assertEqual(f.read(6), b"Anfang")
            self.assertEqual(z.read("danach.txt"), b"nach dem grossen Eintrag\n")
        run(["7z", "t", archive])
        run(["unzip", "-tq", archive])

    def test_70000_entries(self):
        folder = os.path.join(self.tmp, "viele")
        os.mkdir(folder)
        names = [f"f{i:05}.txt" for i in range(70_000)]
        for i, name in enumerate(names):
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"Datei {i}\n")
        archive = os.path.join(self.tmp, "viele.zip")
        # relative names keep the command line short
        run([PAKTO, "-l", "1", archive, *names], cwd=folder)
        with zipfile.ZipFile(archive) as z:
            infos = z.infolist()
            self.assertEqual(len(infos), 70_000)
            self.assertEqual(z.read("f69999.txt"), b"Datei 69999\n")
        run(["7z", "t", archive])
        run(["unzip", "-tq", archive])
        listing = run(["bsdtar", "-tf", archive]).stdout.decode().split()
        self.assertEqual(listing, names)


if __name__ == "__main__":
    unittest.main()
