"""The reliability set: fuzzing, faults, scale, soak and secrets, summed up in one table.

Called by bench/reliability, which prepares the packages, builds, a display and a Wine prefix.
Sizes come from the environment: FUZZ_SECONDS, ROUND_TRIPS, SCALE_FILES, SCALE_GIB, SOAK_JOBS.

Every row's "Lost/altered" is counted here: each input file (and an archive already at the target) is
hashed before its case and after it, and every difference from what it should be counts; where a row
reads an archive back, every entry missing or unequal to its input counts as well. A row that could not
run says "not run" and fails the set, except these skips: the rows under Wine when there is no Wine,
and the cases that need root (another user, mounting a small file system) when not run as root."""
import dataclasses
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
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
NATIVE = ROOT / "build" / "native"
FUZZ = ROOT / "build" / "fuzz"
WIN = ROOT / "build" / "win64"
PAKTO_ZIP = NATIVE / "pakto-zip"
E2E = ROOT / "tests" / "e2e"
ENV = dict(os.environ, LC_ALL="C.UTF-8")
FUZZ_TARGETS = ("ini_value", "archive_path", "mail_command", "zip_round_trip", "start_request")
NOBODY = 65534
# Private memory a long run may gain after its warm-up: 2 MiB, or a tenth of what it had, if more.
SOAK_MEMORY_BOUND_MIB = 2
SOAK_MEMORY_BOUND_SHARE = 0.10


@dataclasses.dataclass
class Row:
    what: str
    tried: str
    did: str
    lost: int | None  # None: not run
    how: str
    failed: bool = False
    skipped: bool = False  # a documented skip


rows = []


def setting(name, default):
    return int(os.environ.get(name, default))


def add_row(what, tried, did, lost, how, failed=False):
    failed = failed or lost != 0
    rows.append(Row(what, str(tried), ("FAILED: " if failed else "") + did, lost, how, failed))
    print(f"  {what}: {rows[-1].did}; lost or altered: {lost}", file=sys.stderr, flush=True)


def not_run(what, why, how, skipped=False):
    rows.append(Row(what, "0", ("skipped: " if skipped else "NOT RUN: ") + why, None, how, not skipped, skipped))
    print(f"  {what}: {rows[-1].did}", file=sys.stderr, flush=True)


def run(args, **kwargs):
    return subprocess.run([str(a) for a in args], env=kwargs.pop("env", ENV), capture_output=True, text=True,
                          errors="replace", stdin=subprocess.DEVNULL, **kwargs)


def peak_run(args):
    """Runs a program and gives its exit code, its error output and its peak resident memory in MiB, as
    GNU time sees it: a child's own peak would start from this process's size, which it inherits."""
    with tempfile.NamedTemporaryFile("r") as memory:
        result = run(["/usr/bin/time", "-f", "%M", "-o", memory.name, *args])
        return result.returncode, result.stderr, int(memory.read().split()[-1]) / 1024


def gtest_counts(output):
    """Tests run, failed and skipped, from GoogleTest's own lines."""
    ran = re.search(r"^\[==========\] (\d+) tests? from .* ran", output, re.M)
    # one line per test with its time; a parameterised test names its parameter before the time
    failed = len(re.findall(r"^\[  FAILED  \] \S+\.\S+(?:, where .*)? \(\d+ ms\)$", output, re.M))
    skipped = len(re.findall(r"^\[  SKIPPED \] \S+\.\S+(?:, where .*)? \(\d+ ms\)$", output, re.M))
    return (int(ran.group(1)) if ran else 0), failed, skipped


def sha256(path):
    """The file's SHA-256, or None when there is no file. In chunks: a whole big file read at once would
    stay in this process's peak, which its children inherit."""
    sha = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            while chunk := f.read(1 << 22):
                sha.update(chunk)
    except FileNotFoundError:
        return None
    return sha.hexdigest()


def snapshot(paths):
    return {pathlib.Path(p): sha256(p) for p in paths}


def files_under(folder):
    return sorted(p for p in pathlib.Path(folder).rglob("*") if p.is_file() or p.is_symlink())


