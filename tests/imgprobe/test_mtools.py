"""Cross-checks with mtools on a FAT12, a FAT16 and a FAT32 volume of the
self-check set: what the engine writes, mcopy reads back byte for byte; what
mcopy and mmd make, the engine lists and reads back, skipping deleted and
long-name entries; fsck.fat finds every volume clean afterwards."""

import json
import os
import random
import re
import struct
import subprocess

import pytest

from conftest import check_images

FATXCHECK = os.path.abspath(os.environ["FATXCHECK"])  # run in other folders
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")

# Drive letter: image, partition number (None: the whole image), FAT bits, cluster size.
VOLUMES = {
    "A": ("FDDA.IMG", None, 12, 512),
    "C": ("HDD0.IMG", 2, 16, 2048),
    "E": ("HDD0.IMG", 5, 32, 512),   # a logical volume in the extended partition
}


class Volume:
    """One volume of an image set, reachable through mtools and the engine."""

    def __init__(self, folder, letter):
        image, number, self.bits, self.cluster = VOLUMES[letter]
        self.folder, self.letter = folder, letter
        self.path = folder / image
        self.start = 0
        if number is not None:
            table = json.loads(subprocess.run(["sfdisk", "--json", str(self.path)], check=True,
                                              capture_output=True, text=True).stdout)
            self.start = next(p["start"] for p in table["partitiontable"]["partitions"]
                              if p["node"].endswith(str(number)))

    # ---- mtools

    def mtools(self, command, *args):
        target = f"{self.path}@@{self.start * 512}" if self.start else str(self.path)
        run = subprocess.run([command, "-i", target, *args], env=MTOOLS_ENV, capture_output=True)
        assert run.returncode == 0, run.stderr.decode()
        return run.stdout

    def mcopy_in(self, name, data):
        source = self.folder / "mcopy.in"
        source.write_bytes(data)
        self.mtools("mcopy", "-o", str(source), "::" + name)

    def mcopy_out(self, name):
        target = self.folder / "mcopy.out"
        self.mtools("mcopy", "-o", "-n", "::" + name, str(target))
        return target.read_bytes()

    # ---- the engine

    def engine(self, *args, data=None):
        run = subprocess.run([FATXCHECK, *args], cwd=self.folder, input=data, capture_output=True)
        assert run.returncode == 0, run.stderr.decode()
        return run.stdout

    def engine_path(self, name):
        return f"{self.letter}:\\" + name.replace("/", "\\")

    def put(self, name, data):
        self.engine("put", self.engine_path(name), data=data)

    def cat(self, name):
        return self.engine("cat", self.engine_path(name))

    def listing(self, name=""):
        """The engine's listing of a directory: {NAME: (attribute, size)}."""
        entries = {}
        for line in self.engine("ls", self.engine_path(name)).decode().splitlines():
            entry_name, attribute, size = line.rsplit(" ", 2)
            entries[entry_name] = (int(attribute, 16), int(size))
        return entries

    def free_clusters(self):
        cluster, free = map(int, self.engine("free", self.engine_path("")).split())
        assert cluster == self.cluster
        return free

    # ---- the disk itself

    def raw_root_entries(self):
        """The 32-byte entries of the root directory's first sector."""
        with open(self.path, "rb") as f:
            f.seek(self.start * 512)
            boot = f.read(512)
            reserved, fats, root_entries = struct.unpack_from("<HBH", boot, 14)
            per_fat = struct.unpack_from("<H", boot, 22)[0] or struct.unpack_from("<I", boot, 36)[0]
            root = reserved + fats * per_fat
            if root_entries == 0:  # FAT32: the root is a cluster chain
                root += (struct.unpack_from("<I", boot, 44)[0] - 2) * boot[13]
            f.seek((self.start + root) * 512)
            sector = f.read(512)
        return [sector[i:i + 32] for i in range(0, 512, 32)]


def data_of(size, seed):
    return random.Random(seed).randbytes(size)


@pytest.fixture(params=sorted(VOLUMES), ids=lambda letter: f"FAT{VOLUMES[letter][2]}")
def volume(request, image_set):
    return Volume(image_set, request.param)


