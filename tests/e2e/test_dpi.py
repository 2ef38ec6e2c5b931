"""Pakto.exe on a 144-DPI display: the process is per-monitor aware and lays its window out for it."""
import subprocess
import unittest

from harness import ID, WINE, PaktoTestCase

DPI_AWARENESS_PER_MONITOR_AWARE = 2  # Wine reports version 1 and 2 alike


def set_dpi(dpi):
    """Sets the display's DPI. Wine's desktop process reads it when it starts, so this waits until the
    running one has ended with the last program; the next program starts a new one."""
    subprocess.run([WINE, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], check=True, capture_output=True)
    subprocess.run(["wineserver", "-w"], check=True, timeout=60)


class HighDpiTest(PaktoTestCase):

    @classmethod
    def setUpClass(cls):
        # the remote control too sees the window as a program on that display would
        set_dpi(144)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        set_dpi(96)

    def test_window_is_per_monitor_aware_and_one_and_a_half_times_its_design(self):
        pakto = self.pakto({"FensterX": "20", "FensterY": "20"}).start()
        hwnd = pakto.main_window()
        self.assertEqual(self.driver.call("dpi", hwnd), {"dpi": 144, "awareness": DPI_AWARENESS_PER_MONITOR_AWARE})
        self.assertEqual(self.driver.window(hwnd)["client"], [0, 0, 500, 339])
        controls = self.driver.controls(hwnd)
        self.assertEqual(controls[ID["btn_Archive"]]["rect"], [384, 6, 384 + 113, 6 + 32])
        self.assertEqual(controls[ID["Panel"]]["rect"], [0, 138, 374, 138 + 170])


if __name__ == "__main__":
    unittest.main()