def count_changed(before, expected=None):
    """How many of the files hashed before are now not what they should be: as they were, or as
    expected names them (None: gone)."""
    should = {**before, **(expected or {})}
    return sum(sha256(path) != digest for path, digest in should.items())


def digest_of(data):
    return hashlib.sha256(data).hexdigest()


# ---------------------------------------------------------------------------------------------- fuzzing

# Every broken round-trip property means a file that did not come back whole from its archive.
ROUND_TRIP_LOSS = "property failed: "


def kept_inputs(target=None):
    targets = [target] if target else FUZZ_TARGETS
    return [p for t in targets for kind in ("corpus", "crashes") for p in sorted((ROOT / "fuzz" / kind / t).glob("*"))
            if p.is_file()]


def fuzzing():
    seconds = setting("FUZZ_SECONDS", 60)
    rerun = f"rerun: FUZZ_SECONDS={seconds} bench/reliability fuzzing"
    for target in FUZZ_TARGETS:
        program = FUZZ / f"fuzz_{target}"
        what = f"fuzz {target} ({seconds} s)"
        how = (f"build/fuzz/fuzz_{target} -max_total_time={seconds} -max_len=256 on a copy of fuzz/corpus/{target}; "
               "tried: libFuzzer's runs; lost: kept inputs (fuzz/corpus, fuzz/crashes) whose SHA-256 changed"
               + (", plus inputs whose archive did not give back every name and byte" if target == "zip_round_trip"
                  else "") + f"; {rerun}")
        if os.environ.get("PAKTO_FUZZ_BUILD") == "failed" or not program.exists():
            not_run(what, "the fuzz build failed", how)
            continue
        kept = kept_inputs(target)
        before = snapshot(kept)
        corpus = pathlib.Path(tempfile.mkdtemp(prefix="pakto-fuzz-"))
        try:
            for path in (ROOT / "fuzz" / "corpus" / target).glob("*"):
                shutil.copy(path, corpus)
            result = run([program, f"-max_total_time={seconds}", "-max_len=256", "-rss_limit_mb=4096",
                          f"-artifact_prefix={corpus}/", corpus], cwd=corpus)
            done = re.search(r"Done (\d+) runs", result.stderr)
            progress = re.findall(r"^#(\d+)", result.stderr, re.M)
            runs = int(done.group(1)) if done else int(progress[-1]) if progress else 0
            crashes = sorted(p for pattern in ("crash-*", "leak-*", "timeout-*", "oom-*") for p in corpus.glob(pattern))
            kept_dir = ROOT / "fuzz" / "crashes" / target
            losses = 0
            for crash in crashes:
                kept_dir.mkdir(parents=True, exist_ok=True)
                shutil.copy(crash, kept_dir / crash.name)
                if target == "zip_round_trip" and ROUND_TRIP_LOSS in run([program, crash]).stderr:
                    losses += 1
            lost = count_changed(before) + losses
            if crashes or (runs and result.returncode != 0):
                add_row(what, runs, f"{len(crashes)} input(s) kept in fuzz/crashes/{target}", lost, how, failed=True)
            elif runs == 0:
                not_run(what, "libFuzzer ran no input: " + result.stderr.strip()[-200:], how)
            else:
                add_row(what, runs, "no property broken, no crash", lost, how)
        finally:
            shutil.rmtree(corpus, ignore_errors=True)

    what = "kept fuzz inputs replayed"
    how = ("build/native/tests/pakto_fuzz_replay_tests; tried: kept inputs; lost: kept inputs whose SHA-256 changed, "
           "plus kept round-trip inputs that fail; a run without tests fails; rerun: bench/reliability fuzzing")
    program = NATIVE / "tests" / "pakto_fuzz_replay_tests"
    if not program.exists():
        not_run(what, f"{program.relative_to(ROOT)} is missing", how)
        return
    kept = kept_inputs()
    before = snapshot(kept)
    result = run([program])
    ran, failed, skipped = gtest_counts(result.stdout)
    # each broken check in the round trip's test is a kept file set that did not come back whole
    zip_test = re.search(r"^\[ RUN      \] \S+/zip_round_trip\n(.*?)^\[ +(?:FAILED|OK) +\]", result.stdout,
                         re.M | re.S)
    lost = count_changed(before) + (zip_test.group(1).count(": Failure") if zip_test else 0)
    if ran == 0:
        not_run(what, "no test ran", how)
    else:
        add_row(what, len(kept), f"{ran} tests, {failed} failed, {skipped} skipped: "
                + ("all properties hold" if not failed and not skipped and result.returncode == 0 else "broken"),
                lost, how, failed=bool(failed or skipped or result.returncode))


