#!/usr/bin/env python3
"""Checks the Windows build and makes the release from it in DIST:

- Pakto-<version>-win64.zip, the portable zip: Pakto.exe, pakto-zip.exe, the example Pakto.ini and
  LIESMICH.txt, the texts in the Windows ANSI code page with CRLF line ends;
- Pakto-<version>-setup.exe, the per-user setup with the same four files (packaging/pakto.nsi);
- SHA256SUMS for both.

Files carry one fixed time, so the same build gives the same zip."""
import argparse
import calendar
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

TRIPLET, FILE_FORMAT = "x86_64-w64-mingw32", "pei-x86-64"
# What every Windows since 7 has in its system directory.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "shell32.dll", "user32.dll", "version.dll", "ws2_32.dll", "shlwapi.dll", "oleaut32.dll",
}
FIXED_TIME = (2024, 1, 1, 0, 0, 0)
PROGRAMS = ("Pakto.exe", "pakto-zip.exe")
TEXTS = ("Pakto.ini", "LIESMICH.txt")


def imported_dlls(path):
    headers = subprocess.run([f"{TRIPLET}-objdump", "-p", str(path)], capture_output=True, text=True,
                             check=True).stdout
    return headers, {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}


def check_executable(path):
    """64-bit Windows, and no DLL that Windows lacks."""
    headers, imports = imported_dlls(path)
    problems = []
    if f"file format {FILE_FORMAT}" not in headers:
        problems.append(f"{path.name} is not {FILE_FORMAT}")
    if foreign := sorted(imports - SYSTEM_DLLS):
        problems.append(f"{path.name} needs DLLs that Windows does not have: {', '.join(foreign)}")
    return problems


def windows_text(path, version):
    text = path.read_text(encoding="utf-8").replace("@VERSION@", version)
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1252")


def release_files(build, texts, version, folder):
    """The four files as they ship, in folder, all with the fixed time."""
    contents = {name: (build / name).read_bytes() for name in PROGRAMS}
    contents |= {name: windows_text(texts / name, version) for name in TEXTS}
    stamp = calendar.timegm(FIXED_TIME + (0, 0, 0))
    for name, data in contents.items():
        (folder / name).write_bytes(data)
        os.utime(folder / name, (stamp, stamp))
    return contents


def write_zip(contents, out):
    partial = out.with_suffix(".part")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in PROGRAMS + TEXTS:
            archive.writestr(zipfile.ZipInfo(name, FIXED_TIME), contents[name], zipfile.ZIP_DEFLATED)
    partial.replace(out)


def write_setup(folder, build, script, out):
    partial = out.with_suffix(".part")
    result = subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8",
                             f"-DVERSION_FILE={build / 'packaging' / 'version.nsh'}", f"-DFILES={folder}",
                             f"-DOUTFILE={partial}", str(script)], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"makensis failed:\n{result.stdout}{result.stderr}")
    partial.replace(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--version", "--build", "--packaging", "--dist"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    build, packaging, dist = pathlib.Path(args.build), pathlib.Path(args.packaging), pathlib.Path(args.dist)
    if problems := [p for name in PROGRAMS for p in check_executable(build / name)]:
        print("\n".join(problems), file=sys.stderr)
        return 1
    dist.mkdir(parents=True, exist_ok=True)
    release = [dist / f"Pakto-{args.version}-win64.zip", dist / f"Pakto-{args.version}-setup.exe"]
    with tempfile.TemporaryDirectory() as folder:
        contents = release_files(build, packaging, args.version, pathlib.Path(folder))
        write_zip(contents, release[0])
        write_setup(pathlib.Path(folder), build, packaging / "pakto.nsi", release[1])
    if problems := check_executable(release[1]):
        print("\n".join(problems), file=sys.stderr)
        return 1
    sums = "".join(f"{hashlib.sha256(path.read_bytes()).hexdigest()}  {path.name}\n" for path in release)
    (dist / "SHA256SUMS").write_text(sums)
    for path in release + [dist / "SHA256SUMS"]:
        print(f"{path.name}: {path.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
