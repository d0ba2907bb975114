"""FAT volumes of disk images as mtools and fsck.fat see them, for checking
what the PC programs wrote."""
import os
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK_IMAGE = ROOT / "images" / "check-image"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")
# First sector of each volume of the demo hard disk (images/demo-hdd.sh).
DEMO_C_START = 63
DEMO_D_START = 64323


def mtools(command, image, start, *args):
    target = f"{image}@@{start * 512}" if start else str(image)
    run = subprocess.run([command, "-i", target, *args], env=MTOOLS_ENV, capture_output=True)
    assert run.returncode == 0, run.stderr.decode()
    return run.stdout.decode()


def mdir_entries(image, start=0, folder=""):
    """(name, size or None for a directory, "YYYY-MM-DD HH:MM") of a folder, as mdir lists them."""
    entries = []
    for line in mtools("mdir", image, start, "::" + folder).splitlines():
        fields = line[12:].split()
        if len(line) < 13 or line[8] != " " or len(fields) != 3 or line.startswith(" "):
            continue
        name = line[:8].strip() + ("." + line[9:12].strip() if line[9:12].strip() else "")
        if name in (".", ".."):
            continue
        hour, minute = fields[2].split(":")  # mdir pads the hour with a blank, the shell with a zero
        entries.append((name, None if fields[0] == "<DIR>" else int(fields[0]), f"{fields[1]} {int(hour):02}:{minute}"))
    return entries


def read_back(image, start, path):
    """(bytes, write time, read-only) of a file, as mtools reads it."""
    target = Path(str(image) + ".out")
    target.unlink(missing_ok=True)
    mtools("mcopy", image, start, "-m", "-n", "::" + path, str(target))
    data, mtime = target.read_bytes(), target.stat().st_mtime
    target.chmod(0o644)
    target.unlink()
    return data, mtime, "R" in mtools("mattrib", image, start, "::" + path).split("::")[0]


def check_clean(*images):
    run = subprocess.run([str(CHECK_IMAGE), *map(str, images)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
