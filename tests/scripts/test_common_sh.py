"""What scripts/lib/common.sh does on a newcomer's first run."""
import os
import pathlib
import subprocess
import tempfile
import unittest

COMMON = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lib" / "common.sh"


class GermanLocaleTest(unittest.TestCase):

    def test_right_after_generating_the_locale_it_is_set_for_the_programs_without_a_warning(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            # the programs started from the shell list the new locale, as they do right after locale-gen
            (folder / "locale").write_text("#!/bin/sh\necho C\necho de_DE.utf8\n")
            (folder / "locale").chmod(0o755)
            # the shell itself cannot take it, as one that looked for locales before locale-gen ran
            (folder / "no-locales").mkdir()
            env = {name: value for name, value in os.environ.items() if not name.startswith("LC_")}
            env.update(PATH=f"{folder}:{env['PATH']}", LOCPATH=str(folder / "no-locales"), LANG="C.UTF-8")
            result = subprocess.run(["bash", "-c", 'source "$1" && pakto_german_locale && env', "-", str(COMMON)],
                                    env=env, capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertLessEqual({"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"}, set(result.stdout.splitlines()))


if __name__ == "__main__":
    unittest.main()