# ----------------------------------------------------------------------------------------- round trips

def random_name(rng):
    scripts = ["abcdefgh", "äöüßÄÖÜé", "абвгдеж", "αβγδεζ", "中文件名称", "日本語のファイル", "한국어파일", "עברית", "عربي", "😀🎉"]
    text = "".join(rng.choice(rng.choice(scripts)) for _ in range(rng.randint(1, 12)))
    return text + rng.choice(["", ".txt", ".png", ".ZIP", ".dat"])


def round_trips():
    count = setting("ROUND_TRIPS", 20)
    rng = random.Random(8)
    failures, checked, lost = 0, 0, 0
    for _ in range(count):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-trip-"))
        try:
            files = []
            for n in range(rng.randint(1, 8)):
                name = f"{n}-{random_name(rng)}"
                size = rng.choice([0, 1, rng.randint(2, 5000), rng.randint(5000, 300_000),
                                   rng.randint(500_000, 1_500_000)])
                data = rng.randbytes(size) if rng.random() < 0.3 else \
                    (random_name(rng) * (size // 8 + 1)).encode()[:size]
                (folder / name).write_bytes(data)
                files.append(folder / name)
            level = rng.choice([0, 1, 6, 9])
            password = rng.choice([None, "Ünïcode-Passwort", "x" * rng.randint(1, 40)])
            archive = folder / "out.zip"
            before = snapshot(files)
            packed = run([PAKTO_ZIP, "-l", level] + (["-p", password] if password else []) + [archive, *files])
            # after a reported success every file must come back whole from each reader; one that does
            # not counts once (a refusal fails the set but loses nothing)
            whole = dict.fromkeys(files, True)
            if packed.returncode == 0 and password is None:
                with zipfile.ZipFile(archive) as z:
                    names = set(z.namelist())
                    for f in files:
                        whole[f] = whole[f] and f.name in names and digest_of(z.read(f.name)) == before[f]
            if packed.returncode == 0:
                out = folder / "7z"
                run(["7z", "x", "-y", f"-p{password or ''}", f"-o{out}", archive])
                for f in files:
                    whole[f] = whole[f] and sha256(out / f.name) == before[f]
            changed = {f for f, d in snapshot(files).items() if d != before[f]}
            bad = {f for f, ok in whole.items() if not ok} | changed
            if packed.returncode != 0 or bad:
                failures += 1
                print(f"    round trip failed: level {level}, password {password!r}, {[f.name for f in files]}: "
                      f"{packed.stderr.strip()}", file=sys.stderr)
            checked += len(files)
            lost += len(bad)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    how = (f"{count} random sets (seed 8) packed by build/native/pakto-zip, read back by Python's zipfile (without "
           "password) and 7z; lost: over all sets, files changed on disk or not given back equal by a reader; "
           f"rerun: ROUND_TRIPS={count} bench/reliability round_trips")
    if count == 0:
        not_run("zip round trip, random sets, read by zipfile and 7z", "ROUND_TRIPS is 0", how)
        return
    add_row("zip round trip, random sets, read by zipfile and 7z", f"{count} sets, {checked} files",
            "all equal to their inputs" if failures == 0 else f"{failures} of {count} sets", lost, how,
            failed=failures > 0)


# ---------------------------------------------------------------------------------------------- faults

LETTERS = bytes(ord("a") + b % 7 for b in range(256))


def letters(size, seed):
    """Text of seven letters: level 9 takes its time over it, so a change lands while it is read."""
    return random.Random(seed).randbytes(size).translate(LETTERS)


@dataclasses.dataclass
class Fault:
    label: str
    victim: str  # the input named in the message, or "archive"
    cause: str  # a part of the message after the name
    prepare: object = None  # (case) -> None: before the older archive is put at the target
    seal: object = None  # (case) -> None: after it, just before pakto-zip starts
    watched: str | None = None  # input whose opening by pakto-zip sets off change
    change: object = None  # (path) -> None: what another program does to the victim
    expected: object = None  # (original bytes) -> bytes or None: the victim afterwards
    as_nobody: bool = False
    needs_mount: bool = False


@dataclasses.dataclass
class FaultCase:
    folder: pathlib.Path
    inputs: dict  # name -> path
    out: pathlib.Path
    archive: pathlib.Path


def run_changing(args, watched, change):
    """Runs pakto-zip and changes a file as soon as it has the watched one open. Returns the result and
    whether the change was made while it ran."""
    process = subprocess.Popen([str(a) for a in args], env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, errors="replace")
    changed = False
    if watched is None:
        changed = True
    fds = pathlib.Path(f"/proc/{process.pid}/fd")
    while not changed and process.poll() is None:
        try:
            if any(os.readlink(fd) == str(watched) for fd in fds.iterdir()):
                change()
                changed = True
        except OSError:
            pass  # a descriptor closed while it was looked at
        time.sleep(0.001)
    out, err = process.communicate()
    return subprocess.CompletedProcess(args, process.returncode, out, err), changed


def can_mount():
    if os.geteuid() != 0 or not shutil.which("mount"):
        return False
    with tempfile.TemporaryDirectory() as point:
        if run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point]).returncode != 0:
            return False
        run(["umount", point])
        return True


