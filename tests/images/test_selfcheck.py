"""The self-check image set, checked on a fresh copy the way the engine will see it.

Run by ctest (label images) with LORVEX_SELFCHECK_DIR naming the built set and
LORVEX_IMAGES_SCRIPTS the images/ folder of the sources.
"""

import json
import os
import struct
import subprocess

import pytest

SCRIPTS = os.environ.get("LORVEX_IMAGES_SCRIPTS",
                         os.path.join(os.path.dirname(__file__), "..", "..", "images"))
IMAGES = ("FDDA.IMG", "FDDB.IMG", "HDD0.IMG", "HDD1.IMG")
HARD_DISKS = ("HDD0.IMG", "HDD1.IMG")  # BIOS drives 0x80 and 0x81, in scan order
PRIMARY_TYPES = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E}
EXTENDED_TYPES = {0x05, 0x0F}

# The volumes in drive-letter order: image, partition number (None for a
# floppy), FAT bits, bytes per cluster, root directory entries (0: FAT32).
VOLUMES = {
    "A": ("FDDA.IMG", None, 12, 512, 224),
    "B": ("FDDB.IMG", None, 12, 1024, 112),
    "C": ("HDD0.IMG", 2, 16, 2048, 512),
    "D": ("HDD1.IMG", 1, 16, 1024, 512),
    "E": ("HDD0.IMG", 5, 32, 512, 0),
    "F": ("HDD0.IMG", 6, 16, 2048, 512),
    "G": ("HDD0.IMG", 1, 12, 4096, 512),
}


@pytest.fixture(scope="module")
def copy(tmp_path_factory):
    """A fresh copy of the built set; returns its folder."""
    dest = tmp_path_factory.mktemp("selfcheck")
    subprocess.run([os.path.join(SCRIPTS, "fresh-copy"), str(dest)], check=True)
    return dest


def partitions(image):
    """sfdisk's view of an image: list of dicts in table then chain order."""
    out = subprocess.run(["sfdisk", "--json", str(image)], check=True, capture_output=True, text=True)
    parts = json.loads(out.stdout)["partitiontable"]["partitions"]
    for part in parts:
        part["number"] = int(part["node"][len(str(image)):])
        part["type"] = int(part["type"], 16)
    return parts


def letter_order(folder):
    """Hard-disk volumes (image, partition number) in the order the engine takes them:
    each disk's boot partition (first active FAT primary, else first FAT primary),
    then every disk's logical volumes in chain order, then the remaining primaries."""
    disks = {name: partitions(folder / name) for name in HARD_DISKS}
    order = []
    for name, parts in disks.items():
        primaries = [p for p in parts if p["number"] <= 4 and p["type"] in PRIMARY_TYPES]
        active = [p for p in primaries if p.get("bootable")]
        boot = (active or primaries)[:1]
        order += [(name, p["number"]) for p in boot]
    for name, parts in disks.items():
        order += [(name, p["number"]) for p in parts if p["number"] > 4 and p["type"] in PRIMARY_TYPES]
    for name, parts in disks.items():
        order += [(name, p["number"]) for p in parts
                  if p["number"] <= 4 and p["type"] in PRIMARY_TYPES and (name, p["number"]) not in order]
    return order


def volume_start(folder, image, number):
    if number is None:
        return 0
    return next(p["start"] for p in partitions(folder / image) if p["number"] == number)


def read_sectors(path, lba, count=1):
    with open(path, "rb") as f:
        f.seek(lba * 512)
        return f.read(count * 512)


def parse_boot_sector(sector):
    """The BPB fields the engine reads, by name."""
    names = ("BytesPerSector", "SectorsPerCluster", "ReservedSectorsCount", "NumberOfFATs",
             "RootEntriesCount", "TotalSectorsCount16", "MediaType", "SectorsPerFAT1x",
             "SectorsPerTrack", "HeadsPerCylinder", "HiddenSectorsCount", "TotalSectorsCount32")
    bpb = dict(zip(names, struct.unpack_from("<HBHBHHBHHHII", sector, 11)))
    fat32 = ("SectorsPerFAT32", "ExtendedFlags", "FSVersion", "RootDirectoryClusterNo",
             "FSInfoSectorNo", "BackupBootSectorNo")
    bpb.update(zip(fat32, struct.unpack_from("<IHHIHH", sector, 36)))
    bpb["ExtendedBootSignature1x"] = sector[38]
    bpb["ExtendedBootSignature32"] = sector[66]
    bpb["Signature"] = struct.unpack_from("<H", sector, 510)[0]
    return bpb


