"""quillon booted by our boot sector from the demo floppy on an emulated PC
(qemu), with the demo hard disk attached (C: FAT16, D: FAT32 in a logical
partition): keys are typed over QMP, each command's answer is read from
video memory, and once the PC has halted after EXIT the disks are checked
with fsck.fat and read back with mtools."""
import datetime
import re
import subprocess
import time

import pcbuild
from fatdisks import DEMO_C_START as C_START, DEMO_D_START as D_START, ROOT, check_clean, mdir_entries, mtools, \
    read_back
from qemu import Qemu

BANNER = "Quillon. Type HELP or EXIT..."
HEADER = "Name                Size YYYY-MM-DD HH:MM:SS RWX"
PAUSE = "press any key to continue..."
NAMES = ["DIR", "COPY", "DEL", "ATTRIB", "TYPE", "D:", "CD", "MD", "RD", "PWD", "TIME", "MEM", "HELP", "EXIT"]
RTC_BASE = "2024-02-29T13:45:30"
SHELL_STACK = pcbuild.DEFAULT_STACK
TEXTS = ROOT / "images" / "demo-files" / "floppy"


def stats(files, size):
    return f"{files:9} file(s)        {size} bytes"


def listing(entries, read_only=()):
    """The DIR lines of mdir's entries: patterns, as mdir shows no seconds."""
    lines = []
    for name, size, when in entries:
        column = "<DIR>     " if size is None else f"{size:10}"
        mode = "r-x" if size is None else "r--" if name in read_only else "rw-"
        lines.append(re.compile(re.escape(f"{name:<13} {column} {when}:") + r"\d\d" + re.escape(f" {mode}")))
    return lines


# ---- The screen ---------------------------------------------------------------------

def matches(expected, line):
    return expected.fullmatch(line) if isinstance(expected, re.Pattern) else expected == line


def wait_for_tail(pc, expected, timeout=60):
    """Waits until the screen's last lines are `expected` (texts, or patterns
    matched whole); returns them."""
    def probe():
        lines = pc.screen().text().splitlines()[-len(expected):]
        if len(lines) == len(expected) and all(matches(e, line) for e, line in zip(expected, lines)):
            return lines
        return None
    try:
        return pc.wait_until(probe, timeout, what="the command's answer")
    except TimeoutError:
        raise AssertionError(f"screen does not end with {expected}:\n{pc.screen()}") from None


# Keys typed ahead of the shell wait in the BIOS keyboard buffer, which holds
# 15: a line is typed in pieces that fit, each once the one before is echoed.
KEYS_AHEAD = 12


def type_line(pc, line):
    """Types a line (in lower case: the shell upper-cases it) and Enter."""
    for end in range(KEYS_AHEAD, len(line) + KEYS_AHEAD, KEYS_AHEAD):
        pc.type_text(line[end - KEYS_AHEAD:end])
        wait_for_tail(pc, [line[:end].rstrip()])  # the screen keeps no trailing blanks
    pc.type_text("\n")


def run(pc, line, *answer):
    """Types a command line and waits for its echo followed by the answer;
    returns the answer."""
    type_line(pc, line)
    return wait_for_tail(pc, [line, *answer])[1:]


def boot(tmp_path):
    floppy = pcbuild.fresh_demo_floppy(tmp_path)
    hard_disk = pcbuild.fresh_demo_hard_disk(tmp_path)
    return floppy, hard_disk, Qemu(floppy, hard_disk=hard_disk, rtc_base=RTC_BASE)


def exchange_floppy(pc, image, read_only=False):
    """Exchanges the floppy as a person would, taking a few seconds: the
    engine trusts what it has cached of a floppy for two seconds after its
    last access, and looks for an exchange only after that."""
    pc.change_floppy(image, read_only)
    pc.wait_guest_seconds(3)


def exit_and_halt(pc, *answer):
    type_line(pc, "exit")
    wait_for_tail(pc, ["exit", *answer])
    pc.wait_until(pc.is_halted, what="the halt after EXIT")


# ---- Sessions -----------------------------------------------------------------------

