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


def wait_until(condition, timeout=10.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


class Pakto:
    """One copy of Pakto.exe in a directory of its own."""

    def __init__(self, driver, directory, settings=None):
        self.driver = driver
        self.directory = pathlib.Path(directory)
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
        self.process = subprocess.Popen([WINE, str(self.exe), *arguments], cwd=self.directory,
                                        env={**os.environ, **(env or {})},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def main_window(self, timeout=20.0, shown=True):
        """The main window once it is shown, or with shown=False once it exists (it is created hidden
        and shown when its start-up steps are done)."""
        # Tests run one Pakto at a time, so its window is the only one of its class.
        def find():
            hwnds = self.driver.windows_of_class("TfrmMain")
            if not hwnds or self.process.poll() is not None:
                return None
            return hwnds[0] if not shown or self.driver.window(hwnds[0])["visible"] else None
        self.hwnd = wait_until(find, timeout)
        if not self.hwnd:
            raise AssertionError("Pakto's main window did not appear")
        return self.hwnd

    def control(self, name):
        return self.driver.controls(self.hwnd)[ID[name]]

    def pack(self, timeout=15):
        """Clicks "Archiv erst." once the main window is shown; whether the job then enabled "Neue Mail"."""
        self.main_window()
        self.click("btn_Archive")
        return wait_until(lambda: self.control("btn_Mail")["enabled"], timeout=timeout)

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
        self.addCleanup(self._stop_all)

    def _stop_all(self):
        for pakto in self.started:
            pakto.stop()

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