def geometry(bpb):
    """Sectors per FAT, total, root directory sectors, data sectors, clusters, FAT bits by count."""
    per_fat = bpb["SectorsPerFAT1x"] or bpb["SectorsPerFAT32"]
    total = bpb["TotalSectorsCount16"] or bpb["TotalSectorsCount32"]
    root = bpb["RootEntriesCount"] * 32 // 512
    data = total - (bpb["ReservedSectorsCount"] + bpb["NumberOfFATs"] * per_fat + root)
    clusters = data // bpb["SectorsPerCluster"]
    bits = 12 if clusters < 4085 else 16 if clusters < 65525 else 32
    return per_fat, total, root, data, clusters, bits


def engine_refusals(bpb):
    """The mount-time validation rules a volume breaks (empty when the engine takes it)."""
    per_fat, total, root, data, _, bits = geometry(bpb)
    spc = bpb["SectorsPerCluster"]
    fat32_layout = bpb["RootEntriesCount"] == 0
    rules = {
        "boot sector signature": bpb["Signature"] == 0xAA55,
        "512 bytes per sector": bpb["BytesPerSector"] == 512,
        "sectors per cluster a power of two up to 64": spc in (1, 2, 4, 8, 16, 32, 64),
        "reserved sectors": bpb["ReservedSectorsCount"] != 0,
        "1 or 2 FATs": bpb["NumberOfFATs"] in (1, 2),
        "root entries fill whole sectors": bpb["RootEntriesCount"] * 32 % 512 == 0,
        "one total sector field": (bpb["TotalSectorsCount16"] != 0) != (bpb["TotalSectorsCount32"] != 0),
        "media type": bpb["MediaType"] == 0xF0 or bpb["MediaType"] >= 0xF8,
        "FAT12/16 or FAT32 layout": (bpb["RootEntriesCount"] != 0 and bpb["SectorsPerFAT1x"] != 0) or (
            bpb["RootEntriesCount"] == 0 and bpb["SectorsPerFAT1x"] == 0 and bpb["SectorsPerFAT32"] != 0),
        "non-empty data area": data > 0,
        "at least 512 clusters": data >= 512 * spc,
        "FAT type by cluster count matches the layout": (bits == 32) == fat32_layout,
    }
    if fat32_layout:
        rules.update({
            "FAT32 sectors per FAT": per_fat <= 0x200000,
            "FAT32 extended boot signature": bpb["ExtendedBootSignature32"] == 0x29,
            "FAT32 version 0": bpb["FSVersion"] == 0,
            "FAT32 FAT mirroring on": bpb["ExtendedFlags"] & 0x80 == 0,
            "FAT32 root cluster": 2 <= bpb["RootDirectoryClusterNo"] <= 0x0FFFFFF6 and
                                  bpb["RootDirectoryClusterNo"] - 2 < data // spc,
            "FAT32 FSInfo sector": 0 < bpb["FSInfoSectorNo"] < bpb["ReservedSectorsCount"],
            "FAT32 backup boot sector": bpb["BackupBootSectorNo"] == 0 or (
                bpb["FSInfoSectorNo"] < bpb["BackupBootSectorNo"] and
                bpb["BackupBootSectorNo"] + bpb["FSInfoSectorNo"] < bpb["ReservedSectorsCount"]),
        })
    else:
        rules.update({
            "FAT12/16 sectors per FAT": per_fat <= 256,
            "FAT12/16 extended boot signature": bpb["ExtendedBootSignature1x"] == 0x29,
        })
    return [rule for rule, holds in rules.items() if not holds]


