"""Where the system tests find what the builds made: the PC build's program
files and boot sector (build/pc), and the demo disks; and fresh floppies
made with our image script."""
import os
import re
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("LORVEX_BUILD", ROOT / "build")).resolve()
PC = BUILD / "pc"
DEMO = BUILD / "images" / "demo"
DEMO_FLOPPY = DEMO / "floppy.img"          # boots QUILLON.COM
RTDEMO_FLOPPY = DEMO / "rtdemo.img"        # the same files, boots RTDEMO.COM
DEMO_HARD_DISK = DEMO / "hdd.img"
FLOPPY_SCRIPT = ROOT / "images" / "demo-floppy.sh"

# Per-block overhead of the heap in the PC build: a header of two 32-bit
# fields and a 32-bit trailer.
HEAP_BLOCK_OVERHEAD = 12
DATA_SEGMENT = 65536
DEFAULT_STACK = 4096


def pc_file(name: str) -> Path:
    """A file the PC build made (program file, boot sector), by name."""
    found = sorted(PC.rglob(name))
    if not found:
        pytest.fail(f"{name} is not built under {PC}")
    return found[0]


def static_data_size(program: str) -> int:
    """Bytes of static data of a program file, from the size line the build writes."""
    line = pc_file(program + ".size").read_text()
    return int(re.search(r"static data (\d+) bytes", line).group(1))


def _fresh_copy(image: Path, copy: Path) -> Path:
    if not image.is_file():
        pytest.fail(f"{image} is not built")
    subprocess.run(["cp", "--sparse=always", str(image), str(copy)], check=True)
    return copy


def fresh_demo_floppy(folder: Path) -> Path:
    """A copy of the demo floppy (booting quillon) that a test may change."""
    return _fresh_copy(DEMO_FLOPPY, folder / "floppy.img")


def fresh_rtdemo_floppy(folder: Path) -> Path:
    """A copy of the demo floppy booting rtdemo."""
    return _fresh_copy(RTDEMO_FLOPPY, folder / "rtdemo.img")


def fresh_demo_hard_disk(folder: Path) -> Path:
    """A copy of the demo hard disk (C: FAT16, D: FAT32 in a logical partition)."""
    return _fresh_copy(DEMO_HARD_DISK, folder / "hdd.img")


def make_floppy(image: Path, program: str, files, size_kb: int = 1440) -> Path:
    """A bootable floppy with our boot sector starting `program`, one of `files`."""
    subprocess.run([str(FLOPPY_SCRIPT), "-s", str(size_kb), "-b", str(BUILD / "bootable" / "bootable"),
                    str(image), str(pc_file("BOOT.BIN")), program, *map(str, files)],
                   check=True, capture_output=True)
    return image
