"""Soak: many archive jobs and hand-offs in one Pakto run against the stand-in mail client, on the files
in a folder the caller made (and hashes before and after). The archive is written into that folder, and
the last hand-off has "Löschen" ticked, so afterwards the folder must hold only the caller's files.
Prints one JSON line: the jobs run, the failed ones, how many distinct archives they gave, and the
process's handles, GDI and USER objects and memory after the warm-up and at the end.
Run by bench/reliability, not by the tests. Usage: soak.py JOBS FOLDER"""
import hashlib
import json
import pathlib
import shutil
import sys
import tempfile
import uuid

from harness import Driver, Pakto, wait_until, windows_path
import test_handoff

WARM_UP = 10


def main(jobs, folder):
    driver = Driver()
    listed = sorted(p for p in folder.iterdir() if p.is_file())
    directory = pathlib.Path(tempfile.mkdtemp(prefix="pakto-soak-"))
    title = f"Soak {uuid.uuid4().hex[:8]}"
    log = directory / "standin.jsonl"
    archive = folder / "paket.zip"
    pakto = Pakto(driver, directory / "app", {"Archiv": windows_path(archive), "EditorTitel": title,
                                              "Loeschen": 0, "Beenden": 0, "Vordergrund": 1})
    result = {"jobs": 0, "failures": 0}
    try:
        registry = test_handoff.RegistryTestCase("__init__")
        registry.directory = directory
        registry.accounts(["Work"])
        pakto.start(*[windows_path(p) for p in listed], env={
            "PAKTO_STANDIN_LOG": windows_path(log), "PAKTO_STANDIN_TITLE": title, "PAKTO_STANDIN_DELAY_MS": "0"})
        pakto.main_window()
        digests = set()
        for job in range(jobs):
            pakto.click("btn_Archive")
            if not wait_until(lambda: pakto.control("btn_Mail")["enabled"] and
                              pakto.text("lbl_Status").endswith("Archiv erstellt"), timeout=30):
                result["failures"] += 1
                print("archive failed: " + pakto.text("lbl_Status"), file=sys.stderr)
                continue
            digests.add(hashlib.sha256(archive.read_bytes()).hexdigest())
            if job + 1 == jobs:
                pakto.click("cbx_DeleteArchive")
            pakto.click("btn_Mail")
            editor = driver.call("find", "StandinMailEditor", title, 10000)["hwnd"]
            # the hand-off ends once it has found the editor and brought it to the front
            done = wait_until(lambda: pakto.control("btn_Mail")["enabled"], timeout=15)
            box = driver.message_box(50)
            if editor == "0" or not done or box["found"]:
                result["failures"] += 1
                if box["found"]:
                    driver.answer_message_box(box)
            for hwnd in driver.windows_of_class("StandinMailEditor"):
                driver.call("close", hwnd)
            result["jobs"] += 1
            print(f"job {job + 1}", file=sys.stderr, flush=True)
            if job + 1 == min(WARM_UP, jobs):
                result["start"] = driver.call("resources", pakto.hwnd)
        result["end"] = driver.call("resources", pakto.hwnd)
        result["distinct_archives"] = len(digests)
        result["launches"] = len(log.read_text().splitlines()) if log.exists() else 0
    finally:
        pakto.stop()
        driver.close()
        shutil.rmtree(directory, ignore_errors=True)
    print(json.dumps(result))


if __name__ == "__main__":
    main(int(sys.argv[1]), pathlib.Path(sys.argv[2]))
