"""The host quillon: whole transcripts of sessions typed through standard
input, each on a fresh image set (A: holds A.TXT, B.TXT, LONG.TXT, the
read-only RO.TXT and SUB\\INNER.TXT). After every session fsck.fat -n finds
every volume clean, and mtools reads back what the shell wrote."""
import resource
import signal

import pytest

from conftest import (A_FILES, ANY, BANNER, FILE_TIME, HEADER, INNER, LONG_LINES, NOW, READ_ONLY_TIME,
                      assert_transcript, listing_line, stats)

HELP_NAMES = "".join(f"{name}\n" for name in (
    "DIR", "COPY", "DEL", "ATTRIB", "TYPE", "D:", "CD", "MD", "RD", "PWD", "TIME", "MEM", "HELP", "EXIT"))
UNKNOWN = "Unknown command, try HELP.\n"
A_ROOT = "".join(listing_line(name, len(data), when, "r--" if read_only else "rw-")
                 for name, data, when, read_only in A_FILES) + listing_line("SUB", None, NOW, "r-x")
A_ROOT_BYTES = sum(len(data) for _, data, _, _ in A_FILES)
PAUSE = "press any key to continue..."
PADDING = " " * 74  # HELP, these blanks and two characters make 80
DIR_HELP = "DIR [path] shows contents of a directory\n"


# ---- The line editor and the command line ---------------------------------------------

# Keys typed, and what the shell answers after the banner (the typed keys
# are echoed, Enter as a line feed).
LINE_CASES = {
    "empty line": ("\n", "\n" + UNKNOWN),
    "leading blanks hide the command": ("  DIR\n", "  DIR\n" + UNKNOWN),
    "help lists the names": ("HELP\n", "HELP\nAvailable commands:\n" + HELP_NAMES),
    "help for the drive change": ("help d:\n", "help d:\nD: changes the current disk\n"),
    "help for a prefix": ("HELP DIRX\n", "HELP DIRX\n" + DIR_HELP),
    "help for an unknown name": ("HELP XYZ\n", "HELP XYZ\n" + UNKNOWN),
    "unknown command": ("FORMAT A:\n", "FORMAT A:\n" + UNKNOWN),
    "missing drive": ("X:\n", "X:\nError\n"),
    "drive that is no letter": ("1:\n", "1:\nError\n"),
    "backspace on an empty line does nothing": ("\x7f\x7fPWD\n", "PWD\nA:\\\n"),
    "backspace drops the last key": ("PWDX\x7f\n", "PWDX\b \b\nA:\\\n"),
    # Up is 0 and scan code 72: the shell keeps the scan code, an H.
    "extended key kept as its scan code": ("\x1b[AELP D:\n", "HELP D:\nD: changes the current disk\n"),
    # The 81st key is shown but not kept: HELP DI, not HELP DIR.
    "81st key not kept": (f"HELP{PADDING}DIR\n", f"HELP{PADDING}DIR\n" + UNKNOWN),
    # ... so backspace then drops the 80th: HELP DIQ becomes HELP DI, then DIR.
    "backspace after the 81st key": (f"HELP{PADDING[1:]}DIQZ\x7fR\n",
                                     f"HELP{PADDING[1:]}DIQZ\b \bR\n" + DIR_HELP),
    "missing arguments": (
        "COPY\nDEL\nTYPE\nATTRIB\nATTRIB X A.TXT\nATTRIB +R\nCD\nMD\nRD\n",
        "COPY\nFile(s) not specified\nDEL\nFile(s) not specified\nTYPE\nFile(s) not specified\n"
        "ATTRIB\nAction not specified, must be either +R or -R\n"
        "ATTRIB X A.TXT\nWrong action specified, must be either +R or -R\n"
        "ATTRIB +R\nFile(s) not specified\nCD\nPath not specified\nMD\nPath not specified\n"
        "RD\nPath not specified\n"),
    "exit ends the session": ("EXIT\nPWD\n", "EXIT\n"),
    "a command name as a prefix": ("EXITNOW\nPWD\n", "EXITNOW\n"),
}


@pytest.mark.parametrize("keys,expected", LINE_CASES.values(), ids=LINE_CASES.keys())
def test_line_editor_and_command_line(disks, keys, expected):
    assert disks.session(keys) == BANNER + expected


# ---- DIR ------------------------------------------------------------------------------

