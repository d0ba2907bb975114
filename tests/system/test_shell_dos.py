"""QUILLON.COM started from DOS (DOSBox) on a mounted drive, with the demo
floppy and the demo hard disk given to the BIOS: keys typed in advance copy
the floppy's files to the hard disk through the BIOS disk services, EXIT
returns to DOS with exit code 0, and the images check clean."""
import shutil

import dosbox
import pcbuild
from fatdisks import DEMO_C_START, check_clean, mdir_entries, read_back


def test_quillon_copies_from_the_floppy_and_returns_to_dos(tmp_path):
    floppy = pcbuild.fresh_demo_floppy(tmp_path)
    hard_disk = pcbuild.fresh_demo_hard_disk(tmp_path)
    for name in ("QUILLON.COM", "KEYS.COM"):
        shutil.copyfile(pcbuild.pc_file(name), tmp_path / name)
    before = [name for name, _, _ in mdir_entries(hard_disk, DEMO_C_START)]
    files = [name for name, _, _ in mdir_entries(floppy)]
    # Started from DOS's drive C:, the shell makes its own C: (the hard
    # disk's first volume) current, so "." is that volume's root. The BIOS
    # keyboard buffer holds 15 keys: these are 14.
    run = dosbox.run(tmp_path, ["KEYS COPY A:*\\rEXIT\\r", *dosbox.record_exit_code("KEYS.TXT"),
                                "QUILLON", *dosbox.record_exit_code("RC.TXT"),
                                "ECHO returned> BACK.TXT"],
                     floppies={0: floppy}, hard_disks={2: hard_disk}, timeout=120)
    assert run.exit_code("KEYS.TXT") == 0
    assert run.exit_code("RC.TXT") == 0
    assert run.read("BACK.TXT").strip() == b"returned"

    check_clean(floppy, hard_disk)
    assert [name for name, _, _ in mdir_entries(hard_disk, DEMO_C_START)] == before + files
    for name in files:
        assert read_back(hard_disk, DEMO_C_START, name) == read_back(floppy, 0, name), name
