"""Python's own MIME reader (the email package, policy.default) must read the unsent message as one
attachment with the archive's bytes and name, an empty text and no recipient or subject.

Usage: check_unsent_message.py SAMPLE-PROGRAM"""
import email
import email.policy
import os
import subprocess
import sys
import tempfile
import unittest

SAMPLE = sys.argv.pop(1) if len(sys.argv) > 1 else None

NAMES = ["files.zip", "Angebot 2026 (final).zip", "Prüfung.zip", "Ärger öffnen.zip", 'say "hi".zip',
         "back\\slash.zip", "50% €.zip", "ä" * 120 + ".zip", "x" * 200 + ".zip", "日本語.zip"]
SIZES = [0, 1, 56, 57, 58, (1 << 20) + 4711]


class UnsentMessageTest(unittest.TestCase):
    def compose(self, name, data):
        with tempfile.TemporaryDirectory() as folder:
            archive = os.path.join(folder, "archive")
            message = os.path.join(folder, "message.eml")
            with open(archive, "wb") as out:
                out.write(data)
            subprocess.run([SAMPLE, name, archive, message], check=True)
            with open(message, "rb") as source:
                return source.read()

    def check(self, name, data):
        raw = self.compose(name, data)
        for line in raw.split(b"\r\n"):
            self.assertLessEqual(len(line), 998)
        self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
        message = email.message_from_bytes(raw, policy=email.policy.default)
        self.assertEqual(message.defects, [])
        self.assertEqual(message["X-Unsent"], "1")
        self.assertEqual(message["MIME-Version"], "1.0")
        self.assertIsNotNone(message["Date"].datetime)
        for absent in ("To", "Cc", "Bcc", "Subject", "From"):
            self.assertIsNone(message[absent], absent)
        self.assertEqual(message.get_content_type(), "multipart/mixed")
        body = message.get_body(preferencelist=("plain",))
        self.assertEqual(body.get_content(), "")
        attachments = list(message.iter_attachments())
        self.assertEqual(len(attachments), 1)
        attachment = attachments[0]
        self.assertEqual(attachment.get_content_type(), "application/zip")
        self.assertEqual(attachment.get_filename(), name)
        self.assertEqual(attachment.get_param("name"), name)
        self.assertEqual(attachment.get_content(), data)
        for part in message.walk():
            self.assertEqual(part.defects, [])

    def test_names(self):
        for name in NAMES:
            with self.subTest(name=name):
                self.check(name, b"PK\x03\x04" + name.encode())

    def test_sizes(self):
        for size in SIZES:
            with self.subTest(size=size):
                self.check("files.zip", bytes((i * 7 + i // 251) % 256 for i in range(size)))


if __name__ == "__main__":
    unittest.main()
