#!/usr/bin/env python3
"""The unattended main job: runs "Pakto.exe auto FILE..." as Explorer's "Send To" would, watches it
from outside and tells what happened."""
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import Driver, Pakto, windows_path, wait_until  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]


def screenshot(path):
    xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    subprocess.run(["convert", "xwd:-", "-crop", "420x300+0+0", "+repage", str(path)], input=xwd, check=True)


def main(work, files):
    work = pathlib.Path(work)
    driver = Driver()
    pakto = Pakto(driver, work / "app", {"FensterX": "0", "FensterY": "0", "Archiv": windows_path(work / "files.zip")})
    try:
        pakto.start("auto", *(windows_path(pathlib.Path(f).resolve()) for f in files))
        hwnd = pakto.main_window()
        wait_until(lambda: driver.window(hwnd)["visible"])
        shots = ROOT / "build" / "screenshots"
        shots.mkdir(parents=True, exist_ok=True)
        shot = shots / "main-window.png"
        screenshot(shot)
        print(f"Window caption:    {driver.window(hwnd)['caption']}")
        print(f"Files listed:      {len(pakto.items('ListBox')['items'])}")
        print(f"Screenshot saved:  {shot.relative_to(ROOT)}")
    finally:
        pakto.stop()
        driver.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
