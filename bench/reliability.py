"""The reliability set: fuzzing, faults, scale, soak and secrets, summed up in one table.

Called by bench/reliability, which prepares the packages, builds, a display and a Wine prefix.
Sizes come from the environment: FUZZ_SECONDS, ROUND_TRIPS, SCALE_FILES, SCALE_GIB, SOAK_JOBS."""
import hashlib
import json
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
NATIVE = ROOT / "build" / "native"
FUZZ = ROOT / "build" / "fuzz"
WIN = ROOT / "build" / "win64"
PAKTO_ZIP = NATIVE / "pakto-zip"
ENV = dict(os.environ, LC_ALL="C.UTF-8")
rows = []


def setting(name, default):
    return int(os.environ.get(name, default))


def row(what, tried, did, lost):
    rows.append((what, str(tried), did, str(lost)))
    print(f"  {what}: {did}", file=sys.stderr, flush=True)


def run(args, **kwargs):
    return subprocess.run([str(a) for a in args], env=ENV, capture_output=True, text=True,
                          errors="replace", **kwargs)


def peak_run(args):
    """Runs a program and gives its result and its peak resident memory in MiB."""
    process = subprocess.Popen([str(a) for a in args], env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    out, err = process.stdout.read(), process.stderr.read()
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, err.decode(errors="replace"), usage.ru_maxrss / 1024


def gtest_counts(output):
    passed = len(re.findall(r"^\[       OK \]", output, re.M))
    failed = len(re.findall(r"^\[  FAILED  \] \S+\.\S+ \(", output, re.M))
    return passed, failed


def sha256(path):
    # in chunks: a whole big file read at once would stay in this process's peak, which children inherit
    sha = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 22):
            sha.update(chunk)
    return sha.hexdigest()


def digest(paths):
    return {str(p): sha256(p) for p in paths}


def fuzzing():
    seconds = setting("FUZZ_SECONDS", 60)
    for target in ("ini_value", "archive_path", "mail_command", "zip_round_trip"):
        corpus = pathlib.Path(tempfile.mkdtemp(prefix="pakto-fuzz-"))
        for kept in (ROOT / "fuzz" / "corpus" / target).glob("*"):
            shutil.copy(kept, corpus)
        result = run([FUZZ / f"fuzz_{target}", f"-max_total_time={seconds}", "-max_len=256", "-rss_limit_mb=4096",
                      f"-artifact_prefix={corpus}/", corpus], cwd=corpus)
        runs = re.search(r"Done (\d+) runs", result.stderr)
        crashes = list(corpus.glob("crash-*")) + list(corpus.glob("leak-*")) + list(corpus.glob("timeout-*"))
        kept_dir = ROOT / "fuzz" / "crashes" / target
        for crash in crashes:
            kept_dir.mkdir(parents=True, exist_ok=True)
            shutil.copy(crash, kept_dir / crash.name)
        did = "no property broken, no crash" if result.returncode == 0 and not crashes else \
            f"FAILED: {len(crashes)} input(s) kept in fuzz/crashes/{target}"
        row(f"fuzz {target} ({seconds} s)", runs.group(1) if runs else "?", did, 0)
        shutil.rmtree(corpus, ignore_errors=True)
    result = run([NATIVE / "tests" / "pakto_fuzz_replay_tests"])
    passed, failed = gtest_counts(result.stdout)
    kept = sum(1 for _ in (ROOT / "fuzz").glob("c*/*/*"))
    row("kept fuzz inputs replayed", kept, "all properties hold" if failed == 0 and result.returncode == 0 else "FAILED", 0)


def random_name(rng):
    scripts = ["abcdefgh", "äöüßÄÖÜé", "абвгдеж", "αβγδεζ", "中文件名称", "日本語のファイル", "한국어파일", "עברית", "عربي", "😀🎉"]
    letters = "".join(rng.choice(rng.choice(scripts)) for _ in range(rng.randint(1, 12)))
    return letters + rng.choice(["", ".txt", ".png", ".ZIP", ".dat"])