DIR_CASES = {
    "lower case": ("dir\n", HEADER + A_ROOT + stats(5, A_ROOT_BYTES)),
    "DIRECTORY lists the current directory": ("DIRECTORY\n", HEADER + A_ROOT + stats(5, A_ROOT_BYTES)),
    "a drive": ("DIR A:\n", HEADER + A_ROOT + stats(5, A_ROOT_BYTES)),
    "a root": ("DIR A:\\\n", HEADER + A_ROOT + stats(5, A_ROOT_BYTES)),
    # A directory's name lists its contents: directories count, only files add bytes.
    "a directory": ("DIR SUB\n", HEADER + listing_line(".", None, NOW, "r-x") + listing_line("..", None, ANY, "r-x")
                    + listing_line("INNER.TXT", 6, FILE_TIME, "rw-") + stats(3, 6)),
    "a pattern": ("DIR ?.TXT\n", HEADER + listing_line("A.TXT", 6, FILE_TIME, "rw-")
                  + listing_line("B.TXT", 12, FILE_TIME, "rw-") + stats(2, 18)),
    "nothing matches": ("DIR *.COM\n", HEADER + stats(0, 0)),
    "an empty root": ("DIR C:\n", HEADER + stats(0, 0)),
    "a missing directory": ("DIR A:\\NONE\\*.*\n", HEADER + "Error\n" + stats(0, 0)),
    "a missing drive": ("DIR X:\n", HEADER + "Error\n" + stats(0, 0)),
}


@pytest.mark.parametrize("keys,expected", DIR_CASES.values(), ids=DIR_CASES.keys())
def test_dir(disks, keys, expected):
    assert_transcript(disks, disks.session(keys), BANNER + keys + expected)


# ---- File commands on a directory name -------------------------------------------------

@pytest.mark.parametrize("command", ["DEL SUB", "COPY SUB C:", "ATTRIB +R SUB", "TYPE SUB"])
def test_file_commands_refuse_a_directory(disks, command):
    assert disks.session(command + "\n") == BANNER + command + "\nError\n" + stats(0, 0)
    assert disks.names("A", "SUB") == ["INNER.TXT"]
    assert disks.names("C") == []


# ---- COPY -----------------------------------------------------------------------------

def test_copy_to_a_directory_keeps_bytes_times_and_read_only_state(disks):
    keys = "COPY *.TXT C:\\\nCOPY SUB\\*.* E:\nDIR C:\\\n"
    copied = "".join(f"{name}\n" for name, _, _, _ in A_FILES)
    expected = (BANNER + "COPY *.TXT C:\\\n" + copied + stats(4, A_ROOT_BYTES)
                + "COPY SUB\\*.* E:\nINNER.TXT\n" + stats(1, 6)
                + "DIR C:\\\n" + HEADER
                + "".join(listing_line(name, len(data), when, "r--" if read_only else "rw-")
                          for name, data, when, read_only in A_FILES)
                + stats(4, A_ROOT_BYTES))
    assert disks.session(keys) == expected
    for name, data, when, read_only in A_FILES:  # FAT16
        assert disks.get("C", name) == (data, when, read_only), name
    name, data, when, read_only = INNER  # FAT32
    assert disks.get("E", name) == (data, when, read_only)


def test_copy_of_several_files_onto_one_file(disks):
    keys = "COPY A:\\*.TXT C:\\ALL.TXT\n"
    copied = "".join(f"{name}\n" for name, _, _, _ in A_FILES)
    assert disks.session(keys) == BANNER + keys + copied + stats(4, A_ROOT_BYTES)
    # Each copy replaced the one before: the last one, the read-only RO.TXT, stays.
    assert disks.names("C") == ["ALL.TXT"]
    assert disks.get("C", "ALL.TXT") == (b"read only\n", READ_ONLY_TIME, True)


def test_copy_never_harms_its_source_or_a_read_only_target(disks):
    keys = ("COPY A.TXT A:\\A.TXT\n"        # onto itself: refused (EACCES)
            "COPY A.TXT\n"                  # the current directory: itself again
            "COPY RO.TXT C:\\\n"
            "COPY B.TXT C:\\RO.TXT\n"       # onto a read-only file: refused
            "COPY NONE.TXT C:\\\n")         # nothing matches
    expected = (BANNER + "COPY A.TXT A:\\A.TXT\nA.TXT Error 13\n" + stats(0, 0)
                + "COPY A.TXT\nA.TXT Error 13\n" + stats(0, 0)
                + "COPY RO.TXT C:\\\nRO.TXT\n" + stats(1, 10)
                + "COPY B.TXT C:\\RO.TXT\nB.TXT Error 13\n" + stats(0, 0)
                + "COPY NONE.TXT C:\\\n" + stats(0, 0))
    assert disks.session(keys) == expected
    assert disks.get("A", "A.TXT") == (b"alpha\n", FILE_TIME, False)
    assert disks.get("C", "RO.TXT") == (b"read only\n", READ_ONLY_TIME, True)


