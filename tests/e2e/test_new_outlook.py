"""The hand-off to the new Outlook ("Mailprogramm=NeuesOutlook"): an unsent message file that the
stand-in olk.exe, registered under the App Paths key, logs and copies; and "Mailgrenze", the question
before a hand-off of an archive larger than the limit."""
import email
import email.policy
import os
import pathlib
import subprocess
import time
import uuid

from harness import PaktoTestCase, read_log, wait_until, windows_path
from test_handoff import RegistryTestCase

IDYES = 6
IDNO = 7
NOT_INSTALLED = "Das neue Outlook ist nicht installiert."


def unix_path(windows):
    return pathlib.Path(subprocess.run(["winepath", "-u", windows], check=True, capture_output=True,
                                       text=True).stdout.strip())


class NewOutlookTest(PaktoTestCase):

    def setUp(self):
        super().setUp()
        self.log = self.directory / "olk.jsonl"
        self.copies = self.directory / "kopien"
        self.copies.mkdir()
        self.archive = self.directory / "Prüfbericht März.zip"
        self.listed = self.directory / "Übersicht.txt"
        self.listed.write_bytes(os.urandom(20000))

    def start(self, *arguments, **settings):
        pakto = self.pakto({"Mailprogramm": "NeuesOutlook", "Archiv": windows_path(self.archive), **settings})
        return pakto.start(*arguments, env={"PAKTO_OLK_LOG": windows_path(self.log),
                                            "PAKTO_OLK_COPY_DIR": windows_path(self.copies)})

    def message_file(self):
        """The message file Outlook was started with, once it was."""
        self.assertTrue(wait_until(lambda: read_log(self.log), timeout=20), "olk.exe was not started")
        launches = read_log(self.log)
        self.assertEqual(len(launches), 1)
        self.assertTrue(launches[0]["existed"])
        return launches[0]["arguments"][0]

    def test_the_message_file_carries_the_archive_and_opens_as_a_draft(self):
        pakto = self.start(windows_path(self.listed), Loeschen=0)
        pakto.main_window()
        self.assertEqual(pakto.items("cmb_Accounts")["items"], ["Outlook (neu)"])
        self.assertTrue(pakto.pack())
        archive_bytes = self.archive.read_bytes()
        pakto.click("btn_Mail")
        message_path = self.message_file()
        self.assertTrue(message_path.lower().endswith(".eml"))
        copy = self.copies / pathlib.PureWindowsPath(message_path).name
        message = email.message_from_bytes(copy.read_bytes(), policy=email.policy.default)
        self.assertEqual(message["X-Unsent"], "1")
        self.assertIsNone(message["To"])
        self.assertIsNone(message["Subject"])
        attachments = list(message.iter_attachments())
        self.assertEqual(len(attachments), 1)
        self.assertEqual(attachments[0].get_content_type(), "application/zip")
        self.assertEqual(attachments[0].get_filename(), "Prüfbericht März.zip")
        self.assertEqual(attachments[0].get_content(), archive_bytes)
        self.assertTrue(wait_until(lambda: pakto.control("btn_Archive")["enabled"], timeout=10))
        self.assertFalse(self.driver.message_box(300)["found"])

    def test_loeschen_deletes_the_archive_and_the_message_file_stays(self):
        pakto = self.start(windows_path(self.listed), Loeschen=1)
        self.assertTrue(pakto.pack())
        pakto.click("btn_Mail")
        message = unix_path(self.message_file())
        self.assertTrue(wait_until(lambda: not self.archive.exists(), timeout=10))
        self.assertTrue(message.exists())

    def test_message_files_older_than_an_hour_go_at_the_next_start_newer_ones_stay(self):
        pakto = self.start(windows_path(self.listed), Loeschen=0, Beenden=1)
        self.assertTrue(pakto.pack())
        pakto.click("btn_Mail")
        folder = unix_path(self.message_file()).parent
        self.assertEqual(pakto.wait(timeout=20), 0)
        old, recent = folder / "Pakto-00000000000000a1.eml", folder / "Pakto-00000000000000b2.eml"
        for path, age in ((old, 2 * 3600), (recent, 10 * 60)):
            path.write_text("X-Unsent: 1\r\n\r\n")
            os.utime(path, (time.time() - age, time.time() - age))
        self.addCleanup(recent.unlink, True)
        self.start().main_window()
        self.assertTrue(wait_until(lambda: not old.exists(), timeout=10))
        self.assertTrue(recent.exists())

    def test_not_installed_a_box_says_so_and_nothing_is_started(self):
        self.without_new_outlook()
        pakto = self.start("auto", windows_path(self.listed), Beenden=1)
        box = self.driver.message_box(30000)
        self.assertEqual(box.get("text"), NOT_INSTALLED)
        self.driver.answer_message_box(box)
        pakto.main_window()
        self.assertTrue(wait_until(lambda: pakto.control("btn_Archive")["enabled"], timeout=10))
        self.assertEqual(read_log(self.log), [])
        self.assertTrue(self.archive.exists())
        self.driver.call("close", pakto.hwnd)
        self.assertEqual(pakto.wait(timeout=20), 0)


class MailLimitTest(RegistryTestCase):
    """With The Bat!'s stand-in: the question, and what Ja and Nein do."""

    def setUp(self):
        super().setUp()
        self.accounts(["Work"])
        self.log = self.directory / "standin.jsonl"
        self.archive = self.directory / "paket.zip"
        self.listed = self.directory / "gross.bin"
        self.listed.write_bytes(os.urandom(300 * 1024))
        self.title = f"Neue Nachricht {uuid.uuid4().hex[:8]}"
        self.addCleanup(self.close_editors)

    def close_editors(self):
        for hwnd in self.driver.windows_of_class("StandinMailEditor"):
            self.driver.call("close", hwnd)

    def ready(self, **settings):
        pakto = self.pakto({"Archiv": windows_path(self.archive), "EditorTitel": self.title, "Beenden": 1, **settings})
        pakto.start(windows_path(self.listed), env={"PAKTO_STANDIN_LOG": windows_path(self.log),
                                                    "PAKTO_STANDIN_TITLE": self.title,
                                                    "PAKTO_STANDIN_DELAY_MS": "0"})
        self.assertTrue(pakto.pack())
        return pakto

    def test_over_the_limit_nein_keeps_everything_and_ja_hands_off(self):
        pakto = self.ready(Mailgrenze="0,25")
        pakto.click("btn_Mail")
        box = self.driver.message_box(20000)
        self.assertRegex(box.get("text", ""), r"^Das Archiv ist 0,3 MB groß, die Mailgrenze ist 0,2 MB\. ")
        self.driver.call("press", box["hwnd"], IDNO)
        self.assertTrue(wait_until(lambda: pakto.control("btn_Archive")["enabled"], timeout=10))
        time.sleep(1)
        self.assertEqual(read_log(self.log), [])
        self.assertTrue(self.archive.exists())
        self.assertIsNone(pakto.process.poll(), "Pakto ended although Nein was answered")

        pakto.click("btn_Mail")
        box = self.driver.message_box(20000)
        self.driver.call("press", box["hwnd"], IDYES)
        self.assertTrue(wait_until(lambda: read_log(self.log), timeout=20))
        self.assertEqual(pakto.wait(timeout=30), 0)

    def test_without_the_key_nothing_is_asked(self):
        pakto = self.ready()
        pakto.click("btn_Mail")
        self.assertTrue(wait_until(lambda: read_log(self.log), timeout=20))
        self.assertFalse(self.driver.message_box(300)["found"])
        self.assertEqual(pakto.wait(timeout=30), 0)