def test_checker_finds_every_volume_clean(copy):
    run = subprocess.run([os.path.join(SCRIPTS, "check-image")] + [str(copy / i) for i in IMAGES],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == len(VOLUMES) and all(line.endswith(": clean") for line in lines), run.stdout


def test_partition_tables_give_the_drive_letters(copy):
    for image in HARD_DISKS:
        for part in partitions(copy / image):
            assert part["type"] in PRIMARY_TYPES | EXTENDED_TYPES, (image, part)
    hard_disk_letters = [(image, number) for image, number, *_ in VOLUMES.values() if number is not None]
    assert letter_order(copy) == hard_disk_letters
    # The boot partition of HDD0 is not its first table entry, so that the
    # order of taking really differs from table order.
    assert [p["number"] for p in partitions(copy / "HDD0.IMG") if p.get("bootable")] == [2]


@pytest.mark.parametrize("letter", sorted(VOLUMES))
def test_volume_is_what_the_engine_expects(copy, letter):
    image, number, bits, cluster_bytes, root_entries = VOLUMES[letter]
    path = copy / image
    start = volume_start(copy, image, number)
    bpb = parse_boot_sector(read_sectors(path, start))
    assert engine_refusals(bpb) == []
    per_fat, total, root, data, clusters, count_bits = geometry(bpb)
    assert count_bits == bits
    assert bpb["SectorsPerCluster"] * 512 == cluster_bytes
    assert bpb["RootEntriesCount"] == root_entries
    assert bpb["HiddenSectorsCount"] == start
    assert struct.unpack_from("<I", read_sectors(path, start), 67 if bits == 32 else 39)[0] == \
        0x4C560000 + ord(letter)
    if number is not None:
        assert total <= next(p["size"] for p in partitions(path) if p["number"] == number)
    else:
        # The floppy emulation takes a standard-sized image's geometry from its size.
        standard = {2880: (2, 18), 1440: (2, 9)}
        assert (bpb["HeadsPerCylinder"], bpb["SectorsPerTrack"]) == standard[total]
        assert total * 512 == os.path.getsize(path)

    # Empty root directory: its first entry is the end marker.
    first_data = bpb["ReservedSectorsCount"] + bpb["NumberOfFATs"] * per_fat + root
    if bits == 32:
        root_lba = first_data + (bpb["RootDirectoryClusterNo"] - 2) * bpb["SectorsPerCluster"]
        fsinfo = read_sectors(path, start + bpb["FSInfoSectorNo"])
        assert struct.unpack_from("<I", fsinfo, 0)[0] == 0x41615252
        assert struct.unpack_from("<I", fsinfo, 484)[0] == 0x61417272
        assert struct.unpack_from("<I", fsinfo, 508)[0] == 0xAA550000
    else:
        root_lba = bpb["ReservedSectorsCount"] + bpb["NumberOfFATs"] * per_fat
    assert read_sectors(path, start + root_lba)[0] == 0

    # mtools finds the volume at the same place and agrees on its size.
    target = f"{path}@@{start * 512}" if start else str(path)
    listing = subprocess.run(["mdir", "-i", target, "::"], capture_output=True, text=True,
                             env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    assert listing.returncode == 0, listing.stderr
    assert "No files" in listing.stdout
    free = int(listing.stdout.split("bytes free")[0].split("\n")[-1].replace(" ", ""))
    assert free == (clusters - (1 if bits == 32 else 0)) * cluster_bytes


def test_fdda_is_the_standard_144_floppy(copy):
    bpb = parse_boot_sector(read_sectors(copy / "FDDA.IMG", 0))
    per_fat, total, root, data, clusters, _ = geometry(bpb)
    assert (total, per_fat, root, bpb["ReservedSectorsCount"], bpb["MediaType"]) == (2880, 9, 14, 1, 0xF0)
    assert (data, clusters) == (2847, 2847)


def test_images_are_small_and_sparse(copy):
    for image in IMAGES:
        info = os.stat(copy / image)
        assert info.st_size < 2**31, image  # imgprobe addresses images with 32-bit offsets
        assert info.st_blocks * 512 < 4 * 2**20, image


# Damage in one volume: (image, partition or None, volume-relative byte, value).
DAMAGE = [
    ("FDDA.IMG", None, 512 + 4, 0x12),              # FAT12 entry of cluster 2: a lost chain
    ("HDD0.IMG", 5, 6 * 512 + 3, ord("X")),         # FAT32 backup boot sector differs
    ("HDD1.IMG", 1, 2 * 512 + 8, 0x07),             # FAT16 entry of cluster 4, first copy only
]


@pytest.mark.parametrize("image,number,offset,value", DAMAGE)
def test_checker_reports_damage(tmp_path, image, number, offset, value):
    subprocess.run([os.path.join(SCRIPTS, "fresh-copy"), str(tmp_path)], check=True)
    path = tmp_path / image
    start = volume_start(tmp_path, image, number)
    with open(path, "r+b") as f:
        f.seek(start * 512 + offset)
        f.write(bytes([value]))
    run = subprocess.run([os.path.join(SCRIPTS, "check-image"), str(path)], capture_output=True, text=True)
    assert run.returncode == 1
    bad = [line for line in run.stdout.splitlines() if line.endswith(": ERRORS")]
    assert len(bad) == 1 and (number is None or f"partition {number} " in bad[0]), run.stdout
