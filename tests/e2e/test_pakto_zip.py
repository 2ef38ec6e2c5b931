"""pakto-zip.exe under Wine, started as a script would: a forgotten archive name costs no file, nothing
but a regular file is replaced, a list of paths is read from a file or standard input, and a password
is taken only when the ANSI code page holds it exactly."""
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from harness import WIN_BUILD, WINE

PAKTO_ZIP = str(WIN_BUILD / "pakto-zip.exe")
NOT_IN_CODE_PAGE = "Das Passwort enthält Zeichen, die in Zip-Archiven nicht sicher verwendet werden können."


class PaktoZipExeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakto-zip-exe-")
        self.notes = os.path.join(self.tmp, "notes.txt")
        self.other = os.path.join(self.tmp, "other.txt")
        for path, data in ((self.notes, "Notizen für Montag\r\n" * 100), (self.other, "Anderes\r\n")):
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(data)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def pakto_zip(self, *args, stdin=b""):
        # the arguments reach Wine as UTF-8
        result = subprocess.run([WINE, PAKTO_ZIP, *args], cwd=self.tmp, input=stdin,
                                env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True, timeout=120)
        return result.returncode, result.stderr.decode("utf-8", errors="replace")

    def test_forgotten_archive_name_leaves_the_first_file_intact(self):
        with open(self.notes, "rb") as f:
            before = f.read()
        code, message = self.pakto_zip("notes.txt", "other.txt")
        self.assertEqual(code, 2, message)
        self.assertIn('"notes.txt" ist kein Zip-Archiv', message)
        with open(self.notes, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["notes.txt", "other.txt"])

    def test_only_a_regular_file_is_replaced_even_with_force(self):
        os.mkdir(os.path.join(self.tmp, "ordner.zip"))
        for target, message in (("ordner.zip", '"ordner.zip" ist ein Ordner und wird nicht ersetzt'),
                                ("NUL", '"NUL" ist keine gewöhnliche Datei')):
            with self.subTest(target):
                code, message_shown = self.pakto_zip("--force", target, "notes.txt")
                self.assertEqual(code, 2, message_shown)
                self.assertIn(message, message_shown)
                self.assertEqual(sorted(os.listdir(self.tmp)), ["notes.txt", "ordner.zip", "other.txt"])

    def test_paths_from_a_list_file_and_from_standard_input(self):
        with open(os.path.join(self.tmp, "liste.txt"), "wb") as f:
            f.write(b"other.txt\r\n\r\n")
        for args, stdin in ((["-@", "liste.txt", "paket.zip", "notes.txt"], b""),
                            (["-@", "-", "paket.zip", "notes.txt"], b"other.txt\r\n")):
            with self.subTest(args):
                code, message = self.pakto_zip(*args, stdin=stdin)
                self.assertEqual(code, 0, message)
                with zipfile.ZipFile(os.path.join(self.tmp, "paket.zip")) as z:
                    self.assertEqual(z.namelist(), ["notes.txt", "other.txt"])
                os.remove(os.path.join(self.tmp, "paket.zip"))

    def test_password_outside_the_code_page_is_refused(self):
        for password in ("Пароль", "密码密码", "Łódź"):
            with self.subTest(password=password):
                code, message = self.pakto_zip("-p", password, "paket.zip", "notes.txt")
                self.assertEqual(code, 2, message)
                self.assertIn(NOT_IN_CODE_PAGE, message)
                self.assertEqual(sorted(os.listdir(self.tmp)), ["notes.txt", "other.txt"])

    def test_password_of_the_code_page_goes_in_as_its_bytes(self):
        code, message = self.pakto_zip("--zipcrypto", "-p", "Grüße 1", "paket.zip", "notes.txt")
        self.assertEqual(code, 0, message)
        with zipfile.ZipFile(os.path.join(self.tmp, "paket.zip")) as z:
            z.setpassword("Grüße 1".encode("cp1252"))
            self.assertEqual(z.read("notes.txt").decode("utf-8"), "Notizen für Montag\r\n" * 100)


if __name__ == "__main__":
    unittest.main()