def fault_rows(what, faults, sizes, level, how):
    """Runs each fault against pakto-zip: inputs and an older archive at the target are hashed before and
    after; the run must fail naming the file and the cause and leave the target folder as it was."""
    root_ok = os.geteuid() == 0
    mountable = can_mount()
    tried, passed, lost, problems, skipped, older_kept, left_over = 0, 0, 0, [], [], 0, 0
    program_dir = pathlib.Path(tempfile.mkdtemp(prefix="pakto-faultbin-"))
    os.chmod(program_dir, 0o755)
    program = program_dir / "pakto-zip"
    shutil.copy(PAKTO_ZIP, program)  # where another user may run it
    os.chmod(program, 0o755)
    contents = {name: make(size) for name, (size, make) in sizes.items()}
    try:
        for fault in faults:
            if (fault.as_nobody and not root_ok) or (fault.needs_mount and not mountable):
                skipped.append(fault.label)
                continue
            folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-fault-"))
            os.chmod(folder, 0o755)
            case = FaultCase(folder, {}, folder / "out", folder / "out" / "x.zip")
            try:
                (folder / "in").mkdir(mode=0o755)
                case.out.mkdir()
                os.chmod(case.out, 0o777)
                for name, data in contents.items():
                    path = folder / "in" / name
                    path.write_bytes(data)
                    os.chmod(path, 0o644)
                    case.inputs[name] = path
                if fault.prepare:
                    fault.prepare(case)
                with zipfile.ZipFile(case.archive, "w") as older:
                    older.writestr("aelter.txt", "das Archiv von gestern\n")
                victim = case.archive if fault.victim == "archive" else case.inputs[fault.victim]
                before = snapshot([*case.inputs.values(), case.archive])
                if fault.seal:
                    fault.seal(case)
                prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] \
                    if fault.as_nobody else []
                watched = case.inputs[fault.watched] if fault.watched else None
                result, changed = run_changing(
                    [*prefix, program, "-l", level, "-j", "2", case.archive, *case.inputs.values()], watched,
                    lambda: fault.change(victim))
                tried += 1
                expected = {}
                if fault.expected:
                    after = fault.expected(contents[fault.victim])
                    expected[victim] = digest_of(after) if after is not None else None
                lost += count_changed(before, expected)
                kept = sha256(case.archive) == before[case.archive]
                older_kept += kept
                left = sorted(p.name for p in case.out.iterdir() if p != case.archive)
                left_over += len(left)
                kind = "Das Archiv" if fault.victim == "archive" else "Die Datei"
                verb = "geschrieben" if fault.victim == "archive" else "gelesen"
                named = f'{kind} "{victim}" konnte nicht {verb} werden: '
                message = result.stderr
                said = (changed and result.returncode == 1 and named in message
                        and fault.cause in message.split(named, 1)[-1])
                passed += said
                if not said or left or not kept:
                    problems.append(f"{fault.label}: exit {result.returncode}, "
                                    f"{'' if changed else 'fault not set in time, '}older archive "
                                    f"{'kept' if kept else 'CHANGED'}, left {left}, said {message.strip()[-160:]!r}")
            finally:
                if fault.needs_mount:
                    run(["umount", case.out])
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(program_dir, ignore_errors=True)
    for problem in problems:
        print("    " + problem, file=sys.stderr)
    skip_note = f"; skipped (needs root and mounting): {', '.join(skipped)}" if skipped else ""
    if tried == 0:
        not_run(what, "every case needs root and mounting", how, skipped=bool(skipped))
        return
    did = (f"{passed} of {tried} failed naming file and cause; older archive kept in {older_kept}; "
           f"{left_over} file(s) left beside it" + (f"; wrong: {', '.join(p.split(':')[0] for p in problems)}"
                                                    if problems else ""))
    add_row(what, tried, did + skip_note, lost, how, failed=bool(problems))


