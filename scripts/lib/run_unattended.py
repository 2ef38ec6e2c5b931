#!/usr/bin/env python3
"""The unattended main job: runs "Pakto.exe auto FILE..." as Explorer's "Send To" would, against the
stand-in mail client, watches it from outside and tells what happened."""
import json
import pathlib
import subprocess
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import WINE, Driver, Pakto, wait_until, windows_path  # noqa: E402

EDITOR_TITLE = "Neue Nachricht - Pakto Demo"
ACCOUNTS = """Windows Registry Editor Version 5.00\r
\r
[HKEY_CURRENT_USER\\Software\\RIT\\The Bat!\\Users Depot]\r
"Count"=dword:00000002\r
"User #1"="Pakto Demo"\r
"User #2"="Büro"\r
"Default"="Pakto Demo"\r
"""


def screenshot(path, rect):
    left, top, right, bottom = (max(0, v) for v in rect)
    xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    subprocess.run(["convert", "xwd:-", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    str(path)], input=xwd, check=True)


def main(work, files):
    work = pathlib.Path(work)
    accounts = work / "accounts.reg"
    accounts.write_text(ACCOUNTS, encoding="utf-16")
    subprocess.run([WINE, "regedit", "/S", windows_path(accounts)], check=True)
    log = work / "mail-client.jsonl"
    archive = work / "files.zip"
    driver = Driver()
    pakto = Pakto(driver, work / "app", {"FensterX": "40", "FensterY": "40", "Archiv": windows_path(archive),
                                         "EditorTitel": EDITOR_TITLE, "Loeschen": "0", "Beenden": "0"})
    try:
        arguments = [windows_path(pathlib.Path(f).resolve()) for f in files]
        print("No display: Pakto runs as Explorer's \"Send To\" starts it. It packs the files, starts the mail")
        print("client (a stand-in for The Bat!) with the archive attached and brings its editor to the front.\n")
        print(f"Started:           Pakto.exe auto {' '.join(arguments)}")
        pakto.start("auto", *arguments, env={"PAKTO_STANDIN_LOG": windows_path(log),
                                             "PAKTO_STANDIN_TITLE": EDITOR_TITLE})
        hwnd = pakto.main_window()
        print(f"Window caption:    {driver.window(hwnd)['caption']}")
        done = wait_until(lambda: log.exists() and pakto.control("btn_Archive")["enabled"], timeout=60)
        print(f"Status line:       {pakto.text('lbl_Status')}")
        shots = ROOT / "build" / "screenshots"
        shots.mkdir(parents=True, exist_ok=True)
        shot = shots / "main-window.png"
        driver.call("post", hwnd, 1025, 0, 513)  # in front again, as a click on the tray icon would
        wait_until(lambda: driver.call("foreground")["hwnd"] == hwnd, timeout=3)
        screenshot(shot, driver.window(hwnd)["rect"])
        if archive.exists():
            with zipfile.ZipFile(archive) as packed:
                print(f"Archive:           {archive}")
                for info in packed.infolist():
                    method = "deflated" if info.compress_type == zipfile.ZIP_DEFLATED else "stored"
                    print(f"  {info.filename:<32} {info.file_size:>10} bytes, {method} to {info.compress_size}")
        else:
            print("Archive:           none was written")
        if done:
            for line in log.read_text(encoding="utf-8").splitlines():
                print(f"Mail client got:   {json.loads(line)['commandLine']}")
            editor = driver.call("find", "StandinMailEditor", EDITOR_TITLE, 0)["hwnd"]
            print(f"Editor window:     {'found: ' + EDITOR_TITLE if editor != '0' else 'not found'}")
        else:
            print("Mail client:       not started")
        print(f"Screenshot saved:  {shot.relative_to(ROOT)}")
        handed = done and archive.exists()
        print("\nDone: the archive was packed and handed to the mail client." if handed else
              "\nThe job did not finish: see the status line above.")
    finally:
        pakto.stop()
        for editor in driver.windows_of_class("StandinMailEditor"):
            driver.call("close", editor)
        driver.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
