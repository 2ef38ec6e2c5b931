"""Drives Pakto.exe under Wine from outside, as a user would.

The test script provides a ready Wine prefix (WINEPREFIX) and a display. Each test copies Pakto.exe into
a directory of its own, so that its settings file, Pakto.ini beside the executable, is the test's own."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
WIN_BUILD = pathlib.Path(os.environ.get("PAKTO_WIN_BUILD", ROOT / "build" / "win64"))
WINE = os.environ.get("PAKTO_WINE", "wine")
# the version the build took from the top CMakeLists.txt
VERSION = (WIN_BUILD / "project_version.txt").read_text(encoding="utf-8").strip()

# Control identifiers of the main window, in declaration order from 1001.
CONTROL_NAMES = [
    "ListBox", "btn_Close", "btn_Mail", "btn_Archive", "btn_Delete", "btn_Clear", "Panel", "cbx_AutoClose",
    "cmb_Accounts", "Label2", "Label1", "edt_Archive", "cbx_DeleteArchive", "Label3", "lbl_Status",
    "cbx_AlwaysVisible", "btn_About", "cbx_Passwort", "edt_Passwort", "cbx_DynArcName", "img_Archive",
]
ID = {name: 1001 + index for index, name in enumerate(CONTROL_NAMES)}

# Pakto's single-instance mutex: a start that finds it hands its files to the Pakto holding it and ends.
INSTANCE_MUTEX = "csjt1X53q6cj"

WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060
IDOK = 1


def windows_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


def reg_text(text):
    """A text as a .reg file writes it."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# The new Outlook: the test prefix registers the stand-in olk.exe where Windows 11 registers it.
NEW_OUTLOOK_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\App Paths\olk.exe"
NEW_OUTLOOK_STANDIN = windows_path(WIN_BUILD / "tests" / "olk.exe")
NEW_OUTLOOK_LINES = [f"[{NEW_OUTLOOK_KEY}]", f"@={reg_text(NEW_OUTLOOK_STANDIN)}"]


def read_log(path):
    """What a stand-in logged, one JSON object a line, in order; nothing before it logged at all."""
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line]


class Driver:
    """The remote control, pakto-driver.exe, running for the whole test module."""

    def __init__(self):
        self._process = subprocess.Popen(
            [WINE, str(WIN_BUILD / "tests" / "pakto-driver.exe")], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, encoding="utf-8", errors="replace")
        self.call("park")

    def call(self, *arguments):
        self._process.stdin.write("\t".join(str(a) for a in arguments) + "\n")
        self._process.stdin.flush()
        line = self._process.stdout.readline()
        if not line:
            raise RuntimeError("pakto-driver ended")
        answer = json.loads(line)
        if isinstance(answer, dict) and "error" in answer:
            raise RuntimeError(answer["error"])
        return answer

    def close(self):
        try:
            self._process.stdin.write("exit\n")
            self._process.stdin.close()
            self._process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self._process.kill()

    def window(self, hwnd):
        return self.call("window", hwnd)

    def controls(self, hwnd):
        return {c["id"]: c for c in self.call("controls", hwnd)}

    def windows_of_class(self, class_name):
        return self.call("windows", class_name)["hwnds"]

    def message_box(self, timeout_ms=5000):
        return self.call("msgbox", timeout_ms)

    def answer_message_box(self, box):
        self.call("press", box["hwnd"], IDOK)


class EarlierPaktoRunning(AssertionError):
    """A Pakto that the test did not start is still there: a start now would hand over to it and end."""


def paktos(driver):
    """Every Pakto in the prefix: processes, main windows, and its mutex if held by another than the
    driver; None when there is none."""
    found = driver.call("paktos", INSTANCE_MUTEX)
    return found if found["processes"] or found["windows"] or found["mutex"] else None


def describe_paktos(found):
    parts = [f"pid {p['pid']} {p['path'] or '(path unknown)'}" for p in found["processes"]]
    parts += [f"window {w['hwnd']} of pid {w['pid']}" for w in found["windows"]]
    if found["mutex"] and not found["processes"]:
        parts.append(f"its mutex {INSTANCE_MUTEX}")
    return ", ".join(parts)