def round_trips():
    count = setting("ROUND_TRIPS", 20)
    rng = random.Random(8)
    failures, checked = 0, 0
    for trip in range(count):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-trip-"))
        files, names = [], set()
        for n in range(rng.randint(1, 8)):
            name = f"{n}-{random_name(rng)}"
            size = rng.choice([0, 1, rng.randint(2, 5000), rng.randint(5000, 300_000), rng.randint(500_000, 1_500_000)])
            data = rng.randbytes(size) if rng.random() < 0.3 else (random_name(rng) * (size // 8 + 1)).encode()[:size]
            (folder / name).write_bytes(data)
            files.append(folder / name)
        level = rng.choice([0, 1, 6, 9])
        password = rng.choice([None, "Ünïcode-Passwort", "x" * rng.randint(1, 40)])
        args = [PAKTO_ZIP, "-l", level] + (["-p", password] if password else []) + [folder / "out.zip", *files]
        before = digest(files)
        ok = run(args).returncode == 0
        if ok and password is None:
            with zipfile.ZipFile(folder / "out.zip") as archive:
                ok = all(archive.read(f.name) == f.read_bytes() for f in files) and len(archive.namelist()) == len(files)
        if ok:
            out = folder / "7z"
            extract = run(["7z", "x", "-y", f"-p{password or ''}", f"-o{out}", folder / "out.zip"])
            ok = extract.returncode == 0 and all((out / f.name).read_bytes() == f.read_bytes() for f in files)
        if not ok:
            failures += 1
            print(f"    round trip failed: level {level}, password {password!r}, {[f.name for f in files]}",
                  file=sys.stderr)
        checked += len(files)
        lost = sum(before[k] != v for k, v in digest(files).items())
        shutil.rmtree(folder, ignore_errors=True)
    row("zip round trip, random sets, read by zipfile and 7z", f"{count} sets, {checked} files",
        "all equal to their inputs" if failures == 0 else f"FAILED in {failures} sets", lost)


def faults():
    result = run([NATIVE / "tests" / "zip" / "pakto_zip_tests",
                  "--gtest_filter=Faults/*:WriterTest.Failures*:WriterTest.FullOutput*:WriteArchive.*"])
    passed, failed = gtest_counts(result.stdout)
    row("file vanishes, shrinks, grows while read; read error; disk full (injected)", passed + failed,
        "failed naming file and cause, nothing left" if failed == 0 else f"FAILED {failed}", 0 if failed == 0 else "?")
    result = run([sys.executable, "-m", "unittest", "-v", "test_faults"], cwd=ROOT / "tests" / "zip")
    cases = "no read permission, read-only folder, disk full (tmpfs), read-only file system"
    skipped = "skipped" in result.stderr
    row(f"real faults: {cases}", 4, "failed naming file and cause, nothing left" if result.returncode == 0 and not skipped
        else ("some could not be tried here" if result.returncode == 0 else "FAILED"), 0 if result.returncode == 0 else "?")
    result = run(["wine", "pakto_win_tests.exe", "--gtest_filter=ZipFault*"], cwd=WIN / "tests")
    passed, failed = gtest_counts(result.stdout)
    row("under Wine: file held without sharing, target on a missing drive", passed + failed,
        "failed naming file and cause, nothing left" if failed == 0 and passed else "FAILED", 0 if failed == 0 else "?")


def scale():
    files = setting("SCALE_FILES", 100_000)
    gib = setting("SCALE_GIB", 5)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-scale-"))
    try:
        small = folder / "klein"
        small.mkdir()
        paths = []
        for n in range(files):
            path = small / f"d{n:06d}.txt"
            path.write_bytes(f"Datei {n}\n".encode() * (n % 7 + 1))
            paths.append(path)
        listing = folder / "list.txt"
        code, err, peak_small = peak_run([PAKTO_ZIP, folder / "klein.zip", *paths[:1]])  # a baseline for memory
        # pakto-zip takes the files on its command line: too many for one, so a few folders' worth
        code, err, peak = peak_run(["sh", "-c", f'cd "{small}" && exec "{PAKTO_ZIP}" "{folder}/viele.zip" *'])
        ok = code == 0
        with zipfile.ZipFile(folder / "viele.zip") as archive:
            names = archive.namelist()
            ok = ok and len(names) == files and archive.testzip() is None
        ok = ok and run(["unzip", "-tqq", folder / "viele.zip"]).returncode == 0
        ok = ok and run(["7z", "t", folder / "viele.zip"]).returncode == 0
        row(f"{files} small files in one archive", 1, f"read back by zipfile, unzip, 7z: {'ok' if ok else 'FAILED'}; "
            f"peak {peak:.0f} MiB (one file: {peak_small:.0f} MiB)", 0 if ok else "?")
        shutil.rmtree(small)

        big = folder / "gross.img"
        with open(big, "wb") as f:
            f.write(b"Anfang")
            f.seek(gib * 1024**3 - 4)
            f.write(b"Ende")
        before = digest([big])
        code, err, peak = peak_run([PAKTO_ZIP, "-l", "0", folder / "gross.zip", big])
        ok = code == 0 and (folder / "gross.zip").stat().st_size > 4 * 1024**3
        ok = ok and run(["unzip", "-tqq", folder / "gross.zip"]).returncode == 0
        ok = ok and run(["7z", "t", folder / "gross.zip"]).returncode == 0
        if ok:
            with zipfile.ZipFile(folder / "gross.zip") as archive, archive.open("gross.img") as entry:
                sha = hashlib.sha256()
                while chunk := entry.read(1 << 22):
                    sha.update(chunk)
                ok = sha.hexdigest() == before[str(big)]
        lost = sum(before[k] != v for k, v in digest([big]).items())
        size = (folder / "gross.zip").stat().st_size / 1024**3 if (folder / "gross.zip").exists() else 0
        row(f"one {gib} GiB file, stored: archive of {size:.2f} GiB", 1,
            f"read back by zipfile, unzip, 7z: {'ok' if ok else 'FAILED'}; peak {peak:.0f} MiB", lost)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def soak():
    jobs = setting("SOAK_JOBS", 200)
    result = run([sys.executable, "soak.py", jobs], cwd=ROOT / "tests" / "e2e")
    try:
        figures = json.loads(result.stdout.strip().splitlines()[-1])
    except (IndexError, ValueError):
        row(f"soak: {jobs} jobs and hand-offs in one run", jobs, "FAILED: " + result.stderr[-300:], "?")
        return
    start, end = figures.get("start", {}), figures.get("end", {})
    growth = {k: end.get(k, 0) - start.get(k, 0) for k in ("handles", "gdi", "user", "private")}
    counted = start.get("handles", 0) or start.get("gdi", 0) or start.get("user", 0)
    leak = growth["handles"] > 0 or growth["gdi"] > 0 or growth["user"] > 0 or \
        growth["private"] > max(2 * 1024**2, start.get("private", 0) // 10)
    did = (f"{figures['jobs']} done, {figures['failures']} failed, {figures['distinct_archives']} distinct archive(s), "
           f"{figures.get('launches', 0)} launches; handles {start.get('handles')}->{end.get('handles')}, "
           f"GDI {start.get('gdi')}->{end.get('gdi')}, USER {start.get('user')}->{end.get('user')}"
           f"{'' if counted else ' (Wine reports 0)'}, private memory {start.get('private', 0) / 2**20:.1f}->"
           f"{end.get('private', 0) / 2**20:.1f} MiB: {'LEAK' if leak else 'no leak'}")
    row(f"soak: {jobs} jobs and hand-offs in one run", figures["jobs"], did, figures.get("files_altered", "?"))


def secrets():
    result = run([sys.executable, "-m", "unittest",
                  "test_handoff.HandOffTest.test_password_is_nowhere_but_in_the_encrypted_archive"],
                 cwd=ROOT / "tests" / "e2e")
    row("password after an encrypted job and hand-off: controls, message, command line, clipboard, files, temp; "
        "fresh salts", 1, "found nowhere" if result.returncode == 0 else "FAILED: " + result.stderr[-300:], 0)


def main():
    parts = sys.argv[1:] or ["fuzzing", "round_trips", "faults", "scale", "soak", "secrets"]
    for part in parts:
        print(f"== {part}", file=sys.stderr, flush=True)
        globals()[part]()
    widths = [max(len(r[i]) for r in rows + [("What", "Tried", "What Pakto did", "Lost/altered")]) for i in range(4)]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(("What", "Tried", "What Pakto did", "Lost/altered")))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    bad = [r for r in rows if r[3] != "0" or "FAILED" in r[2] or "LEAK" in r[2]]
    print(f"\n{len(rows) - len(bad)} of {len(rows)} rows clean; files lost or altered: "
          f"{sum(int(r[3]) for r in rows if r[3].isdigit())}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
