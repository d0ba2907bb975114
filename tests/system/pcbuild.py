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


def elf_symbol(elf: str, symbol: str) -> int:
    """The value of a symbol of a PC program's ELF (quillon.elf, ...)."""
    listing = subprocess.run(["nm", str(pc_file(elf))], check=True, capture_output=True, text=True).stdout
    found = re.search(rf"^([0-9a-f]+) \w {re.escape(symbol)}$", listing, re.MULTILINE)
    if not found:
        pytest.fail(f"{elf} has no symbol {symbol}")
    return int(found.group(1), 16)


# Where a booted program lives: our boot sector loads it at segment 0FF0h,
# its data segment follows the code, and the start-up paints the stack below
# its first frame (STACK_TOP) with STACK_PAINT.
BOOT_LOAD_SEGMENT = 0x0FF0
STACK_TOP = 0xFFF0
STACK_PAINT = 0xA5


def stack_depth(pc, elf: str, stack_size: int) -> int:
    """How many bytes of its stack a booted program has used so far: from
    its first frame down to the lowest byte that lost the start-up's paint."""
    data_segment = BOOT_LOAD_SEGMENT + elf_symbol(elf, "__data_paragraph")
    bottom = 0x10000 - stack_size
    stack = pc.read_memory(data_segment * 16 + bottom, STACK_TOP - bottom)
    untouched = len(stack) - len(stack.lstrip(bytes([STACK_PAINT])))
    return STACK_TOP - bottom - untouched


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