def test_files_the_engine_writes_read_back_with_mcopy(volume):
    cs = volume.cluster
    sizes = [0, 1, 511, 512, 513, cs, 3 * cs + 17]
    volume.mtools("mmd", "::OUT")
    files = {f"F{i}.BIN": data_of(size, i) for i, size in enumerate(sizes)}
    files["OUT/DEEPER.BIN"] = data_of(2 * cs + 1, 99)
    for name, data in files.items():
        volume.put(name, data)
    for name, data in files.items():
        assert volume.mcopy_out(name) == data, name
    check_images(volume.folder)


def test_engine_fills_a_fragmented_free_space(volume):
    cs = volume.cluster
    pieces = {f"G{i}.BIN": data_of(3 * cs, 100 + i) for i in range(10)}
    for name, data in pieces.items():
        volume.mcopy_in(name, data)
    # Fill the rest of the volume, then free every other piece: the free
    # space is five gaps of three clusters.
    volume.engine("grow", volume.engine_path("FILLER"), str(volume.free_clusters() * cs))
    assert volume.free_clusters() == 0
    volume.mtools("mdel", *(f"::G{i}.BIN" for i in range(1, 10, 2)))
    assert volume.free_clusters() == 15

    frag = data_of(13 * cs + 100, 7)  # 14 clusters: no gap is big enough
    volume.put("FRAG.BIN", frag)
    assert volume.free_clusters() == 1
    runs = re.findall(r"<\d+(?:-\d+)?>", volume.mtools("mshowfat", "::FRAG.BIN").decode())
    assert len(runs) >= 5, runs  # spread over the gaps
    assert volume.mcopy_out("FRAG.BIN") == frag
    for i in range(0, 10, 2):
        assert volume.cat(f"G{i}.BIN") == pieces[f"G{i}.BIN"]
    check_images(volume.folder)


def test_files_mtools_makes_read_back_through_the_engine(volume):
    cs = volume.cluster
    made = {
        "GONE.TXT": data_of(10, 1),                  # deleted below, before later entries
        "A long file name.txt": data_of(700, 2),    # long-name entries and ALONGF~1.TXT
        "Mixed.Txt": data_of(3, 3),                  # a long-name entry and MIXED.TXT
        "DATA.BIN": data_of(3 * cs + 5, 4),
    }
    for name, data in made.items():
        volume.mcopy_in(name, data)
    volume.mtools("mmd", "::SUB", "::SUB/DEEP")
    sub = {"SUB/Gone with its long name.bin": data_of(5, 5), "SUB/SMALL.TXT": data_of(100, 6),
           "SUB/DEEP/EMPTY.DAT": b""}
    for name, data in sub.items():
        volume.mcopy_in(name, data)
    volume.mtools("mdel", "::GONE.TXT", "::SUB/Gone with its long name.bin")

    # The root really holds deleted and long-name entries for the engine to skip.
    raw = volume.raw_root_entries()
    assert any(entry[0] == 0xE5 for entry in raw)
    assert any(entry[0] not in (0, 0xE5) and entry[11] == 0x0F for entry in raw)

    root = volume.listing()
    assert root == {"ALONGF~1.TXT": (0x20, 700), "MIXED.TXT": (0x20, 3), "DATA.BIN": (0x20, 3 * cs + 5),
                    "SUB": (0x10, 0)}
    assert volume.listing("SUB") == {".": (0x10, 0), "..": (0x10, 0), "DEEP": (0x10, 0), "SMALL.TXT": (0x20, 100)}
    assert volume.listing("SUB/DEEP") == {".": (0x10, 0), "..": (0x10, 0), "EMPTY.DAT": (0x20, 0)}

    assert volume.cat("ALONGF~1.TXT") == made["A long file name.txt"]
    assert volume.cat("MIXED.TXT") == made["Mixed.Txt"]
    assert volume.cat("DATA.BIN") == made["DATA.BIN"]
    assert volume.cat("SUB/SMALL.TXT") == sub["SUB/SMALL.TXT"]
    assert volume.cat("SUB/DEEP/EMPTY.DAT") == b""
    check_images(volume.folder)
