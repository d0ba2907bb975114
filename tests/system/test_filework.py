"""FILEWORK.COM (tests/system/pc/filework.cpp) does real file work through
the library's streams on a PC: booted by our boot sector from a floppy in
qemu with a partitioned hard disk attached, and started from DOS out of a
directory of a hard-disk image in DOSBox. It prints one line per result;
afterwards the host finds the images fsck.fat-clean and reads the bytes
back with mtools. Booted, it also shows the BIOS disk rules against the
real BIOS, with its own interrupt 13h hook counting calls and failing them."""
import os
import random
import re
import time
import subprocess
from types import SimpleNamespace

import pytest

import dosbox
import harddisk
import pcbuild
from qemu import Qemu

CHECK_IMAGE = pcbuild.ROOT / "images" / "check-image"
PROGRAM = "FILEWORK.COM"
NOTE = b"written on the PC\r\n"
# 2001-02-03 04:05:06 local time, as mtools and the PC's clock count it.
BIG_TIME = time.mktime((2001, 2, 3, 4, 5, 6, 0, 0, -1))


def pattern(size):
    """What the program writes as its pattern file: byte i is 7 i + i / 256."""
    return bytes((7 * i + i // 256) & 0xFF for i in range(size))


def file_hash(data):
    """The program's hash of a file's bytes: h = 31 h + byte, 32 bits."""
    h = 0
    for b in data:
        h = (31 * h + b) & 0xFFFFFFFF
    return f"{h:08X}"


def results(text):
    """The program's lines by their key, the text before the first ': '."""
    lines = {}
    for line in text.splitlines():
        key, sep, rest = line.partition(": ")
        if sep:
            lines[key.strip()] = rest.strip()
    return lines


def counts(text):
    """The name=number fields of a line, as numbers."""
    return {name: int(value) for name, value in re.findall(r"(\w+)=(\d+)\b", text)}


def names(listing):
    """The entry names of a "list" line (before its counters)."""
    return listing.split(" close=")[0].split()


def check_images(*images):
    run = subprocess.run([str(CHECK_IMAGE), *map(str, images)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr


# ---------------------------------------------------------------- booted (qemu)

@pytest.fixture(scope="module")
def booted(tmp_path_factory):
    """One boot of FILEWORK.COM from A: with the hard disk attached: its
    lines, the images it worked on and the data it was given."""
    folder = tmp_path_factory.mktemp("filework")
    disk = harddisk.make(folder / "hd.img")
    host_file = folder / "HOSTFILE.TXT"
    host_file.write_bytes(b"made on the host\r\n")
    disk.volumes["D"].put(host_file, "HOSTFILE.TXT")
    disk.volumes["D"].mkdir("HOSTDIR")
    # The file to copy: 40 clusters of A: and of D:, read-only, from 2001.
    big = random.Random(8).randbytes(20000)
    (folder / "BIG.BIN").write_bytes(big)
    os.utime(folder / "BIG.BIN", (BIG_TIME, BIG_TIME))
    floppy = pcbuild.make_floppy(folder / "fd.img", PROGRAM, [pcbuild.pc_file(PROGRAM)])
    subprocess.run(["mcopy", "-m", "-i", floppy, folder / "BIG.BIN", "::"], check=True)
    subprocess.run(["mattrib", "-i", floppy, "+r", "::BIG.BIN"], check=True)
    with Qemu(floppy, extra_args=disk.qemu_args()) as pc:
        screen = pc.wait_for_text("filework end", timeout=120).text()
    return SimpleNamespace(lines=results(screen), screen=screen, disk=disk, floppy=floppy, big=big)


def test_failed_transfers_take_five_attempts_and_five_resets(booted):
    lines = booted.lines
    assert lines["retry read"] == "io-error 02h=5 00h=5", booted.screen
    assert lines["retry ext read"] == "io-error 42h=5 00h=5"
    assert lines["retry ext write"] == "io-error 43h=5 00h=5"
    # Four failures: the fifth attempt delivers the sector.
    assert lines["retry recovers"] == "ok 02h=5 00h=4 same=1"


def test_a_changed_disk_is_reported_after_one_call(booted):
    assert booted.lines["media change"] == "media-changed 02h=1 00h=0", booted.screen


def test_a_hard_disk_without_extensions_is_read_through_chs(booted):
    lines = booted.lines
    # The volume's parameter block gives the geometry; without one, function 08h.
    assert lines["chs bpb 16/63"] == "ok 41h=1 08h=0 02h=2 42h=0 same=1", booted.screen
    assert lines["chs drive"] == "ok 41h=1 08h=1 02h=2 42h=0 same=1"
    # Past cylinder 1023 of the geometry, and where the cylinder would wrap
    # to a small one: no CHS form, no BIOS call.
    assert lines["chs beyond 1023"] == "io-error io-error 02h=0"
    # A whole file through the engine, every sector by CHS with the volume's geometry.
    hashed = lines["hash D:\\BIG.BIN"]
    assert hashed.startswith(f"20000 bytes {file_hash(booted.big)} close=0"), hashed
    calls = counts(hashed)
    assert calls["02h"] == calls["41h"] > 0 and calls["08h"] == 0 and calls["42h"] == 0, hashed


def test_the_bounce_window_never_straddles_a_64k_boundary(booted):
    # A bounce area 100 bytes below 70000h: the window is the boundary and
    # the floppy read through it succeeds; the BIOS refuses (status 09h) a
    # read into the area's first 512 bytes.
    assert booted.lines["window"] == "area 6FF9C window 70000 ok same=1 straddling carry=1 status=09", booted.screen


def test_drive_types_come_from_function_08h_when_15h_fails(booted):
    with_15h, without_15h = booted.lines["drive types"].split(" without 15h: ")
    assert counts(with_15h)["80h"] == 3 and counts(with_15h)["81h"] == 0 and counts(with_15h)["01h"] == 0
    assert counts(with_15h)["00h"] in (1, 2)
    # Function 08h knows one floppy drive and one hard disk.
    assert without_15h == "00h=1 01h=0 80h=3 81h=0", booted.screen


def test_files_are_listed_copied_and_written_through_the_streams(booted):
    lines = booted.lines
    assert lines["filework"] == "booted hint=0", booted.screen
    assert lines["mount"] == "1 drive=A: drives=3"
    # The floppy through CHS, the logical FAT32 volume through the extended functions.
    floppy_listing, logical_listing = lines["list A:\\"], lines["list D:\\"]
    assert names(floppy_listing) == [PROGRAM, "BIG.BIN"]
    assert counts(floppy_listing)["02h"] > 0 and counts(floppy_listing)["42h"] == 0
    assert names(logical_listing) == ["HOSTFILE.TXT", "HOSTDIR"]
    assert counts(logical_listing)["02h"] == 0 and counts(logical_listing)["42h"] > 0
    assert lines["copy A:\\BIG.BIN D:\\BIG.BIN"] == "0 errno=0"
    assert lines["mkdir D:\\SUB"] == "0"
    assert lines["pattern D:\\SUB\\PATTERN.BIN"] == "6000 bytes close=0"
    assert lines["note"] == f"{NOTE[-1]} close=0"
    assert lines["flush"] == "1"
    assert lines["done"] == "1"
    # The deepest point of the whole run stays inside the default 4 KiB stack.
    stack = counts(lines["stack"])
    assert stack["peak"] < stack["of"] == 4096, lines["stack"]


def test_the_images_are_clean_and_hold_the_bytes(booted):
    check_images(booted.floppy, booted.disk.image)
    logical, primary = booted.disk.volumes["D"], booted.disk.volumes["C"]
    assert logical.read("BIG.BIN") == booted.big
    # fcpy carried the modification time and the read-only state over.
    assert harddisk.entry_stamp(booted.floppy, "BIG.BIN") == "2001-02-03   4:05"
    assert logical.stamp("BIG.BIN") == "2001-02-03   4:05"
    assert logical.attributes("BIG.BIN") == harddisk.entry_attributes(booted.floppy, "BIG.BIN") == "A R"
    assert logical.read("SUB/PATTERN.BIN") == pattern(6000)
    assert primary.read("NOTE.TXT") == NOTE
    assert logical.read("HOSTFILE.TXT") == b"made on the host\r\n"


# ---------------------------------------------------------------- from DOS (DOSBox)

def test_from_dos_on_a_hard_disk_image(tmp_path):
    # DOSBox serves the image as BIOS drive 80h through CHS only and knows
    # neither function 15h nor the extended functions; a floppy is BIOS
    # drive 0. The program starts from C:\WORK, so the hint makes C:
    # current although A: exists, and paths without a drive reach C:.
    program = pcbuild.pc_file(PROGRAM).read_bytes()
    (tmp_path / PROGRAM).write_bytes(program)
    disk = harddisk.make(tmp_path / "hd.img")
    primary, logical = disk.volumes["C"], disk.volumes["D"]
    primary.mkdir("WORK")
    primary.put(tmp_path / PROGRAM, "WORK/" + PROGRAM)
    floppy = tmp_path / "fd.img"
    subprocess.run(["mkfs.fat", "-C", "-F", "12", str(floppy), "1440"], check=True, capture_output=True)
    (tmp_path / "FLOPPY.TXT").write_bytes(b"on the floppy\r\n")
    subprocess.run(["mcopy", "-i", str(floppy), str(tmp_path / "FLOPPY.TXT"), "::"], check=True)
    folder = tmp_path / "dos"
    folder.mkdir()

    run = dosbox.run(folder, ["C:", "CD \\WORK", f"FILEWORK > D:\\OUT.TXT", "D:", *dosbox.record_exit_code("RC.TXT")],
                     floppies={0: floppy}, hard_disks={"C": (disk.image, disk.dosbox_size())}, folder_drive="D")
    out = run.read("OUT.TXT").decode()
    lines = results(out)
    assert lines["filework"] == "dos hint=2", out
    assert lines["mount"] == "1 drive=C: drives=3"
    assert lines["bios 80h"] == "type=3 ext=0 parameters=1 heads=16 spt=63"
    assert names(lines["list \\WORK"]) == [".", "..", PROGRAM]
    assert names(lines["list A:\\"]) == ["FLOPPY.TXT"]
    assert lines["copy \\WORK\\FILEWORK.COM D:\\FILEWORK.COM"] == "0 errno=0"
    assert lines["pattern \\PATTERN.BIN"] == "6000 bytes close=0"
    assert lines["hash D:\\FILEWORK.COM"].startswith(f"{len(program)} bytes {file_hash(program)} close=0")
    assert lines["flush"] == "1"
    transfers = counts(lines["transfers"])
    assert transfers["02h"] > 0 and transfers["03h"] > 0 and transfers["42h"] == transfers["43h"] == 0
    assert lines["done"] == "1 report=0"
    assert run.exit_code("RC.TXT") == 0

    check_images(disk.image, floppy)
    assert primary.read("PATTERN.BIN") == pattern(6000)
    assert logical.read(PROGRAM) == program
    # The report holds the lines from its opening to its closing.
    out_lines = out.splitlines()
    first = next(i for i, line in enumerate(out_lines) if line.startswith("bios 80h: "))
    last = next(i for i, line in enumerate(out_lines) if line.startswith("transfers: "))
    assert primary.read("REPORT.TXT").decode() == "".join(line + "\r\n" for line in out_lines[first:last + 1])
