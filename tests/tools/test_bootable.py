"""bootable (host build): command line, messages in their order, the bytes it
keeps and takes, the FAT type check and the retried transfers.

The host build's drives A: and B: are FDDA.IMG and FDDB.IMG in the current
directory; BOOTABLE_FAULTS makes its first reads or writes fail."""
import pytest

from floppy import KEPT, SECTOR, TAKEN, boot_sector, fsck_clean, make_floppy, mtype, pick

USAGE = b"Usage: BOOTABLE.EXE <boot_sector_file> <target_disk:> <\xc4\xd9\n"
LOADING, READING, ALTERING, WRITING = (b"Loading a boot sector file...", b"Reading original boot sector...",
                                       b"Altering original boot sector...", b"Writing changed boot sector...")
OK, FAILED, RETRY = b"  OK.", b"  Failed.", b"    trying again..."
TIMEOUT = b"  An error occured. Error code: 128"
SUCCESS = [LOADING, OK, READING, OK, ALTERING, OK, WRITING, OK]
README = b"This file was on the floppy before its boot sector changed.\r\n"


def lines(*items):
    return b"".join(item + b"\n" for item in items)


@pytest.fixture
def drives(tmp_path):
    """Two fresh floppies, A: 1.44 MB and B: 720 KB, each holding README.TXT."""
    make_floppy(tmp_path / "FDDA.IMG", 1440, files={"README.TXT": README})
    make_floppy(tmp_path / "FDDB.IMG", 720, files={"README.TXT": README})
    return tmp_path


def image(folder, drive="A"):
    return (folder / f"FDD{drive}.IMG").read_bytes()


@pytest.mark.parametrize("args", [[], ["boot.bin"], ["boot.bin", "a:", "b:"]], ids=len)
def test_other_argument_counts_print_the_usage_line(bootable, drives, args):
    (drives / "boot.bin").write_bytes(boot_sector())
    before = image(drives)
    result = bootable(args, drives)
    assert (result.returncode, result.stdout) == (0, USAGE)
    assert image(drives) == before


@pytest.mark.parametrize("target", ["c:", "C:", "a", "A:\\", "AB:", "a:b", ":", ""])
def test_other_targets_are_refused(bootable, drives, target):
    (drives / "boot.bin").write_bytes(boot_sector())
    result = bootable(["boot.bin", target], drives)
    assert (result.returncode, result.stdout) == (0, lines(b"Invalid target disk. It must be either A: or B:."))


@pytest.mark.parametrize("target, drive, other", [("a:", "A", "B"), ("A:", "A", "B"), ("b:", "B", "A")])
def test_installs_the_boot_sector_and_keeps_the_file_system(bootable, drives, target, drive, other):
    new = boot_sector()
    (drives / "boot.bin").write_bytes(new)
    before, untouched = image(drives, drive), image(drives, other)
    result = bootable(["boot.bin", target], drives)
    assert (result.returncode, result.stdout) == (0, lines(*SUCCESS))
    after = image(drives, drive)
    assert pick(after, KEPT) == pick(before, KEPT)      # parameter block, serial, FAT type
    assert pick(after, TAKEN) == pick(new, TAKEN)       # jump, OEM name, label, code, signature
    assert after[SECTOR:] == before[SECTOR:]
    assert image(drives, other) == untouched
    assert fsck_clean(drives / f"FDD{drive}.IMG")
    assert mtype(drives / f"FDD{drive}.IMG", "README.TXT") == README


def test_takes_the_volume_label_of_the_file(bootable, drives):
    # fsck.fat wants the boot sector's label to match the root directory's, so
    # a label unlike the disk's is checked byte by byte only.
    (drives / "boot.bin").write_bytes(boot_sector(label=b"LORVEX BOOT"))
    assert bootable(["boot.bin", "a:"], drives).stdout == lines(*SUCCESS)
    assert image(drives)[43:54] == b"LORVEX BOOT"


def test_a_longer_file_gives_its_first_sector(bootable, drives):
    new = boot_sector()
    (drives / "boot.bin").write_bytes(new + b"\xCC" * 88)          # 600 bytes
    before = image(drives)
    assert bootable(["boot.bin", "a:"], drives).stdout == lines(*SUCCESS)
    after = image(drives)
    assert pick(after, TAKEN) == pick(new, TAKEN)
    assert pick(after, KEPT) == pick(before, KEPT)


