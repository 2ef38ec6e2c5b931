#!/usr/bin/env python3
"""Checks one Windows build and packs it into a release zip.

The zip holds Pakto.exe, pakto-zip.exe, the example Pakto.ini and LIESMICH.txt, the texts in the
Windows ANSI code page with CRLF line ends. Entries carry one fixed time, so the same build gives
the same zip."""
import argparse
import pathlib
import re
import subprocess
import sys
import zipfile

TRIPLETS = {"win64": ("x86_64-w64-mingw32", "pei-x86-64"), "win32": ("i686-w64-mingw32", "pei-i386")}
# What every Windows since 7 has in its system directory.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "shell32.dll", "user32.dll", "version.dll", "ws2_32.dll", "shlwapi.dll", "oleaut32.dll",
}
FIXED_TIME = (2024, 1, 1, 0, 0, 0)


def check_executable(path, flavour):
    """The machine the build was meant for, and no DLL that Windows lacks."""
    triplet, file_format = TRIPLETS[flavour]
    headers = subprocess.run([f"{triplet}-objdump", "-p", str(path)], capture_output=True, text=True,
                             check=True).stdout
    problems = []
    if f"file format {file_format}" not in headers:
        problems.append(f"{path.name} is not {file_format}")
    imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if foreign := sorted(imports - SYSTEM_DLLS):
        problems.append(f"{path.name} needs DLLs that Windows does not have: {', '.join(foreign)}")
    return problems


def windows_text(path, version):
    text = path.read_text(encoding="utf-8").replace("@VERSION@", version)
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1252")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("--version", "--flavour", "--build", "--files", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    build, files = pathlib.Path(args.build), pathlib.Path(args.files)
    programs = [build / "Pakto.exe", build / "pakto-zip.exe"]
    problems = [p for program in programs for p in check_executable(program, args.flavour)]
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    out = pathlib.Path(args.out)
    partial = out.with_suffix(".part")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for program in programs:
            archive.writestr(zipfile.ZipInfo(program.name, FIXED_TIME), program.read_bytes(), zipfile.ZIP_DEFLATED)
        for name in ("Pakto.ini", "LIESMICH.txt"):
            archive.writestr(zipfile.ZipInfo(name, FIXED_TIME), windows_text(files / name, args.version),
                             zipfile.ZIP_DEFLATED)
    partial.replace(out)
    print(f"{out.name}: {', '.join(p.name for p in programs)}, Pakto.ini, LIESMICH.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
