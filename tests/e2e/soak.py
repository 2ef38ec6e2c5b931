"""Soak: many archive jobs and hand-offs in one Pakto run against the stand-in mail client, on the files
in a folder the caller made (and hashes before and after). The archive is written into that folder, and
the last hand-off has "Löschen" ticked, so afterwards the folder must hold only the caller's files.
Prints one JSON line: the jobs run, the failed ones with the step each failed at, how many distinct
archives they gave, and the process's handles, GDI and USER objects and memory after the warm-up and at
the end. Run by bench/reliability, not by the tests. Usage: soak.py JOBS FOLDER"""
import hashlib
import json
import pathlib
import shutil
import sys
import tempfile
import time
import uuid

from harness import Driver, Pakto, wait_until, windows_path
import test_handoff

WARM_UP = 10
# the failed steps the figures list in full; the count covers them all
LISTED_FAILURES = 5


class StepFailed(Exception):
    """A job's step that did not come about: which, after how long, and what the window showed."""


class Job:
    """One job and its hand-off, its steps timed from the click on "Archiv erst."."""

    def __init__(self, number, pakto, driver):
        self.number, self.pakto, self.driver = number, pakto, driver
        self.began = time.monotonic()

    def seconds(self):
        return time.monotonic() - self.began

    def window(self):
        """What the window shows, for a report."""
        try:
            controls = {name: self.pakto.control(name) for name in ("btn_Archive", "btn_Mail")}
            return (f"status \"{self.pakto.text('lbl_Status')}\", \"Archiv erst.\" "
                    f"{'enabled' if controls['btn_Archive']['enabled'] else 'disabled'}, \"Neue Mail\" "
                    f"{'enabled' if controls['btn_Mail']['enabled'] else 'disabled'}")
        except RuntimeError as error:
            return f"the window could not be read: {error}"

    def fail(self, step, seen=""):
        raise StepFailed(f"job {self.number}: {step} failed after {self.seconds():.1f} s"
                         f"{'; ' + seen if seen else ''}; {self.window()}")

    def click(self, name, step):
        if not self.pakto.click(name)["ok"]:
            self.fail(step, f"{name} could not be clicked")

    def wait(self, step, condition, timeout):
        value = wait_until(condition, timeout=timeout)
        if not value:
            self.fail(step)
        return value

    def no_box(self, step, timeout_ms=50):
        box = self.driver.message_box(timeout_ms)
        if box["found"]:
            self.driver.answer_message_box(box)
            self.fail(step, f"a box \"{box['title']}\": \"{box['text']}\"")

    def settle(self, timeout=60):
        """After a failed step: boxes answered, until the window takes the next job."""
        def idle():
            box = self.driver.message_box(0)
            if box["found"]:
                self.driver.answer_message_box(box)
            return not box["found"] and self.pakto.control("btn_Archive")["enabled"]
        wait_until(idle, timeout=timeout, interval=0.5)


def main(jobs, folder):
    driver = Driver()
    listed = sorted(p for p in folder.iterdir() if p.is_file())
    directory = pathlib.Path(tempfile.mkdtemp(prefix="pakto-soak-"))
    title = f"Soak {uuid.uuid4().hex[:8]}"
    log = directory / "standin.jsonl"
    archive = folder / "paket.zip"
    pakto = Pakto(driver, directory / "app", {"Archiv": windows_path(archive), "EditorTitel": title,
                                              "Loeschen": 0, "Beenden": 0, "Vordergrund": 1})
    result = {"jobs": 0, "failures": 0, "failed_steps": []}
    try:
        registry = test_handoff.RegistryTestCase("__init__")
        registry.directory = directory
        registry.accounts(["Work"])
        pakto.start(*[windows_path(p) for p in listed], env={
            "PAKTO_STANDIN_LOG": windows_path(log), "PAKTO_STANDIN_TITLE": title, "PAKTO_STANDIN_DELAY_MS": "0"})
        pakto.main_window()
        digests = set()
        for number in range(1, jobs + 1):
            job = Job(number, pakto, driver)
            try:
                job.click("btn_Archive", "\"Archiv erst.\"")
                job.wait("archive written", lambda: pakto.control("btn_Mail")["enabled"] and
                         pakto.text("lbl_Status").endswith("Archiv erstellt"), timeout=30)
                job.no_box("archive written without a box")
                digests.add(hashlib.sha256(archive.read_bytes()).hexdigest())
                if number == jobs:
                    job.click("cbx_DeleteArchive", "\"Löschen\"")
                job.click("btn_Mail", "\"Neue Mail\"")
                job.wait("editor found", lambda: driver.call("find", "StandinMailEditor", title, 500)["hwnd"] != "0",
                         timeout=10)
                # the hand-off ends once it has found the editor and brought it to the front
                job.wait("\"Neue Mail\" enabled again", lambda: pakto.control("btn_Mail")["enabled"], timeout=15)
                job.no_box("hand-off without a box")
            except StepFailed as failure:
                result["failures"] += 1
                if len(result["failed_steps"]) < LISTED_FAILURES:
                    result["failed_steps"].append(str(failure))
                print(failure, file=sys.stderr, flush=True)
                job.settle()
            for hwnd in driver.windows_of_class("StandinMailEditor"):
                driver.call("close", hwnd)
            result["jobs"] += 1
            print(f"job {number}", file=sys.stderr, flush=True)
            if number == min(WARM_UP, jobs):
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
