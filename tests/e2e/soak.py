"""Soak: many archive jobs and hand-offs in one Pakto run against the stand-in mail client, on the files
in a folder the caller made (and hashes before and after). The archive is written into that folder, and
the last hand-off has "Löschen" ticked, so afterwards the folder must hold only the caller's files.
Prints one JSON line: the jobs run, the failed ones with the step each failed at, the slowest time to
each step, how many distinct archives they gave, and the process's handles, GDI and USER objects and
memory after the warm-up and at the end. Run by bench/reliability, not by the tests. Usage: soak.py JOBS FOLDER"""
import hashlib
import json
import pathlib
import shutil
import sys
import tempfile
import time
import uuid

from harness import Driver, Pakto, read_log, wait_until, windows_path
import test_handoff

WARM_UP = 10
# the failed steps the figures list in full; the count covers them all
LISTED_FAILURES = 5


class StepFailed(Exception):
    """A job's step that did not come about: which, after how long, and what the window showed."""


class Job:
    """One job and its hand-off, each step timed from the click it waits for."""

    def __init__(self, number, pakto, driver):
        self.number, self.pakto, self.driver = number, pakto, driver
        # run_job clicks "Archiv erst." right after this
        self.clicked, self.clicked_at = "the click on \"Archiv erst.\"", time.monotonic()
        self.reached = {}  # step: seconds after what it waits for

    def seconds(self):
        return time.monotonic() - self.clicked_at

    def window(self):
        """What the window shows, and a box if one is open, for a report."""
        try:
            controls = {name: self.pakto.control(name) for name in ("btn_Archive", "btn_Mail")}
            box = self.driver.message_box(0)
            return (f"status \"{self.pakto.text('lbl_Status')}\", \"Archiv erst.\" "
                    f"{'enabled' if controls['btn_Archive']['enabled'] else 'disabled'}, \"Neue Mail\" "
                    f"{'enabled' if controls['btn_Mail']['enabled'] else 'disabled'}" +
                    (f", a box \"{box['title']}\": \"{box['text']}\"" if box["found"] else ""))
        except RuntimeError as error:
            return f"the window could not be read: {error}"

    def fail(self, step, seen=""):
        raise StepFailed(f"job {self.number}: {step} failed, {self.seconds():.1f} s after {self.clicked}"
                         f"{'; ' + seen if seen else ''}; {self.window()}")

    def click(self, name, label):
        clicked = self.pakto.click(name)["ok"]
        self.clicked, self.clicked_at = f"the click on {label}", time.monotonic()
        if not clicked:
            self.fail("the click", "disabled")

    def wait(self, step, condition, timeout):
        value = wait_until(condition, timeout=timeout)
        if not value:
            self.fail(step)
        self.reached[step] = self.seconds()
        return value

    def no_box(self, step, timeout_ms=50):
        box = self.driver.message_box(timeout_ms)
        if box["found"]:
            self.driver.answer_message_box(box)
            self.fail(step, f"a box \"{box['title']}\": \"{box['text']}\"")

    def close_editors(self):
        for hwnd in self.driver.windows_of_class("StandinMailEditor"):
            self.driver.call("close", hwnd)
        self.clicked, self.clicked_at = "closing the editor", time.monotonic()

    def settle(self, timeout=60):
        """After a failed step: boxes answered and editors closed, until the window takes the next job."""
        def idle():
            box = self.driver.message_box(0)
            if box["found"]:
                self.driver.answer_message_box(box)
            self.close_editors()
            return (not box["found"] and self.pakto.control("btn_Archive")["enabled"] and
                    not self.driver.windows_of_class("StandinMailEditor"))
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
        slowest = {}  # step: the longest any job took to it from its click, and which job
        for number in range(1, jobs + 1):
            job = Job(number, pakto, driver)
            last = number == jobs
            try:
                status = pakto.run_job(timeout=30)
                if not status or not status.endswith(" - Archiv erstellt"):
                    job.fail("archive written", "the job did not end" if not status else "")
                job.reached["archive written"] = job.seconds()
                job.no_box("archive written without a box")
                digests.add(hashlib.sha256(archive.read_bytes()).hexdigest())
                if last:
                    job.click("cbx_DeleteArchive", "\"Löschen\"")
                started = len(read_log(log))
                job.click("btn_Mail", "\"Neue Mail\"")
                job.wait("editor found", lambda: driver.windows_of_class("StandinMailEditor"), timeout=10)
                # the hand-off ends once it has found the editor and brought it to the front
                job.wait("hand-off ended", lambda: pakto.control("btn_Archive")["enabled"], timeout=15)
                # after "Löschen" nothing is left to mail: there "Neue Mail" is not the soak's question
                if not last and not pakto.control("btn_Mail")["enabled"]:
                    job.fail("\"Neue Mail\" enabled again")
                job.no_box("hand-off without a box")
                launches = read_log(log)
                if len(launches) != started + 1 or launches[-1]["attachment"] != windows_path(archive):
                    job.fail("the mail client started once, with the archive",
                             f"{len(launches) - started} starts, the last {launches[-1:]}")
                # gone before the next hand-off, which would otherwise take this editor for its own
                job.close_editors()
                job.wait("editor closed", lambda: not driver.windows_of_class("StandinMailEditor"), timeout=10)
                for step, seconds in job.reached.items():
                    if seconds > slowest.get(step, {"seconds": 0})["seconds"]:
                        slowest[step] = {"seconds": round(seconds, 2), "job": number}
            except StepFailed as failure:
                result["failures"] += 1
                if len(result["failed_steps"]) < LISTED_FAILURES:
                    result["failed_steps"].append(str(failure))
                print(failure, file=sys.stderr, flush=True)
                job.settle()
            result["jobs"] += 1
            print(f"job {number}", file=sys.stderr, flush=True)
            if number == min(WARM_UP, jobs):
                result["start"] = driver.call("resources", pakto.hwnd)
        result["end"] = driver.call("resources", pakto.hwnd)
        result["slowest"] = slowest
        result["distinct_archives"] = len(digests)
        result["launches"] = len(log.read_text().splitlines()) if log.exists() else 0
    finally:
        pakto.stop()
        driver.close()
        shutil.rmtree(directory, ignore_errors=True)
    print(json.dumps(result))


if __name__ == "__main__":
    main(int(sys.argv[1]), pathlib.Path(sys.argv[2]))
