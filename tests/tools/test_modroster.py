"""modroster: command line, messages, exit codes and the command files it writes."""
import pytest

USAGE = (b"modroster.exe -<t|w> <objects list file> <lib command file>\n"
         b"-t selects Borland's TLIB librarian format for command file\n"
         b"-w selects Watcom's WLIB librarian format for command file\n"
         b"<objects list file> is input file with object file names, one or more per line\n"
         b"<lib command file> is output file with commands for the librarian\n")

# list contents -> (TLIB output, WLIB output)
CONVERSIONS = {
    "two on a line, one on the next": (
        b"a.obj b.obj\nc.obj\n",
        b"-+ a.obj &\n-+ b.obj &\n-+ c.obj\n", b"-+ a.obj\n-+ b.obj\n-+ c.obj\n"),
    "empty": (b"", b"\n", b"\n"),
    "all blank": (b" \t\r\n\n  \r\n\t", b"\n", b"\n"),
    "CR LF line ends": (
        b"a.obj\r\nb.obj\r\n", b"-+ a.obj &\n-+ b.obj\n", b"-+ a.obj\n-+ b.obj\n"),
    "no line feed after the last name": (
        b"a.obj\nb.obj", b"-+ a.obj &\n-+ b.obj\n", b"-+ a.obj\n-+ b.obj\n"),
    "one name": (b"only.obj", b"-+ only.obj\n", b"-+ only.obj\n"),
    "blanks before, between and after": (
        b"\n\n  \ta.obj \t \r\n\n b.obj  \n\n", b"-+ a.obj &\n-+ b.obj\n", b"-+ a.obj\n-+ b.obj\n"),
    "names copied byte for byte": (
        b"Sub\\Mixed.Obj a,b;c.o \x80\xff\x01.OBJ\n",
        b"-+ Sub\\Mixed.Obj &\n-+ a,b;c.o &\n-+ \x80\xff\x01.OBJ\n",
        b"-+ Sub\\Mixed.Obj\n-+ a,b;c.o\n-+ \x80\xff\x01.OBJ\n"),
}


@pytest.mark.parametrize("case", CONVERSIONS)
@pytest.mark.parametrize("option, dialect", [("-t", 0), ("-T", 0), ("-w", 1), ("-W", 1)])
def test_writes_the_commands_of_the_dialect(modroster, tmp_path, case, option, dialect):
    source, *expected = CONVERSIONS[case]
    (tmp_path / "objs.lst").write_bytes(source)
    result = modroster([option, "objs.lst", "lib.cmd"], tmp_path)
    assert (result.returncode, result.stdout) == (0, b"")
    assert (tmp_path / "lib.cmd").read_bytes() == expected[dialect]


def test_long_list_passes_whole_through_the_buffers(modroster, tmp_path):
    names = [f"module{i:04}.obj" for i in range(1500)]   # some 25 KB each way
    (tmp_path / "objs.lst").write_text("\r\n".join(names))
    assert modroster(["-t", "objs.lst", "lib.cmd"], tmp_path).returncode == 0
    expected = " &\n".join("-+ " + n for n in names) + "\n"
    assert (tmp_path / "lib.cmd").read_text() == expected


@pytest.mark.parametrize("args", [
    [], ["-t"], ["-t", "objs.lst"], ["-t", "objs.lst", "lib.cmd", "extra"],
    ["-x", "objs.lst", "lib.cmd"], ["/?"], ["--help"], ["-tw", "objs.lst", "lib.cmd"],
    ["t", "objs.lst", "lib.cmd"], ["-", "objs.lst", "lib.cmd"], ["", "objs.lst", "lib.cmd"],
], ids=repr)
def test_wrong_usage_prints_usage_and_touches_no_file(modroster, tmp_path, args):
    (tmp_path / "objs.lst").write_bytes(b"a.obj\n")
    result = modroster(args, tmp_path)
    assert (result.returncode, result.stdout) == (1, USAGE)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["objs.lst"]


def test_missing_list_leaves_the_command_file_created_and_empty(modroster, tmp_path):
    (tmp_path / "lib.cmd").write_bytes(b"old commands\n")
    result = modroster(["-w", "missing.lst", "lib.cmd"], tmp_path)
    assert (result.returncode, result.stdout) == (1, b"failed to open a file.\n")
    assert (tmp_path / "lib.cmd").read_bytes() == b""


@pytest.mark.parametrize("output", ["no/such/folder/lib.cmd", "."])
def test_unwritable_command_file_fails_and_keeps_the_list(modroster, tmp_path, output):
    (tmp_path / "objs.lst").write_bytes(b"a.obj\n")
    result = modroster(["-t", "objs.lst", output], tmp_path)
    assert (result.returncode, result.stdout) == (1, b"failed to open a file.\n")
    assert (tmp_path / "objs.lst").read_bytes() == b"a.obj\n"


def test_lost_output_on_a_full_disk_fails(modroster, tmp_path):
    (tmp_path / "objs.lst").write_bytes(b"a.obj\n")
    assert modroster(["-t", "objs.lst", "/dev/full"], tmp_path).returncode == 1