def wait_until(condition, timeout=10.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


class Pakto:
    """One copy of Pakto.exe in a directory of its own, inside the directory of the test that runs it
    (home, by default the parent): a Pakto whose program lies outside it belongs to another test."""

    def __init__(self, driver, directory, settings=None, home=None):
        self.driver = driver
        self.directory = pathlib.Path(directory)
        self.home = pathlib.Path(home) if home else self.directory.parent
        self.directory.mkdir(parents=True, exist_ok=True)
        self.exe = self.directory / "Pakto.exe"
        shutil.copy2(WIN_BUILD / "Pakto.exe", self.exe)
        if settings is not None:
            self.write_settings(settings)
        self.process = None
        self.hwnd = None

    def write_settings(self, settings):
        lines = ["[Optionen]"] + [f"{key}={value}" for key, value in settings.items()]
        (self.directory / "Pakto.ini").write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1252"))

    def start(self, *arguments, env=None):
        self.refuse_beside_another_test()
        self.process = subprocess.Popen([WINE, str(self.exe), *arguments], cwd=self.directory,
                                        env={**os.environ, **(env or {})},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def refuse_beside_another_test(self):
        """Fails, naming it, when a Pakto of an earlier test (one whose program lies outside this
        test's directory) is still there: this start would hand its files over to it and end, and
        the test would fail later and elsewhere, as if this Pakto's window never appeared."""
        found = paktos(self.driver)
        if not found:
            return
        home = windows_path(self.home).lower() + "\\"
        ours = {p["pid"] for p in found["processes"] if p["path"].lower().startswith(home)}
        others = {"processes": [p for p in found["processes"] if p["pid"] not in ours],
                  "windows": [w for w in found["windows"] if w["pid"] not in ours],
                  "mutex": found["mutex"] and not ours}
        if others["processes"] or others["windows"] or others["mutex"]:
            raise EarlierPaktoRunning(f"a Pakto of an earlier test is still running ({describe_paktos(others)}); "
                                      "this start would hand over to it and end")

    def main_window(self, timeout=20.0, shown=True):
        """The main window once it is shown, or with shown=False once it exists (it is created hidden
        and shown when its start-up steps are done)."""
        # A window of its own process: another Pakto's may be there too, while this one hands over to it.
        exe = windows_path(self.exe).lower()

        def find():
            if self.process.poll() is not None:
                return None
            found = self.driver.call("paktos", INSTANCE_MUTEX)
            mine = {p["pid"] for p in found["processes"] if p["path"].lower() == exe}
            hwnds = [w["hwnd"] for w in found["windows"] if w["pid"] in mine]
            return hwnds[0] if hwnds and (not shown or self.driver.window(hwnds[0])["visible"]) else None
        self.hwnd = wait_until(find, timeout)
        if not self.hwnd:
            ended = self.process.poll()
            raise AssertionError("Pakto's main window did not appear" +
                                 ("" if ended is None else f": Pakto ended with exit code {ended}"))
        return self.hwnd

    def control(self, name):
        return self.driver.controls(self.hwnd)[ID[name]]

    def pack(self, timeout=15):
        """Clicks "Archiv erst." once the main window is shown; whether the job then enabled "Neue Mail"."""
        self.main_window()
        status = self.run_job(timeout)
        return bool(status) and status.endswith(" - Archiv erstellt") and self.control("btn_Mail")["enabled"]

    def run_job(self, timeout=30):
        """Clicks "Archiv erst." and waits until this job has ended; its status line, or None when it
        did not end in time. The line shows the last job's end until this job has checked its files
        (and on, when it stops at a check), so it is cleared first: the last job's end must not pass
        for this one's."""
        self.set_text("lbl_Status", "")
        self.click("btn_Archive")
        return wait_until(lambda: (status := self.text("lbl_Status")).endswith("erstellt") and
                          self.control("btn_Archive")["enabled"] and status, timeout=timeout)

    def click(self, name):
        return self.driver.call("click", self.hwnd, ID[name])

    def text(self, name):
        return self.driver.call("text", self.hwnd, ID[name])["text"]

    def set_text(self, name, text):
        self.driver.call("settext", self.hwnd, ID[name], text)

    def items(self, name):
        return self.driver.call("items", self.hwnd, ID[name])

    def wait(self, timeout=20.0):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process and self.process.poll() is None:
            if self.hwnd:
                self.driver.call("close", self.hwnd)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class PaktoTestCase(unittest.TestCase):
    """Gives each test a directory and ends every Pakto it started."""

    driver = None

    @classmethod
    def setUpClass(cls):
        cls.driver = Driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def setUp(self):
        self.directory = pathlib.Path(tempfile.mkdtemp(prefix="pakto-e2e-"))
        self.started = []
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.addCleanup(self.end_every_pakto)
        self.addCleanup(self._stop_all)

    def _stop_all(self):
        for pakto in self.started:
            pakto.stop()

    def end_every_pakto(self, timeout=15.0):
        """The test ends only when no Pakto, no main window of one and no mutex of one is left, however
        it was started: the next test's Pakto would hand over to it. One that is left is ended by force,
        and the test fails, naming it."""
        if wait_until(lambda: not paktos(self.driver), timeout=timeout):
            return
        found = paktos(self.driver)
        if not found:
            return
        for process in found["processes"]:
            self.driver.call("terminate", process["pid"])
        gone = wait_until(lambda: not paktos(self.driver), timeout=10)
        raise AssertionError(f"a Pakto was still running {timeout:.0f} s after the test had closed its own "
                             f"({describe_paktos(found)}); "
                             f"{'ended by force' if gone else 'not even ended by force'}")

    def registry(self, lines):
        """Applies lines of a .reg file."""
        path = self.directory / f"values-{time.monotonic_ns()}.reg"
        text = "Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n"
        path.write_text(text, encoding="utf-16")
        subprocess.run([WINE, "regedit", "/S", windows_path(path)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def without_new_outlook(self):
        """The new Outlook not installed for this test; its stand-in is registered again afterwards."""
        self.addCleanup(self.registry, NEW_OUTLOOK_LINES)
        self.registry([f"[-{NEW_OUTLOOK_KEY}]"])

    def pakto(self, settings=None, name="app"):
        pakto = Pakto(self.driver, self.directory / name, settings)
        self.started.append(pakto)
        return pakto

    def expect_box(self, title, text, icon="information"):
        """The box that must be open now, answered with OK."""
        box = self.driver.message_box()
        self.assertTrue(box["found"], f"no box for {text!r}")
        self.assertEqual((box["title"], box["text"], box["icon"]), (title, text, icon))
        self.driver.answer_message_box(box)
        wait_until(lambda: not self.driver.message_box(0)["found"], timeout=5)
        return box
