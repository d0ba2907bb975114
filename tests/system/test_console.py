"""The console functions on an emulated PC (qemu), read back from video
memory: CONSOLE.COM writes with cprintf and putch, then shows the code of
every key getch gives."""
import pcbuild
from qemu import Qemu

GREY = 0x07
YELLOW_ON_BLUE = 0x1E
WHITE_ON_RED = 0x4F


def test_console_output_and_keys(tmp_path):
    image = pcbuild.make_floppy(tmp_path / "console.img", "CONSOLE.COM", [pcbuild.pc_file("CONSOLE.COM")])
    with Qemu(image) as pc:
        screen = pc.wait_for_text("keys:")
        # cprintf sends the line feed bare: b goes one row down, not to column 1.
        assert [screen.cell(1, 1), screen.cell(2, 2)] == [("a", YELLOW_ON_BLUE), ("b", YELLOW_ON_BLUE)]
        assert screen.cell(1, 2) == (" ", GREY)
        # Carriage return and line feed move the cursor without painting;
        # Z is painted in the current attribute.
        assert screen.cell(5, 5) == (" ", GREY)
        assert screen.cell(1, 5) == (" ", GREY)
        assert screen.cell(1, 6) == ("Z", WHITE_ON_RED)

        # Up is 0 then its scan code 72, with kbhit 1 in between; Ctrl-Break
        # is 3; a letter its code; ESC ends the program's loop.
        for key in (["up"], ["ctrl", "pause"], ["a"], ["esc"]):
            pc.send_key(*key)
        screen = pc.wait_for_text(" end")
    assert screen.rows[7].rstrip() == "keys: 0 k1 72 3 97 27 end"