# ---- TYPE -----------------------------------------------------------------------------

def test_type_pauses_after_every_23_lines(disks):
    # The pauses take x and then Up (0 and 72) whole: nothing of either
    # reaches the next line.
    keys = "TYPE LONG.TXT\nx\x1b[AHELP D:\n"
    expected = (BANNER + "TYPE LONG.TXT\nLONG.TXT\n" + "".join(LONG_LINES[:23]) + PAUSE + "\n"
                + "".join(LONG_LINES[23:46]) + PAUSE + "\n" + "".join(LONG_LINES[46:]) + "\n"
                + stats(1, 400) + "HELP D:\nD: changes the current disk\n")
    assert disks.session(keys) == expected


def test_type_of_several_files(disks):
    keys = "type ?.txt\n"
    assert disks.session(keys) == BANNER + keys + "A.TXT\nalpha\n\nB.TXT\nbravo bravo\n\n" + stats(2, 18)


# ---- ATTRIB and DEL --------------------------------------------------------------------

def test_read_only_file_is_kept_by_del_until_attrib_minus_r(disks):
    keys = "ATTRIB +R B.TXT\nDEL B.TXT\nATTRIB -r B.TXT\nDEL *.TXT\n"
    expected = (BANNER + "ATTRIB +R B.TXT\nB.TXT\n" + stats(1, 12)
                + "DEL B.TXT\nB.TXT Error\n" + stats(0, 0)
                + "ATTRIB -r B.TXT\nB.TXT\n" + stats(1, 12)
                + "DEL *.TXT\nA.TXT\nB.TXT\nLONG.TXT\nRO.TXT Error\n" + stats(3, 6 + 12 + 400))
    assert disks.session(keys) == expected
    assert disks.names("A") == ["RO.TXT", "SUB"]
    assert disks.get("A", "RO.TXT")[2]


def test_attrib_sets_and_clears_read_only(disks):
    keys = "ATTRIB +R *.TXT\nATTRIB -R RO.TXT\n"
    expected = (BANNER + "ATTRIB +R *.TXT\nA.TXT\nB.TXT\nLONG.TXT\nRO.TXT\n" + stats(4, A_ROOT_BYTES)
                + "ATTRIB -R RO.TXT\nRO.TXT\n" + stats(1, 10))
    assert disks.session(keys) == expected
    assert [disks.get("A", name)[2] for name, _, _, _ in A_FILES] == [True, True, True, False]


# ---- Directories and drives ------------------------------------------------------------

def test_directories_and_the_current_directory(disks):
    keys = ("C:\nMD NEW\nCD NEW\nPWD\nCOPY A:\\A.TXT\nCD ..\nRD NEW\nPWD\nDEL NEW\\A.TXT\nRD NEW\n"
            "MD E:\\DEEP\nMD E:\\DEEP\nCD E:\\DEEP\nPWD\nE:\nPWD\nCD NONE\nRD NONE\nA:\nPWD\n")
    expected = (BANNER + "C:\nMD NEW\nCD NEW\nPWD\nC:\\NEW\n"
                + "COPY A:\\A.TXT\nA.TXT\n" + stats(1, 6)
                + "CD ..\nRD NEW\nError\n"             # not empty
                + "PWD\nC:\\\n"
                + "DEL NEW\\A.TXT\nA.TXT\n" + stats(1, 6)
                + "RD NEW\n"
                + "MD E:\\DEEP\nMD E:\\DEEP\nError\n"  # exists
                + "CD E:\\DEEP\nPWD\nC:\\\n"            # CD changes E:'s directory, not the drive
                + "E:\nPWD\nE:\\DEEP\n"
                + "CD NONE\nError\nRD NONE\nError\n"
                + "A:\nPWD\nA:\\\n")
    assert disks.session(keys) == expected
    assert disks.names("C") == []
    assert disks.names("E") == ["DEEP"]


# ---- MEM and TIME ----------------------------------------------------------------------

# The host heap is 48 KiB; its one free block has 24 bytes of bookkeeping.
HOST_FREE_HEAP = 48 * 1024 - 24


def test_mem_is_the_same_after_file_commands(disks):
    mem = f"MEM\nFree heap memory (64KB max): {HOST_FREE_HEAP} bytes\n"
    keys = "MEM\nCOPY *.TXT E:\\\nTYPE A.TXT\nDIR\nDEL E:\\*.*\nMEM\n"
    transcript = disks.session(keys)
    assert transcript.startswith(BANNER + mem)
    assert transcript.endswith(mem)  # nothing leaked


