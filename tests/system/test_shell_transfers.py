"""How many BIOS transfers a shell command takes: QUILLONH.COM, the shell
with the interrupt 13h hook counting its BIOS calls by function
(tests/system/pc/shellhook.cpp), booted in qemu with the demo hard disk
attached (C: FAT16, D: FAT32). The test reads the hook's counters from the
PC's memory while the shell waits for a line, before and after a command,
so the count takes in the write-back after it."""
import random
import struct
import time

import pcbuild
from fatdisks import DEMO_C_START as C_START, DEMO_D_START as D_START, check_clean, mtools, read_back
from qemu import Qemu
from test_shell_pc import BANNER, run, stats

PROGRAM = "QUILLONH.COM"
ELF = "quillonh.elf"
COUNTERS = "_ZN9int13hook10aCallCountE"  # int13hook::aCallCount, uint32[256] by function
TRANSFERS = (0x02, 0x03, 0x42, 0x43)      # CHS and extended reads and writes: one sector each


def counters(pc):
    """The hook's call counters by function, once they stop changing (the
    shell writes everything back after a command's answer, then waits)."""
    data_segment = pcbuild.BOOT_LOAD_SEGMENT + pcbuild.elf_symbol(ELF, "__data_paragraph")
    address = data_segment * 16 + pcbuild.elf_symbol(ELF, COUNTERS)
    last = None
    for _ in range(100):
        now = struct.unpack("<256I", pc.read_memory(address, 1024))
        if now == last:
            return now
        last = now
        time.sleep(0.3)
    raise AssertionError("the BIOS calls do not settle")


def test_copy_from_fat16_to_fat32_moves_each_sector_once(tmp_path):
    size = 1 << 20
    data = random.Random(11).randbytes(size)
    (tmp_path / "BIG.BIN").write_bytes(data)
    hard_disk = pcbuild.fresh_demo_hard_disk(tmp_path)
    mtools("mcopy", hard_disk, C_START, str(tmp_path / "BIG.BIN"), "::")
    floppy = pcbuild.make_floppy(tmp_path / "fd.img", PROGRAM, [pcbuild.pc_file(PROGRAM)])
    with Qemu(floppy, hard_disk=hard_disk) as pc:
        pc.wait_for_text(BANNER)
        run(pc, "d:")  # the first write-back after the mount counts D:'s free clusters, once
        before = counters(pc)
        run(pc, "copy c:\\big.bin d:\\", "BIG.BIN", stats(1, size))
        after = counters(pc)
        # And a write-back with nothing changed reads and writes no more than
        # D:'s FSInfo sector and its backup.
        run(pc, "d:")
        idle = counters(pc)

    calls = {f: after[f] - before[f] for f in TRANSFERS}
    transfers = sum(calls.values())
    sectors_moved = 2 * size // 512  # each read once from C: and written once to D:
    print(f"COPY of 1 MiB from FAT16 to FAT32: {transfers} BIOS transfers for {sectors_moved} sectors moved "
          f"({transfers / sectors_moved:.3f} per sector; "
          + ", ".join(f"{f:02X}h={n}" for f, n in calls.items()) + ")")
    # Beyond the file's sectors: the FAT windows of both volumes, the
    # directory sectors and D:'s FSInfo sector, far fewer than 10 %.
    assert sectors_moved <= transfers <= 1.1 * sectors_moved, calls
    assert after[0x00] == before[0x00], "no failed transfer, so no reset"
    assert sum(idle[f] - after[f] for f in TRANSFERS) == 3

    check_clean(hard_disk)
    copied, _, _ = read_back(hard_disk, D_START, "BIG.BIN")
    assert copied == data
