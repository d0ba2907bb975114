"""Our boot sector on an emulated PC: it finds the program in the root
directory of any FAT12 floppy layout mkfs.fat makes, follows its cluster
chain wherever it goes, hands over to the start-up, and says clearly when it
cannot."""
import struct
import subprocess

import pytest

import pcbuild
from qemu import Qemu


def boot_screen(image, text, timeout=30):
    with Qemu(image) as pc:
        return pc.wait_for_text(text, timeout)


def fragmented_floppy(tmp_path, size_kb, program):
    """A floppy whose program file does not lie in one piece: a one-cluster
    file is written first and deleted after a second one, so the program
    starts in the hole and goes on after the second file."""
    image = pcbuild.make_floppy(tmp_path / "frag.img", program.name, [program], size_kb)
    filler = tmp_path / "FILLER.TXT"
    filler.write_bytes(b"x" * 100)
    subprocess.run(["mdel", "-i", image, "::" + program.name], check=True)
    subprocess.run(["mcopy", "-i", image, filler, "::HOLE.TXT"], check=True)
    subprocess.run(["mcopy", "-i", image, filler, "::AFTER.TXT"], check=True)
    subprocess.run(["mdel", "-i", image, "::HOLE.TXT"], check=True)
    subprocess.run(["mcopy", "-i", image, program, "::"], check=True)
    return image


def first_cluster_and_fat(image, name):
    """(first cluster of root entry `name`, offset of FAT 1, the BPB's numbers)."""
    data = image.read_bytes()
    bytes_per_sector, _, reserved, fats, root_entries = struct.unpack_from("<HBHBH", data, 11)
    sectors_per_fat = struct.unpack_from("<H", data, 22)[0]
    root = (reserved + fats * sectors_per_fat) * bytes_per_sector
    for i in range(root_entries):
        entry = data[root + 32 * i:root + 32 * i + 32]
        if entry[:11] == name:
            return struct.unpack_from("<H", entry, 26)[0], reserved * bytes_per_sector
    raise AssertionError(f"{name} not in the root directory")


def fat12_chain(data, fat, cluster):
    chain = []
    while 2 <= cluster < 0xFF8:
        chain.append(cluster)
        pair = struct.unpack_from("<H", data, fat + cluster * 3 // 2)[0]
        cluster = pair >> 4 if cluster & 1 else pair & 0xFFF
    return chain


@pytest.mark.parametrize("size_kb", [1440, 720])
def test_boots_the_program_with_the_handover(tmp_path, size_kb):
    image = pcbuild.make_floppy(tmp_path / "smoke.img", "SMOKE.COM", [pcbuild.pc_file("SMOKE.COM")], size_kb)
    # The start-up saw the marker (boot=1) and took drive A: from the
    # parameter block the boot sector left at 7C00h (hint=0).
    screen = boot_screen(image, "smoke:")
    assert "smoke: ok boot=1 hint=0" in screen.text()


@pytest.mark.parametrize("size_kb", [1440, 720])
def test_follows_a_fragmented_chain_across_tracks(tmp_path, size_kb):
    image = fragmented_floppy(tmp_path, size_kb, pcbuild.pc_file("RTDEMO.COM"))
    cluster, fat = first_cluster_and_fat(image, b"RTDEMO  COM")
    chain = fat12_chain(image.read_bytes(), fat, cluster)
    assert any(b != a + 1 for a, b in zip(chain, chain[1:])), chain  # really in pieces
    # RTDEMO.COM is longer than a track (18 or 9 sectors).
    boot_screen(image, "press a key...")


def test_missing_program_is_reported(tmp_path):
    image = pcbuild.fresh_rtdemo_floppy(tmp_path)
    subprocess.run(["mdel", "-i", image, "::RTDEMO.COM"], check=True)
    screen = boot_screen(image, "Press a key to restart")
    assert "Missing RTDEMO  COM" in screen.text()


def test_broken_chain_is_reported(tmp_path):
    image = pcbuild.fresh_rtdemo_floppy(tmp_path)
    cluster, fat = first_cluster_and_fat(image, b"RTDEMO  COM")
    data = bytearray(image.read_bytes())
    # Mark the program's second cluster free in FAT 1: the chain now leads
    # into a free cluster.
    second = fat12_chain(data, fat, cluster)[1]
    offset = fat + second * 3 // 2
    pair = struct.unpack_from("<H", data, offset)[0]
    pair = pair & 0x000F if second & 1 else pair & 0xF000
    struct.pack_into("<H", data, offset, pair)
    image.write_bytes(data)
    screen = boot_screen(image, "Press a key to restart")
    assert "Damaged or too large program file" in screen.text()


def test_finds_the_program_past_the_first_directory_sector(tmp_path):
    # 24 files with long names (three directory entries each, two of them
    # long-name entries the boot sector must pass over) come first, so the
    # program's entry lies in the fifth directory sector.
    others = []
    for i in range(24):
        path = tmp_path / f"a longer name {i:02}.txt"
        path.write_text(f"file {i}\n")
        others.append(path)
    image = pcbuild.make_floppy(tmp_path / "many.img", "SMOKE.COM", [*others, pcbuild.pc_file("SMOKE.COM")])
    cluster, _ = first_cluster_and_fat(image, b"SMOKE   COM")  # the entry is there
    assert cluster >= 2
    screen = boot_screen(image, "smoke:")
    assert "smoke: ok boot=1 hint=0" in screen.text()
