"""The engine core on fresh copies of the self-check image set.

Mounting must find every volume in drive-letter order with the geometry that
fsck.fat reports for it; chain and directory work done through the core must
leave volumes that fsck.fat finds clean and whose files mtools lists and reads
back byte for byte.

Run by ctest with ENGINE_IMGDRIVER (the driver program), LORVEX_SELFCHECK_DIR
(the built image set) and LORVEX_IMAGES_SCRIPTS (the images/ folder).
"""

import json
import os
import re
import subprocess

import pytest

DRIVER = os.environ["ENGINE_IMGDRIVER"]
SCRIPTS = os.environ["LORVEX_IMAGES_SCRIPTS"]
DRIVES = {"FDDA.IMG": 0x00, "FDDB.IMG": 0x01, "HDD0.IMG": 0x80, "HDD1.IMG": 0x81}

# Drive-letter order of the set: floppies A: and B:; then each hard disk's
# boot partition (HDD0's active primary, HDD1's only one); then HDD0's logical
# volumes in chain order; then HDD0's remaining primary.
LETTERS = {
    "A": ("FDDA.IMG", None),
    "B": ("FDDB.IMG", None),
    "C": ("HDD0.IMG", 2),
    "D": ("HDD1.IMG", 1),
    "E": ("HDD0.IMG", 5),
    "F": ("HDD0.IMG", 6),
    "G": ("HDD0.IMG", 1),
}


@pytest.fixture
def images(tmp_path):
    subprocess.run([os.path.join(SCRIPTS, "fresh-copy"), str(tmp_path)], check=True)
    return tmp_path


def partition_start(image, number):
    if number is None:
        return 0
    table = json.loads(subprocess.run(["sfdisk", "--json", str(image)], check=True, capture_output=True,
                                      text=True).stdout)
    return next(p["start"] for p in table["partitiontable"]["partitions"]
                if p["node"].endswith(f"IMG{number}"))


def volume_sectors(image, start):
    """Total sectors of the volume at start, from its boot sector."""
    with open(image, "rb") as f:
        f.seek(start * 512)
        boot = f.read(512)
    return int.from_bytes(boot[19:21], "little") or int.from_bytes(boot[32:36], "little")


def fsck_geometry(image, start, tmp_path):
    """What `fsck.fat -n -v` reports for the volume at start of image."""
    copy = tmp_path / "volume.img"
    subprocess.run(["dd", f"if={image}", f"of={copy}", "bs=512", f"skip={start}",
                    f"count={volume_sectors(image, start)}", "conv=sparse", "status=none"], check=True)
    out = subprocess.run(["fsck.fat", "-n", "-v", str(copy)], capture_output=True, text=True).stdout
    copy.unlink()

    def number(pattern):
        found = re.search(pattern, out)
        return int(found.group(1)) if found else None

    return {
        "bits": number(r"(\d+) bit entries"),
        "clusters": number(r"(\d+) data clusters"),
        "cluster_bytes": number(r"(\d+) bytes per cluster"),
        "reserved": number(r"(\d+) reserved sectors?"),
        "fats": number(r"(\d+) FATs,"),
        "fat_sectors": number(r"bytes per FAT \(= (\d+) sectors\)"),
        "root_entries": number(r"(\d+) root directory entries") or 0,
        "data_sector": number(r"Data area starts at byte \d+ \(sector (\d+)\)"),
        "total": number(r"(\d+) sectors total"),
        **({"root_sector": number(r"Root directory starts at byte \d+ \(sector (\d+)\)")}
           if "Root directory starts at byte" in out else {}),
    }


def engine_disks(folder):
    out = subprocess.run([DRIVER, "mount", str(folder)], check=True, capture_output=True, text=True).stdout
    disks = {}
    for line in out.splitlines():
        letter, fields = line.split(": ", 1)
        disks[letter] = {k: int(v, 0) if k not in ("serial",) else int(v, 16)
                         for k, v in (f.split("=") for f in fields.split())}
    return disks


def test_every_volume_mounts_as_fsck_sees_it(images, tmp_path):
    disks = engine_disks(images)
    assert list(disks) == list(LETTERS)
    for letter, (name, number) in LETTERS.items():
        disk = disks[letter]
        image = images / name
        start = partition_start(image, number)
        assert disk["valid"] == 1, letter
        assert (disk["drive"], disk["start"]) == (DRIVES[name], start), letter
        assert disk["serial"] == 0x4C560000 + ord(letter), letter
        expected = fsck_geometry(image, start, tmp_path)
        got = {key: disk[key] for key in expected}
        assert got == expected, letter


def mtools_target(images, disks, letter):
    name, _ = LETTERS[letter]
    return f"{images / name}@@{disks[letter]['start'] * 512}"


def data(seed, size):
    return bytes((offset * 31 + seed * 7 + (offset >> 9)) & 0xFF for offset in range(size))


def test_chain_and_directory_work_leaves_clean_volumes(images, tmp_path):
    disks = engine_disks(images)
    run = subprocess.run([DRIVER, "exercise", str(images), *LETTERS], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    files = {letter: {} for letter in LETTERS}
    for line in run.stdout.splitlines():
        kind, letter, path, *rest = line.split()
        if kind == "file":
            files[letter][path] = (int(rest[0]), int(rest[1]))

    check = subprocess.run([os.path.join(SCRIPTS, "check-image"), *(str(images / n) for n in DRIVES)],
                           capture_output=True, text=True)
    assert check.returncode == 0, check.stdout

    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    for letter in LETTERS:
        target = mtools_target(images, disks, letter)
        listed = set()
        for directory in ("::/", "::/SUBDIR"):
            out = subprocess.run(["mdir", "-b", "-i", target, directory], check=True, capture_output=True,
                                 text=True, env=env).stdout
            listed |= {line.strip()[len("::/"):].rstrip("/") for line in out.splitlines() if line.strip()}
        assert listed == set(files[letter]) | {"SUBDIR"}, letter

        copy = tmp_path / letter
        copy.mkdir()
        subprocess.run(["mcopy", "-s", "-n", "-i", target, "::/", str(copy)], check=True, env=env,
                       capture_output=True)
        for path, (size, seed) in files[letter].items():
            assert (copy / path).read_bytes() == data(seed, size), f"{letter}: {path}"