def faults():
    mib = 1024 * 1024
    truncate = lambda size: lambda path: os.truncate(path, size)  # noqa: E731

    def append(path):
        with open(path, "ab") as f:
            f.write(b"mehr")

    sizes = {"a.txt": (48 * mib, lambda n: letters(n, 1)), "b.txt": (3 * mib, lambda n: letters(n, 2)),
             "c.txt": (mib, lambda n: letters(n, 3))}
    while_read = [
        Fault("vanishes before read", "b.txt", "No such file", watched="a.txt", change=os.remove,
              expected=lambda data: None),
        Fault("shrinks while read", "a.txt", "geändert", watched="a.txt", change=truncate(mib),
              expected=lambda data: data[:mib]),
        Fault("emptied while read", "a.txt", "geändert", watched="a.txt", change=truncate(0),
              expected=lambda data: b""),
        Fault("grows while read", "a.txt", "geändert", watched="a.txt", change=append,
              expected=lambda data: data + b"mehr"),
    ]
    fault_rows("a listed file changed by another program: " + ", ".join(f.label for f in while_read), while_read,
               sizes, 9, "build/native/pakto-zip -l 9 on 3 files (52 MiB) with an older x.zip at the target; the "
               "file is changed as soon as /proc shows pakto-zip has a.txt open; lost: inputs not as the fault "
               "left them, older archive changed; rerun: bench/reliability faults")

    def mount(case):
        run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=777", "tmpfs", case.out], check=True)

    def unreadable(case):
        os.chmod(case.inputs["b.txt"], 0)

    def read_only_folder(case):
        os.chmod(case.out, 0o555)

    def read_only_mount(case):
        run(["mount", "-o", "remount,ro", case.out], check=True)

    noise = {"a.bin": (3 * mib, lambda n: random.Random(4).randbytes(n)), "b.txt": (mib, lambda n: letters(n, 5))}
    real = [
        Fault("no read permission", "b.txt", "Permission denied", seal=unreadable, as_nobody=True),
        Fault("read-only target folder", "archive", "Permission denied", seal=read_only_folder, as_nobody=True),
        Fault("disk full (tmpfs)", "archive", "No space left on device", prepare=mount, needs_mount=True),
        Fault("read-only file system", "archive", "Read-only file system", prepare=mount, seal=read_only_mount,
              needs_mount=True),
    ]
    fault_rows("real faults: " + ", ".join(f.label for f in real), real, noise, 6,
               "build/native/pakto-zip on 2 files (4 MiB) with an older x.zip at the target; permissions as user "
               "nobody, full and read-only file systems as tmpfs mounts over the target folder; lost: inputs or "
               "older archive changed; rerun: bench/reliability faults")
    wine_faults()


