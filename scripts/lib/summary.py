#!/usr/bin/env python3
"""Reads the logs of the test stages and prints one line per stage and the total.

Usage: summary.py STAGE=KIND:LOG ... where KIND is ctest, gtest or unittest. A stage whose log
is missing or shows no result counts as one failure."""
import re
import sys


def counts(kind, text):
    if kind == "ctest":
        m = re.search(r"tests passed, (\d+) tests failed out of (\d+)", text)
        if m:
            failed, total = int(m.group(1)), int(m.group(2))
            return total - failed, failed, 0
        return (0, 0, 0) if "No tests were found" in text else None
    if kind == "gtest":
        ran = re.search(r"\[==========\] (\d+) tests? from .* ran", text)
        if not ran:
            return None
        failed = re.search(r"\[  FAILED  \] (\d+) tests?, listed below", text)
        skipped = re.search(r"\[  SKIPPED \] (\d+) tests?", text)
        f = int(failed.group(1)) if failed else 0
        s = int(skipped.group(1)) if skipped else 0
        return int(ran.group(1)) - f - s, f, s
    if kind == "unittest":
        ran = re.search(r"^Ran (\d+) tests?", text, re.M)
        if not ran:
            return None
        total = int(ran.group(1))
        f = sum(int(n) for n in re.findall(r"(?:failures|errors)=(\d+)", text))
        s = sum(int(n) for n in re.findall(r"skipped=(\d+)", text))
        return total - f - s, f, s
    return None


def main(arguments):
    total = [0, 0, 0]
    print()
    for argument in arguments:
        stage, source = argument.split("=", 1)
        kind, path = source.split(":", 1)
        try:
            with open(path, encoding="utf-8", errors="replace") as log:
                result = counts(kind, log.read())
        except OSError:
            result = None
        note = ""
        if result is None:
            result, note = (0, 1, 0), "  (no result: the stage did not run to its end)"
        passed, failed, skipped = result
        print(f"  {stage:<28} {passed:5} passed {failed:5} failed {skipped:5} skipped{note}")
        total = [t + r for t, r in zip(total, result)]
    print(f"Summary: {total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
