"""Fixtures of the host quillon tests: a fresh copy of the self-check image
set with a few files on A:, the shell run over it with keys from a pipe, and
the checks with fsck.fat and mtools afterwards.

Run by ctest with QUILLON naming the program, LORVEX_SELFCHECK_DIR the built
self-check set and LORVEX_IMAGES_SCRIPTS the images/ folder; run by hand,
they default to the build folder named by LORVEX_BUILD (default: build/).
"""
import datetime
import json
import os
import re
import subprocess
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("LORVEX_BUILD", ROOT / "build")).resolve()
QUILLON = Path(os.environ.get("QUILLON", BUILD / "quillon")).resolve()
SCRIPTS = Path(os.environ.get("LORVEX_IMAGES_SCRIPTS", ROOT / "images"))
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")

IMAGES = ("FDDA.IMG", "FDDB.IMG", "HDD0.IMG", "HDD1.IMG")
# The whole set attached; the engine then names the volumes A: FDDA, B: FDDB,
# C: HDD0's FAT16 primary, D: HDD1, E: HDD0's logical FAT32 volume, ...
ALL_DRIVES = ("--fd0", "FDDA.IMG", "--fd1", "FDDB.IMG", "--hd0", "HDD0.IMG", "--hd1", "HDD1.IMG")
# Image and partition number (None: the whole image) of the volumes the tests read.
VOLUMES = {"A": ("FDDA.IMG", None), "C": ("HDD0.IMG", 2), "E": ("HDD0.IMG", 5)}

BANNER = "Quillon. Type HELP or EXIT...\n"
HEADER = "Name                Size YYYY-MM-DD HH:MM:SS RWX\n"

# Write times of the files put on A: (even seconds: FAT keeps two-second steps).
FILE_TIME = datetime.datetime(2024, 3, 1, 10, 20, 30)
READ_ONLY_TIME = datetime.datetime(2023, 12, 31, 23, 59, 58)

LONG_LINES = [f"line {n:02}\n" for n in range(1, 51)]
# A:'s root, in directory order: name, bytes, write time, read-only.
A_FILES = [
    ("A.TXT", b"alpha\n", FILE_TIME, False),
    ("B.TXT", b"bravo bravo\n", FILE_TIME, False),
    ("LONG.TXT", "".join(LONG_LINES).encode(), FILE_TIME, False),
    ("RO.TXT", b"read only\n", READ_ONLY_TIME, True),
]
# ... then the folder SUB holding INNER.TXT.
INNER = ("INNER.TXT", b"inner\n", FILE_TIME, False)


def stats(files, size):
    """The statistics line of a file command."""
    return f"{files:9} file(s)        {size} bytes\n"


def listing_line(name, size, when, mode):
    """A DIR line; size None for a directory, when a datetime or a placeholder."""
    when = when if isinstance(when, str) else when.strftime("%Y-%m-%d %H:%M:%S")
    column = "<DIR>     " if size is None else f"{size:10}"
    return f"{name:<13} {column} {when} {mode}\n"