def wine_faults():
    what = "under Wine: a listed file held open without sharing, target on a missing drive"
    how = ("build/win64/pakto-zip.exe under Wine on 2 files, with an older x.zip at the target; pakto-driver.exe "
           "holds the file open without sharing; lost: inputs or older archive changed; "
           "rerun: bench/reliability faults")
    if not shutil.which(os.environ.get("PAKTO_WINE", "wine")):
        not_run(what, "no Wine", how, skipped=True)
        return
    sys.path.insert(0, str(E2E))
    from harness import Driver, WINE, windows_path  # noqa: E402
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-winefault-"))
    driver = Driver()
    tried, problems, lost, passed, older_kept, left_over = 0, [], 0, 0, 0, 0
    try:
        inputs = [folder / "brief.txt", folder / "gesperrt.txt"]
        inputs[0].write_bytes(letters(300_000, 6))
        inputs[1].write_bytes(letters(1000, 7))
        (folder / "out").mkdir()
        archive = folder / "out" / "x.zip"
        with zipfile.ZipFile(archive, "w") as older:
            older.writestr("aelter.txt", "das Archiv von gestern\n")
        drives = pathlib.Path(os.environ["WINEPREFIX"]) / "dosdevices"
        missing = next(f"{c}:" for c in "QRSTUVWXY" if not (drives / f"{c.lower()}:").exists())
        cases = [("held without sharing", windows_path(archive), windows_path(inputs[1]), "gelesen", True),
                 ("missing drive", missing + "\\Ablage\\x.zip", missing + "\\Ablage\\x.zip", "geschrieben", False)]
        for label, target, named, verb, hold in cases:
            before = snapshot([*inputs, archive])
            if hold and not driver.call("hold", windows_path(inputs[1]))["ok"]:
                problems.append(f"{label}: could not hold the file")
                continue
            try:
                result = run([WINE, WIN / "pakto-zip.exe", target, *[windows_path(p) for p in inputs]])
            finally:
                if hold:
                    driver.call("release", windows_path(inputs[1]))
            tried += 1
            lost += count_changed(before)
            kept = sha256(archive) == before[archive]
            older_kept += kept and hold  # only that case targets it
            left = sorted(p.name for p in (folder / "out").iterdir() if p != archive)
            left_over += len(left)
            kind = "Das Archiv" if verb == "geschrieben" else "Die Datei"
            start = f'{kind} "{named}" konnte nicht {verb} werden: '
            said = result.returncode == 1 and start in result.stderr and result.stderr.split(start, 1)[1].strip()
            passed += bool(said)
            if not said or left or not kept:
                problems.append(f"{label}: exit {result.returncode}, older archive {'kept' if kept else 'CHANGED'}, "
                                f"left {left}, said {result.stderr.strip()[-160:]!r}")
    finally:
        driver.close()
        shutil.rmtree(folder, ignore_errors=True)
    for problem in problems:
        print("    " + problem, file=sys.stderr)
    did = (f"{passed} of {tried} failed naming file and cause; older archive kept in {older_kept} of 1; "
           f"{left_over} file(s) left beside it" + (f"; wrong: {', '.join(p.split(':')[0] for p in problems)}"
                                                    if problems else ""))
    add_row(what, tried, did, lost, how, failed=bool(problems) or tried < 2)


# ----------------------------------------------------------------------------------------------- scale

