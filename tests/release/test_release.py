"""What ships: Pakto.exe built again elsewhere gives the same bytes, and scripts/release packs both
Windows builds with the example settings file and LIESMICH.txt.

Needs build/win64 built (scripts/build). The second build lives in build/reproduce and is
incremental, like the others."""
import configparser
import filecmp
import os
import pathlib
import re
import shutil
import subprocess
import unittest
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
WIN64 = ROOT / "build" / "win64"
VERSION = re.search(r"project\(Pakto VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
SKIPPED_DIRS = {".git", "build", "dist", "__pycache__"}


def mirror_sources(target):
    """Copies the sources into target, keeping times so that the build there stays incremental."""
    for directory, subdirs, files in os.walk(ROOT):
        subdirs[:] = [d for d in subdirs if d not in SKIPPED_DIRS]
        relative = pathlib.Path(directory).relative_to(ROOT)
        (target / relative).mkdir(parents=True, exist_ok=True)
        for name in files:
            source, copy = pathlib.Path(directory) / name, target / relative / name
            if not copy.exists() or not filecmp.cmp(source, copy, shallow=False):
                shutil.copy2(source, copy)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed:\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result.stdout


class ReproducibleBuildTest(unittest.TestCase):

    def test_sources_in_another_place_build_the_same_pakto_exe(self):
        place = ROOT / "build" / "reproduce"
        sources, build = place / "sources", place / "win64"
        mirror_sources(sources)
        if not (build / "CMakeCache.txt").exists():
            run("cmake", "-S", sources, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                f"-DCMAKE_TOOLCHAIN_FILE={sources / 'cmake' / 'mingw-w64-x86_64.cmake'}")
        run("cmake", "--build", build, "--target", "Pakto", "--", f"-j{os.cpu_count()}")
        first, second = (WIN64 / "Pakto.exe").read_bytes(), (build / "Pakto.exe").read_bytes()
        self.assertEqual(len(first), len(second))
        differing = next((i for i, (a, b) in enumerate(zip(first, second)) if a != b), None)
        self.assertIsNone(differing, f"Pakto.exe differs from byte {differing} on")


class ReleaseTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # it also checks each executable's machine and DLLs, and fails on a wrong one
        run(str(ROOT / "scripts" / "release"))

    def test_each_zip_holds_the_programs_and_the_texts_for_windows(self):
        for flavour in ("win64", "win32"):
            with self.subTest(flavour), zipfile.ZipFile(ROOT / "dist" / f"Pakto-{VERSION}-{flavour}.zip") as release:
                self.assertIsNone(release.testzip())
                self.assertEqual(sorted(release.namelist()),
                                 ["LIESMICH.txt", "Pakto.exe", "Pakto.ini", "pakto-zip.exe"])
                self.assertEqual(release.read("Pakto.exe"), (ROOT / "build" / flavour / "Pakto.exe").read_bytes())
                for text in ("LIESMICH.txt", "Pakto.ini"):
                    data = release.read(text)
                    data.decode("cp1252")  # Notepad and the settings reader read the ANSI code page
                    self.assertNotIn(b"\n", data.replace(b"\r\n", b""), text)
                    self.assertNotIn(b"@VERSION@", data, text)

    def test_example_settings_name_every_key_the_program_reads_and_change_nothing(self):
        read = set()
        for source in (ROOT / "src").rglob("*.cpp"):
            read |= set(re.findall(r'ReadIni\w+\([^;]*?kSettingsSection,\s*"(\w+)"', source.read_text()))
        self.assertGreaterEqual(len(read), 10)
        with zipfile.ZipFile(ROOT / "dist" / f"Pakto-{VERSION}-win64.zip") as release:
            example = release.read("Pakto.ini").decode("cp1252")
        documented = set(re.findall(r"^;(\w+)=", example, re.M))
        self.assertEqual(documented, read)
        settings = configparser.ConfigParser(comment_prefixes=(";",))
        settings.read_string(example)
        self.assertEqual(dict(settings["Optionen"]), {})


if __name__ == "__main__":
    unittest.main()
