"""The harness itself: a Pakto that a test leaves behind must not pass for the next test's own, and a
job's end must not pass for the next one's."""
import shutil
import tempfile
import unittest
import zipfile

from harness import EarlierPaktoRunning, Pakto, PaktoTestCase, windows_path


class LeftBehindTest(PaktoTestCase):

    def left_behind(self):
        """A Pakto as an earlier test may leave it: still running, from a directory of that test."""
        earlier = tempfile.mkdtemp(prefix="pakto-earlier-")
        self.addCleanup(shutil.rmtree, earlier, True)
        pakto = Pakto(self.driver, f"{earlier}/app", home=earlier).start()
        return pakto, pakto.main_window()

    def test_a_start_beside_a_pakto_of_an_earlier_test_fails_naming_it(self):
        earlier, hwnd = self.left_behind()
        self.started.append(earlier)
        pakto = self.pakto()
        with self.assertRaisesRegex(EarlierPaktoRunning, r"a Pakto of an earlier test is still running \(pid \d+ "
                                    rf"Z:\\.*pakto-earlier-.*\\app\\Pakto\.exe, window {hwnd} of pid \d+\)"):
            pakto.start()
            pakto.main_window(timeout=5)
        self.assertIsNone(pakto.process, "started beside it")

    def test_a_pakto_left_running_is_ended_and_named_before_the_test_ends(self):
        earlier, hwnd = self.left_behind()
        with self.assertRaisesRegex(AssertionError, r"a Pakto was still running .*pakto-earlier-.*; ended by force"):
            self.end_every_pakto(timeout=1)
        self.assertEqual(earlier.process.wait(timeout=10), 1)
        self.assertFalse(self.driver.window(hwnd)["exists"])



class RunJobTest(PaktoTestCase):

    def test_a_second_job_is_waited_for_to_its_end(self):
        # many files: the job checks them for a while, and meanwhile the status shows the last job's end
        listed = self.directory / "Liste"
        listed.mkdir()
        for n in range(300):
            (listed / f"{n}").write_text(str(n))
        archive = self.directory / "paket.zip"
        pakto = self.pakto({"Archiv": windows_path(archive)})
        pakto.start(*(windows_path(p) for p in sorted(listed.iterdir())))
        self.assertTrue(pakto.pack(timeout=60))
        for _ in range(2):
            status = pakto.run_job(timeout=60)
            self.assertTrue(status and status.endswith(" - Archiv erstellt"), status)
            self.assertTrue(pakto.control("btn_Archive")["enabled"], "the job had not ended")
            with zipfile.ZipFile(archive) as packed:
                self.assertEqual(len(packed.namelist()), 300)


if __name__ == "__main__":
    unittest.main()
