"""The hand-off to the default mail program through Simple MAPI ("Mailprogramm=MAPI"), with the
stand-in provider standin-mapi.dll registered as the default mail program and no The Bat! at all.

Wine's mapi32.dll takes the provider from HKLM\\Software\\Clients\\Mail: the key's standard value
names the mail program, and that program's key names its DLL in "DLLPath"."""
import time
import unittest
import zipfile

from harness import WIN_BUILD, PaktoTestCase, read_log, reg_text, wait_until, windows_path

MAIL_KEY = r"HKEY_LOCAL_MACHINE\Software\Clients\Mail"
PROVIDER = "Pakto Stand-in Mail"
PROVIDER_DLL = windows_path(WIN_BUILD / "tests" / "standin-mapi.dll")
RIT_KEY = r"HKEY_CURRENT_USER\Software\RIT"
BAT_KEY = RIT_KEY + r"\The Bat!"
STANDIN = windows_path(WIN_BUILD / "tests" / "standin-mail.exe")

MAPI_LOGON_UI = 0x1
MAPI_DIALOG = 0x8
MAPI_E_ATTACHMENT_NOT_FOUND = 11
MAPI_USER_ABORT = 1


PROVIDER_LINES = [f"[{MAIL_KEY}]", f"@={reg_text(PROVIDER)}",
                  f"[{MAIL_KEY}\\{PROVIDER}]", f"@={reg_text(PROVIDER)}", f'"DLLPath"={reg_text(PROVIDER_DLL)}']


class MapiTestCase(PaktoTestCase):
    """No The Bat! registry, the stand-in provider registered; both put back as the prefix has them."""

    def setUp(self):
        super().setUp()
        self.addCleanup(self.registry, [f"[{BAT_KEY}]", f'"EXE path"={reg_text(STANDIN)}'] + PROVIDER_LINES)
        self.registry([f"[-{RIT_KEY}]"] + PROVIDER_LINES)
        self.log = self.directory / "mapi.jsonl"
        self.copies = self.directory / "copies"
        self.copies.mkdir()
        self.archive = self.directory / "paket.zip"
        self.listed = self.directory / "daten.txt"
        self.listed.write_text("Inhalt " * 2000)

    def start(self, settings, *arguments, result=0, delay_ms=0):
        pakto = self.pakto({"Mailprogramm": "MAPI", "Archiv": windows_path(self.directory / "paket"), **settings})
        return pakto.start(*arguments, env={
            "PAKTO_MAPI_LOG": windows_path(self.log), "PAKTO_MAPI_COPY_DIR": windows_path(self.copies),
            "PAKTO_MAPI_RESULT": str(result), "PAKTO_MAPI_DELAY_MS": str(delay_ms)})

    def ready(self, settings, **provider):
        """A Pakto with the archive packed and "Neue Mail" enabled."""
        pakto = self.start(settings, windows_path(self.listed), **provider)
        self.assertTrue(pakto.pack())
        return pakto

    def calls(self):
        return read_log(self.log)

    def expect_box(self, text):
        box = self.driver.message_box(20000)
        self.assertTrue(box["found"], "no box")
        self.assertEqual((box["title"], box["text"], box["icon"]), ("Information", text, "information"))
        self.driver.answer_message_box(box)
        self.assertTrue(wait_until(lambda: not self.driver.message_box(0)["found"], timeout=5))


