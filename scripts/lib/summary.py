#!/usr/bin/env python3
"""Reads the logs of the test stages and prints one line per stage and the total.

Usage: summary.py STAGE=KIND:LOG ... where KIND is ctest, gtest, unittest or build. A test stage whose
log is missing, shows no result or ran no test counts as one failure; skipped tests count as skipped,
never as passed. A build stage passes when its log ends with the line BUILD_DONE."""
import re
import sys

BUILD_DONE = "Build done."


def counts(kind, text):
    """Passed, failed and skipped tests of one stage's log; None when the log shows no result."""
    if kind == "ctest":
        if "No tests were found" in text:
            return 0, 0, 0
        m = re.search(r"tests passed, (\d+) tests? failed out of (\d+)", text)
        if not m:
            return None
        failed, total = int(m.group(1)), int(m.group(2))
        # ctest counts a skipped test among the passed ones and lists it as not run
        skipped = len(re.findall(r"^\s*\d+ - .* \((?:Skipped|Disabled)\)\s*$", text, re.M))
        return total - failed - skipped, failed, skipped
    if kind == "gtest":
        ran = re.search(r"\[==========\] (\d+) tests? from .* ran", text)
        if not ran:
            return None
        failed = re.search(r"\[  FAILED  \] (\d+) tests?, listed below", text)
        skipped = re.search(r"\[  SKIPPED \] (\d+) tests?, listed below", text)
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


def stage_result(kind, text):
    """The counts and a note for the stage's line."""
    if kind == "build":
        built = text is not None and text.rstrip().endswith(BUILD_DONE)
        return ((0, 0, 0), "  built") if built else ((0, 1, 0), "  (the build failed)")
    result = counts(kind, text) if text is not None else None
    if result is None:
        return (0, 1, 0), "  (no result: the stage did not run to its end)"
    if sum(result) == 0:
        return (0, 1, 0), "  (no test ran)"
    return result, ""


def main(arguments):
    total = [0, 0, 0]
    print()
    for argument in arguments:
        stage, source = argument.split("=", 1)
        kind, path = source.split(":", 1)
        try:
            with open(path, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except OSError:
            text = None
        result, note = stage_result(kind, text)
        passed, failed, skipped = result
        print(f"  {stage:<28} {passed:5} passed {failed:5} failed {skipped:5} skipped{note}")
        total = [t + r for t, r in zip(total, result)]
    print(f"Summary: {total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