def test_a_shorter_file_leaves_the_rest_of_the_sector_zero(bootable, drives):
    new = boot_sector()[:100]
    (drives / "boot.bin").write_bytes(new)
    before = image(drives)
    assert bootable(["boot.bin", "a:"], drives).stdout == lines(*SUCCESS)
    after = image(drives)
    assert after[:11] == new[:11] and after[43:54] == new[43:54] and after[62:100] == new[62:100]
    assert pick(after, KEPT) == pick(before, KEPT)
    assert after[100:SECTOR] == bytes(SECTOR - 100)                 # signature included


@pytest.mark.parametrize("file_type, floppy_fat, floppy_kib, disk_type", [
    (b"FAT12   ", 16, 2880, b"FAT16   "),
    (b"FAT16   ", 12, 1440, b"FAT12   "),
])
def test_a_different_fat_type_is_refused_and_nothing_written(bootable, tmp_path, file_type, floppy_fat,
                                                             floppy_kib, disk_type):
    make_floppy(tmp_path / "FDDA.IMG", floppy_kib, fat=floppy_fat)
    (tmp_path / "boot.bin").write_bytes(boot_sector(fat_type=file_type))
    before = image(tmp_path)
    result = bootable(["boot.bin", "a:"], tmp_path)
    assert result.stdout == lines(LOADING, OK, READING, OK, ALTERING, b"  FAT types don't match.",
                                  b"    Original FAT type: " + disk_type,
                                  b"    New      FAT type: " + file_type, FAILED)
    assert image(tmp_path) == before


@pytest.mark.parametrize("faults, messages, written", [
    ("read:1", [LOADING, OK, READING, TIMEOUT, RETRY, OK, ALTERING, OK, WRITING, OK], True),
    ("read:2", [LOADING, OK, READING, TIMEOUT, RETRY, TIMEOUT, FAILED], False),
    ("write:1", [LOADING, OK, READING, OK, ALTERING, OK, WRITING, TIMEOUT, RETRY, OK], True),
    ("write:2", [LOADING, OK, READING, OK, ALTERING, OK, WRITING, TIMEOUT, RETRY, TIMEOUT, FAILED], False),
    ("read:1,write:1", [LOADING, OK, READING, TIMEOUT, RETRY, OK, ALTERING, OK,
                        WRITING, TIMEOUT, RETRY, OK], True),
])
def test_a_failed_transfer_is_tried_once_more(bootable, drives, faults, messages, written):
    new = boot_sector(label=b"LORVEX BOOT")
    (drives / "boot.bin").write_bytes(new)
    before = image(drives)
    result = bootable(["boot.bin", "a:"], drives, env={"BOOTABLE_FAULTS": faults})
    assert (result.returncode, result.stdout) == (0, lines(*messages))
    assert (image(drives)[43:54] == b"LORVEX BOOT") == written
    if not written:
        assert image(drives) == before


def test_a_boot_sector_file_that_cannot_be_opened(bootable, drives):
    (drives / "folder").mkdir()
    before = image(drives)
    for name in ["missing.bin", "folder"]:
        result = bootable([name, "a:"], drives)
        assert (result.returncode, result.stdout) == (0, lines(LOADING, b"  Couldn't open a file."))
    assert image(drives) == before


@pytest.mark.parametrize("floppy, code", [(None, 128), (b"\xEB" * 100, 4)], ids=["no disk", "short image"])
def test_an_unreadable_floppy_fails_after_two_tries(bootable, tmp_path, floppy, code):
    if floppy is not None:
        (tmp_path / "FDDB.IMG").write_bytes(floppy)
    (tmp_path / "boot.bin").write_bytes(boot_sector())
    error = b"  An error occured. Error code: %d" % code
    result = bootable(["boot.bin", "b:"], tmp_path)
    assert result.stdout == lines(LOADING, OK, READING, error, RETRY, error, FAILED)
    if floppy is not None:
        assert (tmp_path / "FDDB.IMG").read_bytes() == floppy