class Disks:
    """A fresh image set in `folder`, reachable through mtools and quillon."""

    def __init__(self, folder: Path):
        self.folder = folder
        subprocess.run([str(SCRIPTS / "fresh-copy"), str(folder)], check=True)
        self._starts = {}

    # ---- mtools

    def _target(self, letter):
        image, number = VOLUMES[letter]
        path = self.folder / image
        if number is None:
            return str(path)
        if letter not in self._starts:
            table = json.loads(subprocess.run(["sfdisk", "--json", str(path)], check=True,
                                              capture_output=True, text=True).stdout)
            self._starts[letter] = next(p["start"] for p in table["partitiontable"]["partitions"]
                                        if p["node"].endswith(str(number)))
        return f"{path}@@{self._starts[letter] * 512}"

    def mtools(self, command, letter, *args):
        run = subprocess.run([command, "-i", self._target(letter), *args], env=MTOOLS_ENV,
                             capture_output=True)
        assert run.returncode == 0, run.stderr.decode()
        return run.stdout.decode()

    def put(self, letter, path, data, when=FILE_TIME, read_only=False):
        """Puts a file on a volume with mcopy, with the given write time."""
        source = self.folder / "put.tmp"
        source.write_bytes(data)
        stamp = time.mktime(when.timetuple())
        os.utime(source, (stamp, stamp))
        self.mtools("mcopy", letter, "-m", "-o", str(source), "::" + path)
        if read_only:
            self.mtools("mattrib", letter, "+r", "::" + path)
        source.unlink()

    def get(self, letter, path):
        """(bytes, write time, read-only) of a file, as mtools reads them."""
        target = self.folder / "get.tmp"
        target.unlink(missing_ok=True)
        self.mtools("mcopy", letter, "-m", "-n", "::" + path, str(target))
        data = target.read_bytes()
        when = datetime.datetime.fromtimestamp(target.stat().st_mtime)
        target.chmod(0o644)
        target.unlink()
        attributes = self.mtools("mattrib", letter, "::" + path)
        return data, when, "R" in attributes.split("::")[0]

    def names(self, letter, folder=""):
        """The names mdir lists in a folder (no . and ..)."""
        text = self.mtools("mdir", letter, "-b", "::" + folder)
        return sorted(Path(line.strip()).name.upper() for line in text.splitlines()
                      if line.strip() and not line.strip().endswith(("/.", "/..")))

    def check(self):
        """fsck.fat -n finds every volume of every image clean."""
        run = subprocess.run([str(SCRIPTS / "check-image")] + [str(self.folder / i) for i in IMAGES],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr

    # ---- quillon

    def run(self, keys, args=ALL_DRIVES, **kwargs):
        """quillon with `keys` (text or bytes) as standard input, in the set's folder."""
        data = keys.encode("latin-1") if isinstance(keys, str) else keys
        return subprocess.run([str(QUILLON), *args], input=data, cwd=self.folder, capture_output=True,
                              timeout=60, **kwargs)

    def session(self, keys, args=ALL_DRIVES):
        """A whole session: the transcript (standard output) of a run that ended
        with exit code 0 and nothing on standard error, after which every
        volume checks clean. The transcript's times of day that stand for "now"
        are recorded in self.now_window."""
        start = datetime.datetime.now().replace(microsecond=0)
        run = self.run(keys, args)
        end = datetime.datetime.now()
        assert run.returncode == 0, run.stderr.decode()
        assert run.stderr == b""
        self.now_window = (start - datetime.timedelta(seconds=2), end + datetime.timedelta(seconds=2))
        self.check()
        return run.stdout.decode("latin-1")


@pytest.fixture
def disks(tmp_path):
    """The image set with A:'s files and folder on it."""
    if not QUILLON.is_file():
        pytest.fail(f"{QUILLON} is not built")
    d = Disks(tmp_path)
    for name, data, when, read_only in A_FILES:
        d.put("A", name, data, when, read_only)
    d.mtools("mmd", "A", "::SUB")
    name, data, when, _ = INNER
    d.put("A", "SUB/" + name, data, when)
    return d


NOW = "<now>"    # a time of day during the session
ANY = "<time>"   # any time (what mtools gave a ".." entry)
_TIME = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"


def assert_transcript(disks, actual, expected):
    """actual equals expected, where NOW stands for a time within the
    session and ANY for any time."""
    parts = re.split(f"({re.escape(NOW)}|{re.escape(ANY)})", expected)
    regex = "".join(f"(?P<now{i}>{_TIME})" if part == NOW else _TIME if part == ANY else re.escape(part)
                    for i, part in enumerate(parts))
    match = re.fullmatch(regex, actual)
    assert match, f"transcript differs:\n--- got\n{actual}\n--- expected\n{expected}"
    low, high = disks.now_window
    for value in match.groupdict().values():
        when = datetime.datetime.strptime(value, "%Y-%m-%d %H:%M:%S")
        assert low <= when <= high, f"{value} is not during the session ({low} to {high})"