class MapiHandOffTest(MapiTestCase):

    def test_start_lists_the_default_mail_program_without_boxes(self):
        pakto = self.start({})
        pakto.main_window()
        self.assertEqual(pakto.items("cmb_Accounts"), {"items": [PROVIDER], "selected": 0})
        self.assertFalse(self.driver.message_box(1000)["found"])

    def test_new_mail_hands_the_archive_over_while_the_window_answers_then_loeschen_deletes_it(self):
        pakto = self.ready({"Loeschen": 1}, delay_ms=3000)
        size = self.archive.stat().st_size
        pakto.click("btn_Mail")
        self.assertTrue(wait_until(lambda: self.calls(), timeout=10), "the provider was not called")
        # the provider keeps the call: the window answers, busy, and the archive stays meanwhile
        during = time.monotonic()
        while time.monotonic() - during < 2.0:
            self.assertTrue(self.driver.call("answers", pakto.hwnd, 1000)["answers"])
            self.assertTrue(self.archive.exists())
            self.assertFalse(pakto.control("btn_Archive")["enabled"])
            time.sleep(0.2)
        self.assertTrue(wait_until(lambda: not self.archive.exists(), timeout=15))
        # the window is back, with nothing left for "Neue Mail" to hand off
        self.assertTrue(wait_until(lambda: pakto.control("btn_Archive")["enabled"], timeout=5))
        self.assertFalse(pakto.control("btn_Mail")["enabled"])
        self.assertTrue(pakto.text("lbl_Status").endswith(" - Archiv übergeben und gelöscht"))
        [call] = self.calls()
        self.assertEqual(call["function"], "MAPISendMailW")
        self.assertEqual(call["flags"] & (MAPI_DIALOG | MAPI_LOGON_UI), MAPI_DIALOG | MAPI_LOGON_UI)
        self.assertEqual(int(call["parent"]), int(pakto.hwnd))
        self.assertEqual((call["recipients"], call["files"]), (0, 1))
        self.assertEqual((call["path"], call["name"]), (windows_path(self.archive), "paket.zip"))
        self.assertEqual((call["existed"], call["size"]), (True, size))
        self.assertEqual((call["apartment"], call["uiThread"]), ("sta", False))
        with zipfile.ZipFile(self.copies / "paket.zip") as handed:
            self.assertEqual(handed.read("daten.txt"), self.listed.read_bytes())
        self.assertFalse(self.driver.message_box(500)["found"])
        self.assertIsNone(pakto.process.poll())

    def test_a_failure_keeps_the_archive_and_pakto_and_names_the_code(self):
        pakto = self.ready({"Loeschen": 1, "Beenden": 1}, result=MAPI_E_ATTACHMENT_NOT_FOUND)
        pakto.click("btn_Mail")
        self.expect_box("Das Mailprogramm hat das Archiv nicht übernommen: Anhang nicht gefunden (MAPI-Code 11).")
        self.assertTrue(wait_until(lambda: pakto.control("btn_Mail")["enabled"], timeout=5))
        time.sleep(2.5)
        self.assertTrue(self.archive.exists())
        self.assertIsNone(pakto.process.poll())
        self.assertEqual(len(self.calls()), 1)

    def test_the_user_closing_the_message_shows_no_box_and_loeschen_still_deletes(self):
        pakto = self.ready({"Loeschen": 1}, result=MAPI_USER_ABORT)
        pakto.click("btn_Mail")
        self.assertTrue(wait_until(lambda: not self.archive.exists(), timeout=15))
        self.assertFalse(self.driver.message_box(500)["found"])
        self.assertEqual(len(self.calls()), 1)
        self.assertTrue(self.calls()[0]["existed"])

    def test_send_to_with_auto_packs_hands_over_and_ends_with_exit_code_0(self):
        pakto = self.start({"Beenden": 1, "Loeschen": 1}, "auto", windows_path(self.listed))
        self.assertEqual(pakto.wait(timeout=60), 0)
        [call] = self.calls()
        self.assertEqual(call["path"], windows_path(self.archive))
        self.assertTrue(call["existed"])
        self.assertFalse(self.archive.exists())
        with zipfile.ZipFile(self.copies / "paket.zip") as handed:
            self.assertEqual(handed.namelist(), ["daten.txt"])

    def test_without_a_default_mail_program_only_a_box_appears(self):
        # Wine's own "Native Mail Client" stays, but nothing names a default; no new Outlook either
        self.without_new_outlook()
        self.registry([f"[{MAIL_KEY}]", "@=-", f"[-{MAIL_KEY}\\{PROVIDER}]"])
        pakto = self.ready({"Loeschen": 1, "Beenden": 1})
        self.assertEqual(pakto.items("cmb_Accounts"), {"items": ["Standard-Mailprogramm"], "selected": 0})
        pakto.click("btn_Mail")
        self.expect_box("Kein Standard-Mailprogramm eingerichtet. Bitte in Windows ein Standard-Mailprogramm wählen.")
        self.assertTrue(pakto.control("btn_Archive")["enabled"])
        self.assertTrue(self.driver.window(pakto.hwnd)["topmost"])
        self.assertTrue(self.archive.exists())
        self.assertIsNone(pakto.process.poll())
        self.assertEqual(self.calls(), [])

    def test_without_a_default_mail_program_the_box_names_the_setting_for_an_installed_new_outlook(self):
        self.registry([f"[{MAIL_KEY}]", "@=-", f"[-{MAIL_KEY}\\{PROVIDER}]"])
        pakto = self.ready({})
        pakto.click("btn_Mail")
        self.expect_box("Kein Standard-Mailprogramm eingerichtet. Bitte in Windows ein Standard-Mailprogramm wählen. "
                        "Für das installierte neue Outlook bitte Mailprogramm=NeuesOutlook in Pakto.ini eintragen.")
        self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    unittest.main()