def scale():
    files = setting("SCALE_FILES", 100_000)
    gib = setting("SCALE_GIB", 5)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-scale-"))
    try:
        small = folder / "klein"
        small.mkdir()
        before = {}
        for n in range(files):
            data = f"Datei {n}\n".encode() * (n % 7 + 1)
            path = small / f"d{n:06d}.txt"
            path.write_bytes(data)
            before[path] = digest_of(data)
        _, _, peak_small = peak_run([PAKTO_ZIP, folder / "klein.zip", next(iter(before))])  # a baseline for memory
        # too many files for one command line: the shell expands them within its own limits
        code, err, peak = peak_run(["sh", "-c", f'cd "{small}" && exec "{PAKTO_ZIP}" "{folder}/viele.zip" *'])
        readers, unequal = code == 0, set()
        if code == 0:
            with zipfile.ZipFile(folder / "viele.zip") as z:
                entries = set(z.namelist())
                readers = len(entries) == files
                unequal = {p for p, d in before.items() if p.name not in entries or digest_of(z.read(p.name)) != d}
            readers = readers and run(["unzip", "-tqq", folder / "viele.zip"]).returncode == 0
            readers = readers and run(["7z", "t", folder / "viele.zip"]).returncode == 0
        lost = len(unequal | {p for p, d in before.items() if sha256(p) != d})
        add_row(f"{files} small files in one archive", files,
                f"read back by zipfile, unzip, 7z: {'ok' if readers else 'not all'}; peak {peak:.0f} MiB "
                f"(one file: {peak_small:.0f} MiB)" + ("" if code == 0 else f"; pakto-zip: {err.strip()[-160:]}"),
                lost, f"build/native/pakto-zip on {files} generated files; lost: inputs changed plus entries "
                "missing or unequal (zipfile); peak: the process's maximum resident memory; "
                f"rerun: SCALE_FILES={files} bench/reliability scale", failed=not readers)
        shutil.rmtree(small)

        big = folder / "gross.img"
        with open(big, "wb") as f:
            f.write(b"Anfang")
            f.seek(gib * 1024**3 - 4)
            f.write(b"Ende")
        before = snapshot([big])
        code, err, peak = peak_run([PAKTO_ZIP, "-l", "0", folder / "gross.zip", big])
        readers = code == 0 and (folder / "gross.zip").stat().st_size > gib * 1024**3
        readers = readers and run(["unzip", "-tqq", folder / "gross.zip"]).returncode == 0
        readers = readers and run(["7z", "t", folder / "gross.zip"]).returncode == 0
        equal = False
        if code == 0:
            with zipfile.ZipFile(folder / "gross.zip") as archive, archive.open("gross.img") as entry:
                sha = hashlib.sha256()
                while chunk := entry.read(1 << 22):
                    sha.update(chunk)
                equal = sha.hexdigest() == before[big]
        lost = count_changed(before) + (code == 0 and not equal)
        size = (folder / "gross.zip").stat().st_size / 1024**3 if (folder / "gross.zip").exists() else 0
        add_row(f"one {gib} GiB file, stored: archive of {size:.2f} GiB", 1,
                f"read back by zipfile, unzip, 7z: {'ok' if readers and equal else 'not all'}; peak {peak:.0f} MiB",
                lost, f"build/native/pakto-zip -l 0 on a sparse {gib} GiB file; lost: input changed or the entry "
                "unequal (SHA-256 through zipfile); peak: maximum resident memory; "
                f"rerun: SCALE_GIB={gib} bench/reliability scale", failed=not (readers and equal))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ------------------------------------------------------------------------------------- soak and secrets

def wine_missing(what, how):
    if shutil.which(os.environ.get("PAKTO_WINE", "wine")):
        return False
    not_run(what, "no Wine", how, skipped=True)
    return True