def test_time(disks):
    # TIMEOUT runs TIME: the first name that is a prefix of the line.
    assert_transcript(disks, disks.session("TIME\nTIMEOUT\n"),
                      BANNER + "TIME\nYYYY-MM-DD HH:MM:SS\n" + NOW + "\n"
                      + "TIMEOUT\nYYYY-MM-DD HH:MM:SS\n" + NOW + "\n")


# ---- End of input, nothing mounted, failed write-back --------------------------------------

def test_end_of_input_acts_as_exit(disks):
    # The unfinished last line is not run; what came before is on the disk.
    keys = "MD A:\\LAST\nCOPY A.TXT A:\\LAST"
    assert disks.session(keys) == BANNER + keys
    assert disks.names("A", "LAST") == []
    assert "LAST" in disks.names("A")


def test_without_disks_every_command_fails_cleanly(disks):
    keys = "DIR\nPWD\nC:\nCOPY A.TXT B.TXT\nMD X\nMEM\nEXIT\n"
    transcript = disks.session(keys, args=())
    assert transcript == (BANNER + "DIR\n" + HEADER + "Error\n" + stats(0, 0)
                          + "PWD\n\nPathname is too long\n" + "C:\nError\n"
                          + "COPY A.TXT B.TXT\nError\n" + stats(0, 0) + "MD X\nError\n"
                          + f"MEM\nFree heap memory (64KB max): {HOST_FREE_HEAP} bytes\n" + "EXIT\n")


def refuse_writes_past_the_first_sector():
    """Like a write-protected disk: the images can be read, but every write
    past their first 512 bytes fails (the file size limit)."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))


def test_a_failed_write_back_is_reported(disks):
    # DEL must write the emptied entry to the disk before it frees the
    # file's clusters; when that write fails the file is still on the disk
    # and DEL says so. What stays in the engine's caches cannot be written
    # back either, so the shell says Error after the command, and at EXIT.
    run = disks.run("DEL A.TXT\nEXIT\n", args=("--fd0", "FDDA.IMG"), preexec_fn=refuse_writes_past_the_first_sector)
    assert run.returncode == 0
    assert run.stdout.decode() == BANNER + "DEL A.TXT\nA.TXT Error\n" + stats(0, 0) + "Error\nEXIT\nError\n"
    assert "A.TXT" in disks.names("A")
    disks.check()


# ---- The command line ------------------------------------------------------------------

USAGE = ("usage: quillon [--fd0 IMAGE] [--fd1 IMAGE] [--hd0 IMAGE] [--hd1 IMAGE] [--hd2 IMAGE] "
         "[--hd3 IMAGE]\n")

COMMAND_LINE_CASES = {
    "unknown option": (["--fd2", "FDDA.IMG"], "quillon: unknown option --fd2\n" + USAGE),
    "option without an image": (["--hd0"], "quillon: --hd0 needs an image file\n" + USAGE),
    "missing image": (["--fd0", "NONE.IMG"],
                      "quillon: --fd0 NONE.IMG: cannot be opened for reading and writing "
                      "(No such file or directory)\n"),
    "image of no whole sectors": (["--hd1", "odd.img"], None),
    "drive given twice": (["--fd0", "FDDA.IMG", "--fd0", "FDDB.IMG"], None),
    "a good image before a bad option": (["--fd0", "FDDA.IMG", "-x"], "quillon: unknown option -x\n" + USAGE),
}


@pytest.mark.parametrize("args,message", COMMAND_LINE_CASES.values(), ids=COMMAND_LINE_CASES.keys())
def test_bad_command_line_ends_before_anything_mounts(disks, args, message):
    (disks.folder / "odd.img").write_bytes(bytes(1000))
    before = (disks.folder / "FDDA.IMG").read_bytes()
    run = disks.run("DIR\nEXIT\n", args=args)
    assert run.returncode == 2
    assert run.stdout == b""  # the shell never started
    stderr = run.stderr.decode()
    if message is not None:
        assert stderr == message
    else:
        assert stderr.startswith(f"quillon: {args[-2]} {args[-1]}: ") and stderr.count("\n") == 1
    assert (disks.folder / "FDDA.IMG").read_bytes() == before


def test_help_option_prints_the_usage(disks):
    run = disks.run("", args=["--help"])
    assert (run.returncode, run.stdout.decode(), run.stderr) == (0, USAGE, b"")
