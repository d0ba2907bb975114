"""The DOS builds of modroster and bootable, run in DOSBox, against the host
builds: the same command files byte for byte, the same messages (the DOS
builds end lines with CR LF), the same boot sectors written."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import dosbox

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
from floppy import boot_sector, fsck_clean, make_floppy, mtype  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("LORVEX_BUILD", ROOT / "build")).resolve()


def dos_program(name: str) -> Path:
    found = sorted((BUILD / "pc").rglob(name))
    if not found:
        pytest.fail(f"{name} is not built under {BUILD / 'pc'}")
    return found[0]


def host_program(name: str) -> Path:
    path = BUILD / name / name
    if not path.is_file():
        pytest.fail(f"{path} is not built")
    return path


def host_run(program: str, args, cwd: Path) -> subprocess.CompletedProcess:
    return subprocess.run([str(host_program(program)), *args], cwd=cwd, capture_output=True, timeout=30)


def unix_lines(dos_text: bytes) -> bytes:
    return dos_text.replace(b"\r\n", b"\n")


# ---- modroster -------------------------------------------------------------

LISTS = [
    b"a.obj b.obj\nc.obj\n",
    b"",
    b" \t\r\n\n  \r\n",
    b"a.obj\r\nb.obj\r\n",
    b"a.obj\nb.obj",
    b"Sub\\Mixed.Obj a,b;c.o \x80\xff\x01.OBJ\n",
    "\r\n".join(f"module{i:04}.obj" for i in range(1500)).encode(),   # past the buffers
]


def test_modroster_writes_what_the_host_build_writes(tmp_path):
    dos, host = tmp_path / "dos", tmp_path / "host"
    dos.mkdir(), host.mkdir()
    shutil.copy(dos_program("MODROSTR.COM"), dos / "MODROSTR.COM")
    commands = []
    for n, content in enumerate(LISTS):
        for folder in (dos, host):
            (folder / f"L{n}.LST").write_bytes(content)
        for option in ("-t", "-W"):
            out = f"{option[1].upper()}{n}.CMD"
            commands += [f"MODROSTR.COM {option} L{n}.LST {out} > {out[:-4]}.MSG",
                         *dosbox.record_exit_code(f"{out[:-4]}.RC")]
            assert host_run("modroster", [option, f"L{n}.LST", out], host).returncode == 0
    commands += ["MODROSTR.COM    -T  L0.LST   BLANKS.CMD",           # arguments split at any run of blanks
                 "MODROSTR.COM /? > USAGE.MSG", *dosbox.record_exit_code("USAGE.RC"),
                 "MODROSTR.COM -w NONE.LST EMPTY.CMD > NOLIST.MSG", *dosbox.record_exit_code("NOLIST.RC")]
    run = dosbox.run(dos, commands)

    for n in range(len(LISTS)):
        for dialect in "TW":
            assert run.read(f"{dialect}{n}.CMD") == (host / f"{dialect}{n}.CMD").read_bytes(), (dialect, n)
            assert (run.read(f"{dialect}{n}.MSG"), run.exit_code(f"{dialect}{n}.RC")) == (b"", 0)
    assert run.read("BLANKS.CMD") == (host / "T0.CMD").read_bytes()
    usage = host_run("modroster", ["/?"], host)
    assert (unix_lines(run.read("USAGE.MSG")), run.exit_code("USAGE.RC")) == (usage.stdout, 1)
    assert unix_lines(run.read("NOLIST.MSG")) == b"failed to open a file.\n"
    assert (run.exit_code("NOLIST.RC"), run.read("EMPTY.CMD")) == (1, b"")


# ---- bootable --------------------------------------------------------------

# (messages file, arguments): run in this order on both builds, A: and B: mounted.
BOOTABLE_RUNS = [
    ("USAGE.MSG", []),
    ("TARGET.MSG", ["BOOT.BIN", "c:"]),
    ("NOFILE.MSG", ["NONE.BIN", "a:"]),
    ("FAT16.MSG", ["FAT16.BIN", "a:"]),     # refused: A: is FAT12
    ("A.MSG", ["BOOT.BIN", "a:"]),
    ("B.MSG", ["SHORT.BIN", "B:"]),
]
README = b"Kept through the change of boot sector.\r\n"


def floppy_set(folder: Path):
    folder.mkdir()
    make_floppy(folder / "FDDA.IMG", 1440, files={"README.TXT": README})
    make_floppy(folder / "FDDB.IMG", 720, files={"README.TXT": README})
    (folder / "BOOT.BIN").write_bytes(boot_sector())
    (folder / "FAT16.BIN").write_bytes(boot_sector(fat_type=b"FAT16   "))
    (folder / "SHORT.BIN").write_bytes(boot_sector(label=b"LORVEX BOOT")[:100])


def test_bootable_installs_what_the_host_build_installs(tmp_path):
    dos, host = tmp_path / "dos", tmp_path / "host"
    floppy_set(dos), floppy_set(host)
    shutil.copy(dos_program("BOOTABLE.COM"), dos / "BOOTABLE.COM")
    # The images live in a folder of their own so that DOS sees them only as drives.
    images = tmp_path / "images"
    images.mkdir()
    for name in ("FDDA.IMG", "FDDB.IMG"):
        shutil.move(dos / name, images / name)
    run = dosbox.run(dos, [f"BOOTABLE.COM {' '.join(args)} > {out}" for out, args in BOOTABLE_RUNS],
                     floppies={"a": images / "FDDA.IMG", 1: images / "FDDB.IMG"})

    for out, args in BOOTABLE_RUNS:
        assert unix_lines(run.read(out)) == host_run("bootable", args, host).stdout, out
    assert run.read("A.MSG").endswith(b"Writing changed boot sector...\r\n  OK.\r\n")
    for name in ("FDDA.IMG", "FDDB.IMG"):
        assert (images / name).read_bytes() == (host / name).read_bytes(), name
        assert mtype(images / name, "README.TXT") == README
    assert fsck_clean(images / "FDDA.IMG")
    assert (images / "FDDB.IMG").read_bytes()[100:512] == bytes(412)


def test_bootable_tries_twice_on_a_drive_without_a_disk(tmp_path):
    # The error code is the emulator's own (the host build says 128, time-out).
    (tmp_path / "BOOT.BIN").write_bytes(boot_sector())
    shutil.copy(dos_program("BOOTABLE.COM"), tmp_path / "BOOTABLE.COM")
    run = dosbox.run(tmp_path, ["BOOTABLE.COM BOOT.BIN b: > NODISK.MSG"])
    lines = unix_lines(run.read("NODISK.MSG")).split(b"\n")
    error = lines[3]
    assert error.startswith(b"  An error occured. Error code: ") and error[32:].isdigit()
    assert lines == [b"Loading a boot sector file...", b"  OK.", b"Reading original boot sector...",
                     error, b"    trying again...", error, b"  Failed.", b""]