def soak():
    jobs = setting("SOAK_JOBS", 200)
    what = f"soak: {jobs} jobs and hand-offs in one run"
    how = (f"tests/e2e/soak.py {jobs} FOLDER: Pakto.exe under Wine with the stand-in mail client, 3 files, "
           "\"Löschen\" ticked for the last hand-off; fails on a failed job, a file left in FOLDER, growth of "
           f"handles, GDI or USER objects, or private memory growth after the first 10 jobs above "
           f"{SOAK_MEMORY_BOUND_MIB} MiB or "
           f"{SOAK_MEMORY_BOUND_SHARE:.0%}; lost: listed files changed; rerun: SOAK_JOBS={jobs} bench/reliability soak")
    if wine_missing(what, how):
        return
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-soakfiles-"))
    try:
        for n in range(3):
            (folder / f"datei{n}.txt").write_text(f"Inhalt {n}\n" * 5000)
        listed = files_under(folder)
        before = snapshot(listed)
        result = run([sys.executable, "soak.py", jobs, folder], cwd=E2E)
        lost = count_changed(before)
        left = [str(p.relative_to(folder)) for p in files_under(folder) if p not in before]
        try:
            figures = json.loads(result.stdout.strip().splitlines()[-1])
        except (IndexError, ValueError):
            add_row(what, 0, "soak.py ended without figures: " + result.stderr.strip()[-300:], lost, how, failed=True)
            return
        start, end = figures.get("start", {}), figures.get("end", {})
        growth = {k: end.get(k, 0) - start.get(k, 0) for k in ("handles", "gdi", "user", "private")}
        counted = start.get("handles", 0) or start.get("gdi", 0) or start.get("user", 0)
        bound = max(SOAK_MEMORY_BOUND_MIB * 2**20, start.get("private", 0) * SOAK_MEMORY_BOUND_SHARE)
        leak = growth["handles"] > 0 or growth["gdi"] > 0 or growth["user"] > 0 or growth["private"] > bound
        incomplete = figures["jobs"] < jobs or figures["failures"] > 0 or not start
        did = (f"{figures['jobs']} done, {figures['failures']} failed, {figures.get('distinct_archives')} distinct "
               f"archive(s), {figures.get('launches', 0)} launches, {len(left)} file(s) left{': ' if left else ''}"
               f"{', '.join(left[:3])}; handles {start.get('handles')}->{end.get('handles')}, "
               f"GDI {start.get('gdi')}->{end.get('gdi')}, USER {start.get('user')}->{end.get('user')}"
               f"{'' if counted else ' (Wine reports 0)'}, private memory {start.get('private', 0) / 2**20:.1f}->"
               f"{end.get('private', 0) / 2**20:.1f} MiB (bound +{bound / 2**20:.1f}): "
               f"{'LEAK' if leak else 'no leak'}")
        slowest = figures.get("slowest", {})
        if slowest:
            did += "; slowest: " + ", ".join(f"{step} {t['seconds']:.1f} s (job {t['job']})"
                                             for step, t in slowest.items())
        steps = figures.get("failed_steps", [])
        if steps:
            did += "; " + "; ".join(steps[:3]) + (f" (and {figures['failures'] - 3} more)" if figures["failures"] > 3 else "")
        add_row(what, figures["jobs"], did, lost, how, failed=incomplete or leak or bool(left))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def secrets():
    what = ("password after an encrypted job and hand-off: controls, message, command line, clipboard, files, "
            "temp; fresh salts")
    how = ("tests/e2e/password_trail.py FILE...: the hand-off tests' password check on 2 files made here; "
           "lost: those files changed; rerun: bench/reliability secrets")
    if wine_missing(what, how):
        return
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pakto-secretfiles-"))
    try:
        (folder / "daten.txt").write_text("Inhalt")
        (folder / "bild.raw").write_bytes(random.Random(9).randbytes(200_000))
        listed = files_under(folder)
        before = snapshot(listed)
        result = run([sys.executable, "password_trail.py", *listed], cwd=E2E)
        lost = count_changed(before)
        ran = re.search(r"^Ran (\d+) tests?", result.stderr, re.M)
        if not ran or int(ran.group(1)) == 0 or "skipped=" in result.stderr:
            not_run(what, "no test ran: " + result.stderr.strip()[-300:], how)
            return
        add_row(what, ran.group(1), "found nowhere" if result.returncode == 0 else result.stderr.strip()[-300:],
                lost, how, failed=result.returncode != 0)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ------------------------------------------------------------------------------------------------ table

PARTS = ("fuzzing", "round_trips", "faults", "scale", "soak", "secrets")


def main():
    parts = sys.argv[1:] or list(PARTS)
    for part in parts:
        print(f"== {part}", file=sys.stderr, flush=True)
        if part not in PARTS:
            not_run(part, "no such part", f"parts: {', '.join(PARTS)}")
            continue
        try:
            globals()[part]()
        except Exception as error:  # a part that broke down: its rows could not run
            not_run(part, f"{type(error).__name__}: {error}", f"rerun: bench/reliability {part}")
    header = ("#", "What", "Tried", "What Pakto did", "Lost/altered")
    table = [(str(n), r.what, r.tried, r.did, "not run" if r.lost is None else str(r.lost))
             for n, r in enumerate(rows, 1)]
    widths = [max(len(r[i]) for r in table + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in table:
        print(line(r))
    print("\nHow each row was measured:")
    for n, r in enumerate(rows, 1):
        print(f"  {n}. {r.how}")
    lost = sum(r.lost for r in rows if r.lost is not None)
    failed = [r for r in rows if r.failed]
    skipped = [r for r in rows if r.skipped]
    clean = len(rows) - len(failed) - len(skipped)
    print(f"\n{clean} of {len(rows)} rows clean, {len(failed)} failed or not run, {len(skipped)} skipped as "
          f"documented; files lost or altered: {lost}")
    return 1 if failed or lost or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
