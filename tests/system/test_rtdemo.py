"""rtdemo booted by our boot sector from the demo floppy that starts it, on an
emulated PC (qemu): each screen is read from video memory as the program
goes on."""
import datetime
import re

import pytest

import pcbuild
from qemu import Qemu

GRAPHICS_PROMPT = "press a key for graphics demo. to exit graphics demo press ESC..."

TABLE = [
    "[c][string]",
    "[     123][    -123]",
    "[     123][    -123]",
    "[    +123][    -123]",
    "[00000123][-0000123]",
    "[ 0000123][-0000123]",
    "[+0000123][-0000123]",
    "[123     ][-123    ]",
    "[ 123    ][-123    ]",
    "[+123    ][-123    ]",
    "[32767][7FFF][77777]",
]

WHITE_ON_BLUE = 0x17
BLUE_ON_RED = 0x41


def boot(tmp_path, rtc_base="2024-02-29T13:45:30"):
    return Qemu(pcbuild.fresh_rtdemo_floppy(tmp_path), rtc_base=rtc_base)


def to_graphics_prompt(pc):
    pc.wait_for_text("press a key...")
    pc.send_key("a")
    return pc.wait_for_text(GRAPHICS_PROMPT)


# The emulated clock, and what the demo must show for it: the leap day of a
# leap year, and a New Year's Day that is a Sunday (day of year and of week 0).
@pytest.mark.parametrize("rtc_base", ["2024-02-29T13:45:30", "2023-01-01T08:00:00"])
def test_first_screen_shows_free_memory_and_the_clock(tmp_path, rtc_base):
    with boot(tmp_path, rtc_base) as pc:
        screen = pc.wait_for_text("press a key...")
    lines = screen.text().splitlines()
    start = lines.index(next(line for line in lines if line.startswith("free memory:")))
    lines = lines[start:]

    free = int(re.fullmatch(r"free memory: (\d+) bytes", lines[0]).group(1))
    print(f"rtdemo free memory at start: {free} bytes")
    # Untouched heap: one block from the end of static data to the stack.
    expected = (pcbuild.DATA_SEGMENT - pcbuild.DEFAULT_STACK - pcbuild.static_data_size("RTDEMO.COM")
                - pcbuild.HEAP_BLOCK_OVERHEAD)
    assert free == expected
    assert free >= 48128

    assert lines[1:3] == ["Current Date and Time:", "YYYY-MM-DD HH:MM:SS | DOY DOW F"]
    shown = datetime.datetime.strptime(lines[3][:19], "%Y-%m-%d %H:%M:%S")
    base = datetime.datetime.fromisoformat(rtc_base)
    assert base <= shown <= base + datetime.timedelta(seconds=60)
    day_of_year = shown.timetuple().tm_yday - 1
    day_of_week = (shown.weekday() + 1) % 7  # from Sunday
    assert lines[3] == f"{shown:%Y-%m-%d %H:%M:%S} | {day_of_year:3} {day_of_week:3} 0"
    assert lines[4:] == ["", "press a key..."]


def test_coloured_text_and_formatted_output_table(tmp_path):
    with boot(tmp_path) as pc:
        screen = to_graphics_prompt(pc)
        pc.screendump(tmp_path / "table.png")
    rows = [row.rstrip() for row in screen.rows]
    # HW! is written at column 39 of row 12; the line feed that ends the
    # prompt on the last row scrolls the screen up by one, so while the
    # prompt waits HW! stands on row 11, the table below it, the prompt on
    # row 24 and the cursor's empty row 25 at the bottom.
    assert rows[:10] == [""] * 10
    assert rows[10] == " " * 38 + "HW!"
    assert rows[11:22] == TABLE
    assert rows[22:25] == ["", GRAPHICS_PROMPT, ""]
    for column in (39, 40, 41):
        assert screen.cell(column, 11)[1] == BLUE_ON_RED
    # Everything else the demo cleared or wrote is white on blue.
    for row in range(1, 25):
        for column in range(1, 81):
            if row == 11 and column in (39, 40, 41):
                continue
            assert screen.cell(column, row)[1] == WHITE_ON_BLUE, (column, row)


def pattern():
    return bytes((x ^ y) & 0x7F for y in range(200) for x in range(320))


def glyph_cell(frame, n):
    """The 8x8 pixels of character cell n of the top row in mode 13h."""
    return [frame[y * 320 + 8 * n:y * 320 + 8 * n + 8] for y in range(8)]


def test_graphics_pattern_key_echo_and_escape(tmp_path):
    expected = pattern()
    with boot(tmp_path) as pc:
        to_graphics_prompt(pc)
        pc.send_key("b")
        pc.wait_for_mode(0x13)
        pc.wait_until(lambda: pc.frame_buffer() == expected, timeout=60, what="the pattern")
        pc.screendump(tmp_path / "pattern.png")

        # Keys are echoed at the cursor, top left, in the console's colour.
        pc.send_key("x")
        pc.wait_until(lambda: glyph_cell(pc.frame_buffer(), 0) != glyph_cell(expected, 0), what="echo of x")
        pc.send_key("shift", "h")
        pc.wait_until(lambda: glyph_cell(pc.frame_buffer(), 1) != glyph_cell(expected, 1), what="echo of H")
        # Up is an extended key: getch gives 0 (an empty glyph), then its
        # scan code 72, which echoes as H.
        pc.send_key("up")
        pc.wait_until(lambda: glyph_cell(pc.frame_buffer(), 3) != glyph_cell(expected, 3), what="echo of Up")
        frame = pc.frame_buffer()
        cells = [glyph_cell(frame, n) for n in range(4)]
        for cell in cells:
            assert set(b"".join(cell)) <= {0, WHITE_ON_BLUE}
        assert WHITE_ON_BLUE in b"".join(cells[0])
        assert cells[0] != cells[1]
        assert b"".join(cells[2]) == bytes(64)
        assert cells[3] == cells[1]
        # Nothing else of the pattern changed.
        assert frame[8 * 320:] == expected[8 * 320:]
        assert all(frame[y * 320 + 32:(y + 1) * 320] == expected[y * 320 + 32:(y + 1) * 320] for y in range(8))

        pc.send_key("esc")
        pc.wait_for_mode(3)
        # Loaded by a boot sector, the program halts after main.
        pc.wait_until(pc.is_halted, what="the halt after main")