def test_a_session_on_the_demo_pc(tmp_path):
    floppy, hard_disk, machine = boot(tmp_path)
    floppy_entries = mdir_entries(floppy)
    long_text = (TEXTS / "LONG.TXT").read_text().splitlines()
    texts = sorted(p.name for p in TEXTS.glob("*.TXT"))
    text_sizes = {name: (TEXTS / name).stat().st_size for name in texts}
    free_heap = 65536 - SHELL_STACK - pcbuild.static_data_size("QUILLON.COM") - pcbuild.HEAP_BLOCK_OVERHEAD
    mem = f"Free heap memory (64KB max): {free_heap} bytes"
    with machine as pc:
        started = time.monotonic()
        pc.wait_for_text(BANNER)
        run(pc, "mem", mem)
        print(f"QUILLON.COM free heap after mounting: {free_heap} bytes")
        assert free_heap >= 32768
        run(pc, "help", "Available commands:", *NAMES)
        run(pc, "help copy", "COPY <file(s)> [path] copies one or more files")
        run(pc, "dir a:", HEADER, *listing(floppy_entries),
            stats(len(floppy_entries), sum(size for _, size, _ in floppy_entries)))
        c_entries = mdir_entries(hard_disk, C_START)
        run(pc, "dir c:", HEADER, *listing(c_entries), stats(len(c_entries), sum(s or 0 for _, s, _ in c_entries)))

        run(pc, "c:")
        run(pc, "md work")
        run(pc, "cd work")
        run(pc, "pwd", "C:\\WORK")
        run(pc, "copy a:*.txt", *texts, stats(len(texts), sum(text_sizes.values())))

        # TYPE pauses after lines 23 and 46 until a key is pressed.
        type_line(pc, "type long.txt")
        wait_for_tail(pc, [*long_text[:23], PAUSE])
        pc.send_key("spc")
        wait_for_tail(pc, [*long_text[23:46], PAUSE])
        pc.send_key("spc")
        wait_for_tail(pc, [PAUSE, *long_text[46:], "", stats(1, text_sizes["LONG.TXT"])])

        run(pc, "attrib +r long.txt", "LONG.TXT", stats(1, text_sizes["LONG.TXT"]))
        others = [name for name in texts if name != "LONG.TXT"]
        run(pc, "del *.txt", *[name if name != "LONG.TXT" else "LONG.TXT Error" for name in texts],
            stats(len(others), sum(text_sizes[name] for name in others)))
        run(pc, "copy long.txt d:\\", "LONG.TXT", stats(1, text_sizes["LONG.TXT"]))
        run(pc, "pwd", "C:\\WORK")

        shown = run(pc, "time", "YYYY-MM-DD HH:MM:SS", re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"))[1]
        elapsed = time.monotonic() - started
        base = datetime.datetime.fromisoformat(RTC_BASE)
        assert base <= datetime.datetime.fromisoformat(shown) <= base + datetime.timedelta(seconds=elapsed + 5)

        run(pc, "mem", mem)  # the same after all that: nothing leaked
        exit_and_halt(pc)

    check_clean(floppy, hard_disk)
    source = read_back(floppy, 0, "LONG.TXT")
    assert not source[2]
    assert [name for name, _, _ in mdir_entries(hard_disk, C_START, "WORK")] == ["LONG.TXT"]
    for start, path in ((C_START, "WORK/LONG.TXT"), (D_START, "LONG.TXT")):
        data, mtime, read_only = read_back(hard_disk, start, path)
        assert (data, mtime) == source[:2], path
        assert read_only, path  # the copy on D: was made from the read-only copy on C:


def test_stack_depth_of_the_deepest_commands(tmp_path):
    """COPY from the floppy to the logical FAT32 volume, DIR of a deep path and
    TYPE with its pauses, then the deepest point the stack has reached."""
    floppy, hard_disk, machine = boot(tmp_path)
    texts = sorted(p.name for p in TEXTS.glob("*.TXT"))
    text_sizes = {name: (TEXTS / name).stat().st_size for name in texts}
    deep = "d:"
    with machine as pc:
        pc.wait_for_text(BANNER)
        run(pc, "copy a:*.txt d:\\", *texts, stats(len(texts), sum(text_sizes.values())))
        for level in range(1, 9):
            deep += f"\\level{level}"
            run(pc, f"md {deep}")
        run(pc, f"copy a:readme.txt {deep}", "README.TXT", stats(1, text_sizes["README.TXT"]))
        type_line(pc, f"dir {deep}")
        wait_for_tail(pc, [re.compile(r"README\.TXT .*"), stats(3, text_sizes["README.TXT"])])
        type_line(pc, "type a:long.txt")
        for _ in range(2):
            wait_for_tail(pc, [PAUSE])
            pc.send_key("spc")
        wait_for_tail(pc, [stats(1, text_sizes["LONG.TXT"])])
        depth = pcbuild.stack_depth(pc, "quillon.elf", SHELL_STACK)
        exit_and_halt(pc)
    print(f"QUILLON.COM stack high-water mark: {depth} of {SHELL_STACK} bytes")
    assert depth < SHELL_STACK * 3 // 4
    check_clean(floppy, hard_disk)


def test_floppy_exchanged_between_commands(tmp_path):
    floppy, hard_disk, machine = boot(tmp_path)
    other = tmp_path / "other.img"
    subprocess.run(["mkfs.fat", "-C", "-F", "12", str(other), "1440"], check=True, capture_output=True)
    (tmp_path / "SWAP.TXT").write_bytes(b"on the other floppy\n")
    mtools("mcopy", other, 0, str(tmp_path / "SWAP.TXT"), "::")
    floppy_entries = mdir_entries(floppy)
    welcome = read_back(hard_disk, C_START, "WELCOME.TXT")
    with machine as pc:
        pc.wait_for_text(BANNER)
        run(pc, "dir a:", HEADER, *listing(floppy_entries),
            stats(len(floppy_entries), sum(size for _, size, _ in floppy_entries)))
        # A command's answer comes before its write-back: the answer of the
        # next command shows that the drive is done, as the drive's light
        # would show a person.
        run(pc, "pwd", "A:\\")
        exchange_floppy(pc, other)
        run(pc, "dir a:", HEADER, *listing(mdir_entries(other)), stats(1, 20))
        run(pc, "copy c:\\welcome.txt a:", "WELCOME.TXT", stats(1, len(welcome[0])))
        run(pc, "pwd", "A:\\")

        # The demo floppy again, write-protected: DEL must write the emptied
        # entry before it frees the clusters, that write fails, and the file
        # stays; what the engine still holds cannot be written back either.
        exchange_floppy(pc, floppy, read_only=True)
        run(pc, "del a:letter.txt", "LETTER.TXT Error", stats(0, 0), "Error")
        exit_and_halt(pc, "Error")

    check_clean(floppy, other, hard_disk)
    assert read_back(other, 0, "WELCOME.TXT") == welcome
    assert [name for name, _, _ in mdir_entries(floppy)] == [name for name, _, _ in floppy_entries]
