"""A start that finds Pakto running hands its arguments to it, with the stand-in mail client where
Pakto looks for The Bat!."""
import time
import unittest
import uuid
import zipfile

from harness import read_log, wait_until, windows_path
from test_handoff import RegistryTestCase

MUTEX = "csjt1X53q6cj"
WM_TRAYNOTIFY = 1025
WM_RBUTTONDOWN = 516
NOT_ANSWERING = "Pakto läuft bereits, antwortet aber nicht. Bitte später noch einmal versuchen."


class SecondStartTest(RegistryTestCase):

    def setUp(self):
        super().setUp()
        self.accounts(["Work"])
        self.title = f"Neue Nachricht {uuid.uuid4().hex[:8]}"
        self.log = self.directory / "standin.jsonl"
        self.archive = self.directory / "paket.zip"
        self.addCleanup(self.close_editors)
        # the second start's own directory, with files it names relative to it
        self.there = self.directory / "zweite"
        self.there.mkdir()
        for name in ("eins.txt", "Zwei.txt"):
            (self.there / name).write_text(name * 50)

    def close_editors(self):
        for hwnd in self.driver.windows_of_class("StandinMailEditor"):
            self.driver.call("close", hwnd)

    def first(self, editor_delay_ms=300, *arguments, **settings):
        pakto = self.pakto({"Archiv": windows_path(self.archive), "EditorTitel": self.title, **settings})
        pakto.start(*arguments, env={"PAKTO_STANDIN_LOG": windows_path(self.log),
                                     "PAKTO_STANDIN_TITLE": self.title,
                                     "PAKTO_STANDIN_DELAY_MS": str(editor_delay_ms)})
        pakto.main_window()
        return pakto

    def second(self, *arguments):
        """Started in its own directory; its exit code once it has ended."""
        return self.pakto(name="zweite").start(*arguments).wait(timeout=30)

    def listed(self, pakto):
        return pakto.items("ListBox")["items"]

    def expected(self, *names):
        return [windows_path(self.there / name) for name in names]

    def test_files_join_the_list_and_the_hidden_window_comes_back_to_the_front(self):
        kept = self.directory / "alt.txt"
        kept.write_text("alt")
        first = self.first(0, windows_path(kept))
        self.driver.call("post", first.hwnd, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN)
        self.assertTrue(wait_until(lambda: not self.driver.window(first.hwnd)["visible"], timeout=5))
        self.assertEqual(self.second("Zwei.txt", "fehlt.txt", windows_path(self.there / "eins.txt")), 0)
        self.assertTrue(wait_until(lambda: len(self.listed(first)) == 3, timeout=10))
        self.assertEqual(self.listed(first), [windows_path(kept)] + self.expected("eins.txt", "Zwei.txt"))
        self.assertTrue(self.driver.window(first.hwnd)["visible"])
        self.assertTrue(wait_until(lambda: self.driver.call("foreground")["hwnd"] == first.hwnd, timeout=5))
        self.assertFalse(self.driver.message_box(500)["found"])
        self.assertEqual(self.driver.windows_of_class("TfrmMain"), [first.hwnd])

    def test_auto_replaces_the_list_packs_hands_off_and_ends_as_ticked(self):
        kept = self.directory / "alt.txt"
        kept.write_text("alt")
        first = self.first(300, windows_path(kept), Loeschen=0, Beenden=1)
        self.assertEqual(self.second("AUTO", "eins.txt", "Zwei.txt"), 0)
        self.assertEqual(first.wait(timeout=60), 0)
        launches = read_log(self.log)
        self.assertEqual([(l["attachment"], l["attachmentExisted"]) for l in launches],
                         [(windows_path(self.archive), True)])
        with zipfile.ZipFile(self.archive) as archive:
            self.assertEqual(sorted(archive.namelist()), ["Zwei.txt", "eins.txt"])

    def test_an_auto_run_whose_job_stops_never_mails_the_earlier_archive(self):
        first = self.first(0, Loeschen=0, Beenden=0)
        self.assertEqual(self.second("auto", "eins.txt"), 0)
        self.assertTrue(wait_until(lambda: len(read_log(self.log)) == 1, timeout=30))
        self.assertTrue(wait_until(lambda: first.control("btn_Archive")["enabled"], timeout=30))
        # "Senden an" on a folder only, then on the archive itself
        for argument, text in ((windows_path(self.there), "Keine Dateien ausgewählt."),
                               (windows_path(self.archive),
                                "Das Archiv würde eine der aufgelisteten Dateien ersetzen.")):
            with self.subTest(argument=argument):
                self.assertEqual(self.second("auto", argument), 0)
                box = self.driver.message_box(20000)
                self.assertEqual(box.get("text"), text)
                self.driver.answer_message_box(box)
                self.assertTrue(wait_until(lambda: first.control("btn_Archive")["enabled"], timeout=10))
                time.sleep(1.5)
                self.assertEqual(len(read_log(self.log)), 1, "the earlier archive was mailed again")
                self.assertFalse(self.driver.message_box(300)["found"])

    def test_a_request_during_a_hand_off_and_its_box_waits_and_runs_after_them(self):
        # the editor never opens: the hand-off waits its ten attempts, then shows its box
        first = self.first(-1, windows_path(self.there / "eins.txt"))
        first.click("btn_Archive")
        self.assertTrue(wait_until(lambda: first.control("btn_Mail")["enabled"], timeout=20))
        first.click("btn_Mail")
        self.assertTrue(wait_until(lambda: not first.control("btn_Archive")["enabled"], timeout=5))
        self.assertEqual(self.second("Zwei.txt"), 0)
        self.assertEqual(self.listed(first), self.expected("eins.txt"))
        box = self.driver.message_box(30000)
        self.assertEqual(box.get("text"), "Starten des Editors war nicht möglich.")
        time.sleep(0.5)
        self.assertEqual(self.listed(first), self.expected("eins.txt"))
        self.driver.answer_message_box(box)
        self.assertTrue(wait_until(lambda: len(self.listed(first)) == 2, timeout=10))
        self.assertEqual(self.listed(first), self.expected("eins.txt", "Zwei.txt"))

    def test_a_running_pakto_that_never_answers_is_reported(self):
        # owns the mutex, as a Pakto does, but never makes a window
        self.assertTrue(self.driver.call("own-mutex", MUTEX)["ok"])
        self.addCleanup(self.driver.call, "release-mutex")
        second = self.pakto(name="zweite").start("eins.txt")
        box = self.driver.message_box(30000)
        self.assertEqual((box.get("title"), box.get("text"), box.get("icon")),
                         ("Information", NOT_ANSWERING, "information"))
        self.driver.answer_message_box(box)
        self.assertEqual(second.wait(timeout=10), 0)
        self.assertEqual(self.driver.windows_of_class("TfrmMain"), [])

    def test_a_start_that_waits_runs_as_the_first_when_the_running_one_ends(self):
        self.assertTrue(self.driver.call("own-mutex", MUTEX)["ok"])
        self.addCleanup(self.driver.call, "release-mutex")
        second = self.pakto(name="zweite").start("eins.txt")
        time.sleep(1.5)
        self.driver.call("release-mutex")
        second.main_window()
        self.assertEqual(self.listed(second), ["eins.txt"])
        self.assertFalse(self.driver.message_box(500)["found"])


if __name__ == "__main__":
    unittest.main()
