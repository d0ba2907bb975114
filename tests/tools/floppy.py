"""Floppy images and boot sector files for the tests of bootable.

Floppies are made by mkfs.fat; a boot sector file is a 512-byte sector laid
out like a FAT12/FAT16 boot sector whose every part differs from what
mkfs.fat writes, so that the tests can tell which bytes came from where.
"""
import os
import subprocess
from pathlib import Path

SECTOR = 512
FILE_TIME = 1262304000  # 2010-01-01 00:00:00 UTC, the write time of every file put on a floppy
KEPT = [range(11, 43), range(54, 62)]             # parameter block, FAT type text
TAKEN = [range(0, 3), range(3, 11), range(43, 54), range(62, 512)]


def make_floppy(path: Path, kib: int = 1440, fat: int = 12, files: dict = None) -> Path:
    """Formats a floppy image of `kib` KiB as FAT12 or FAT16 and copies
    `files` (name -> bytes) into its root with mtools."""
    options = ["-F", "16", "-s", "1"] if fat == 16 else ["-F", "12"]
    subprocess.run(["mkfs.fat", *options, "-i", "1234ABCD", "-C", str(path), str(kib)],
                   check=True, capture_output=True)
    for name, data in (files or {}).items():
        source = path.parent / (name + ".src")
        source.write_bytes(data)
        # A fixed time, so that floppies made a second apart are byte for byte alike.
        os.utime(source, (FILE_TIME, FILE_TIME))
        subprocess.run(["mcopy", "-m", "-i", str(path), str(source), "::" + name],
                       check=True, capture_output=True)
        source.unlink()
    return path


def boot_sector(fat_type: bytes = b"FAT12   ", label: bytes = b"NO NAME    ") -> bytes:
    """A 512-byte boot sector file: jump, OEM name, a parameter block unlike any
    real disk's, `label`, `fat_type`, boot code and the 55h AAh signature."""
    assert len(fat_type) == 8 and len(label) == 11
    sector = bytearray((i * 7 + 1) & 0xFF for i in range(SECTOR))   # the "code"
    sector[0:3] = b"\xEB\x3C\x90"
    sector[3:11] = b"LORVEXBT"
    sector[11:43] = bytes([0xEE]) * 32
    sector[43:54] = label
    sector[54:62] = fat_type
    sector[510:512] = b"\x55\xAA"
    return bytes(sector)


def pick(sector: bytes, ranges) -> bytes:
    """The bytes of `sector` in `ranges`, joined."""
    return b"".join(sector[r.start:r.stop] for r in ranges)


def fsck_clean(path: Path) -> bool:
    return subprocess.run(["fsck.fat", "-n", str(path)], capture_output=True).returncode == 0


def mtype(path: Path, name: str) -> bytes:
    """A file's contents read back through mtools."""
    return subprocess.run(["mtype", "-i", str(path), "::" + name],
                          check=True, capture_output=True).stdout
