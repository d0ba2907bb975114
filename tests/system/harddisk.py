"""A partitioned hard disk for the PC tests, made from nothing with sfdisk,
mkfs.fat --offset and mtools, on the classic small-disk geometry of 16 heads
and 63 sectors per track (95 cylinders, about 47 MB, sparse):

    C:  active FAT16 primary, cylinders 0-19 (from the second track)
    D:  FAT32 logical volume of an extended partition, cylinders 20-94
        (from the second track), 512-byte clusters: more than 65525 of them

The letters are the engine's (and DOS's) for a PC with this as its first hard
disk. The parameter blocks carry the same geometry the emulators are told,
so CHS and LBA addresses of a sector agree.
"""
import re
import subprocess
from dataclasses import dataclass
from pathlib import Path

HEADS = 16
SECTORS = 63
CYLINDERS = 95
CYLINDER = HEADS * SECTORS
SECTOR = 512


@dataclass
class Volume:
    image: Path
    start: int    # first sector, drive-absolute
    sectors: int

    def _target(self):
        return f"{self.image}@@{self.start * SECTOR}"

    def put(self, source: Path, dos_path: str):
        """Copies a host file onto the volume."""
        subprocess.run(["mcopy", "-i", self._target(), str(source), "::" + dos_path], check=True)

    def mkdir(self, dos_path: str):
        subprocess.run(["mmd", "-i", self._target(), "::" + dos_path], check=True)

    def stamp(self, dos_path: str) -> str:
        """A file's date and time as mdir shows them ("2001-02-03   4:05")."""
        return entry_stamp(self._target(), dos_path)

    def attributes(self, dos_path: str) -> str:
        """A file's attribute letters as mattrib shows them ("A R")."""
        return entry_attributes(self._target(), dos_path)

    def read(self, dos_path: str) -> bytes:
        """A file's bytes as mtools reads them."""
        return subprocess.run(["mcopy", "-n", "-i", self._target(), "::" + dos_path, "-"],
                              check=True, capture_output=True).stdout


def entry_stamp(target, dos_path):
    """The date and time of a file on the volume mtools finds at target."""
    out = subprocess.run(["mdir", "-i", str(target), "::" + dos_path], check=True, capture_output=True,
                         text=True).stdout
    match = re.search(r"\d{4}-\d\d-\d\d +\d+:\d\d", out)
    assert match, out
    return match.group(0)


def entry_attributes(target, dos_path):
    out = subprocess.run(["mattrib", "-i", str(target), "::" + dos_path], check=True, capture_output=True,
                         text=True).stdout
    return " ".join(out.split("::")[0].split())


@dataclass
class Disk:
    image: Path
    volumes: dict  # drive letter -> Volume

    def qemu_args(self, index=0):
        """qemu arguments that attach the disk as IDE disk `index` with its geometry."""
        return ["-drive", f"file={self.image},if=none,id=hd{index},format=raw",
                "-device", f"ide-hd,drive=hd{index},cyls={CYLINDERS},heads={HEADS},secs={SECTORS}"]

    def dosbox_size(self):
        """The -size argument of DOSBox's imgmount for this disk."""
        return f"{SECTOR},{SECTORS},{HEADS},{CYLINDERS}"


def _mkfs(image, start, sectors, bits, serial, *options):
    # mkfs.fat counts in 1 KiB blocks; an odd last sector stays unused.
    subprocess.run(["mkfs.fat", "--invariant", "-i", serial, "-F", str(bits), "-S", str(SECTOR),
                    "-h", str(start), f"--offset={start}", "-g", f"{HEADS}/{SECTORS}", "-M", "0xF8",
                    "-D", "0x80", *options, str(image), str(sectors // 2)],
                   check=True, capture_output=True)


def make(image: Path) -> Disk:
    """Makes the disk at `image` (replacing any file there)."""
    image = Path(image)
    with open(image, "wb") as f:
        f.truncate(CYLINDERS * CYLINDER * SECTOR)
    primary = Volume(image, SECTORS, 20 * CYLINDER - SECTORS)
    extended_start = 20 * CYLINDER
    logical = Volume(image, extended_start + SECTORS, (CYLINDERS - 20) * CYLINDER - SECTORS)
    layout = ("label: dos\nlabel-id: 0x4c564657\nunit: sectors\n\n"
              f"start={primary.start}, size={primary.sectors}, type=6, bootable\n"
              f"start={extended_start}, size={(CYLINDERS - 20) * CYLINDER}, type=5\n"
              f"start={logical.start}, size={logical.sectors}, type=b\n")
    subprocess.run(["sfdisk", "-q", str(image)], input=layout.encode(), check=True, capture_output=True)
    _mkfs(image, primary.start, primary.sectors, 16, "4c564643", "-s", "2", "-r", "512")
    _mkfs(image, logical.start, logical.sectors, 32, "4c564644", "-s", "1")
    return Disk(image, {"C": primary, "D": logical})
