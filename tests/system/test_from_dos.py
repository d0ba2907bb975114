"""Programs started from DOS (DOSBox). With no marker from a boot sector the
start-up takes the DOS path: rtdemo runs through every step with keys typed
in advance and returns to DOS through interrupt 21h function 4Ch with exit
code 0, so the batch goes on after it."""
import shutil

import dosbox
import pcbuild


def test_rtdemo_returns_to_dos(tmp_path):
    for name in ("RTDEMO.COM", "KEYS.COM"):
        shutil.copyfile(pcbuild.pc_file(name), tmp_path / name)
    # A key after the clock, one for the graphics demo, an echoed key, Up
    # (0 and 72, both echoed) and ESC.
    run = dosbox.run(tmp_path, ["KEYS ab x\\u\\e", *dosbox.record_exit_code("KEYS.TXT"),
                                "RTDEMO", *dosbox.record_exit_code("RC.TXT"),
                                "ECHO returned> BACK.TXT"], timeout=120)
    assert run.exit_code("KEYS.TXT") == 0
    assert run.exit_code("RC.TXT") == 0
    assert run.read("BACK.TXT").strip() == b"returned"


def test_startup_from_dos(tmp_path):
    # SMOKE.COM ends with its failed check's number as exit code; from C:
    # the drive hint must be 2, and int86x must come back from interrupt
    # 25h with the stack balanced.
    shutil.copyfile(pcbuild.pc_file("SMOKE.COM"), tmp_path / "SMOKE.COM")
    run = dosbox.run(tmp_path, ["SMOKE", *dosbox.record_exit_code("RC.TXT", highest=15)], timeout=60)
    assert run.exit_code("RC.TXT") == 0


def test_startup_refuses_too_little_memory(tmp_path):
    # LOADFIX takes all but about 40 KiB of conventional memory, less than
    # the 64 KiB data segment: the start-up says so and ends with exit code 1.
    shutil.copyfile(pcbuild.pc_file("SMOKE.COM"), tmp_path / "SMOKE.COM")
    run = dosbox.run(tmp_path, ["LOADFIX -590", "SMOKE", *dosbox.record_exit_code("RC.TXT"), "LOADFIX -f"],
                     timeout=60)
    assert run.exit_code("RC.TXT") == 1
