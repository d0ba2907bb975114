"""A PC in qemu-system-i386 for the system tests, driven over QMP.

Keys go in with send-key; the 80x25 text screen is read from video memory
(character and attribute pairs at 0xB8000), mode 13h pixels from 0xA0000, the
video mode from the BIOS data area, and screendump gives a picture. Waiting is
always polling for an expected state with a deadline, never a fixed sleep.
"""

import json
import os
import socket
import subprocess
import tempfile
import time

TEXT_COLUMNS = 80
TEXT_ROWS = 25
MODE13_WIDTH = 320
MODE13_HEIGHT = 200

# Keys by the character they type, for send-key (qcodes). Shifted
# characters are not needed by the tests.
_QCODES = {
    " ": "spc", "\n": "ret", "\x1b": "esc", "-": "minus", ".": "dot",
    ",": "comma", "/": "slash", "\\": "backslash", ";": "semicolon",
    "=": "equal", "'": "apostrophe", "[": "bracket_left", "]": "bracket_right",
}


# Characters typed with the shift key held: the key that gives them unshifted.
_SHIFTED = {":": "semicolon", "*": "8", "+": "equal", "?": "slash", "_": "minus", "!": "1"}


# The block device name of the floppy in drive A:.
FLOPPY_ID = "floppy0"


class QemuError(Exception):
    pass


class Screen:
    """The 80x25 text screen: rows of characters and their attributes."""

    def __init__(self, raw):
        self.raw = raw
        self.rows = []
        self.attributes = []
        for r in range(TEXT_ROWS):
            cells = raw[r * TEXT_COLUMNS * 2:(r + 1) * TEXT_COLUMNS * 2]
            self.rows.append(bytes(cells[0::2]).decode("cp437"))
            self.attributes.append(bytes(cells[1::2]))

    def text(self):
        """The screen as text, trailing spaces removed from each row."""
        return "\n".join(row.rstrip() for row in self.rows).rstrip("\n")

    def cell(self, column, row):
        """(character, attribute) at the 1-based column and row."""
        return self.rows[row - 1][column - 1], self.attributes[row - 1][column - 1]

    def __str__(self):
        return self.text()


class Qemu:
    """One emulated PC; use as a context manager so qemu always ends."""

    def __init__(self, floppy=None, rtc_base=None, memory_mb=4, hard_disk=None, extra_args=()):
        self.workdir = tempfile.mkdtemp(prefix="lorvex-qemu-")
        self.qmp_path = os.path.join(self.workdir, "qmp.sock")
        args = ["qemu-system-i386", "-nodefaults", "-vga", "std", "-display", "none",
                "-m", str(memory_mb), "-no-reboot",
                "-qmp", f"unix:{self.qmp_path},server=on,wait=off"]
        if floppy:
            args += ["-drive", f"file={floppy},if=floppy,format=raw,index=0,id={FLOPPY_ID}", "-boot", "a"]
        if hard_disk:
            # The first hard disk, BIOS drive 80h.
            args += ["-drive", f"file={hard_disk},if=ide,format=raw,index=0"]
        if rtc_base:
            # clock=vm: the emulated clock runs with the emulated machine.
            args += ["-rtc", f"base={rtc_base},clock=vm"]
        args += list(extra_args)
        self.log_path = os.path.join(self.workdir, "qemu.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.sock = None
        self._buffer = b""
        self._connect()

    # ----------------------------------------------------------------- QMP

    def _connect(self, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise QemuError(f"qemu ended at start: {self._log_text()}")
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(self.qmp_path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                sock.close()
                if time.monotonic() > deadline:
                    raise QemuError("no QMP socket")
                time.sleep(0.05)
        sock.settimeout(timeout)
        self.sock = sock
        self._read_message()  # greeting
        self.qmp("qmp_capabilities")

    def _log_text(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def _read_message(self):
        while b"\n" not in self._buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise QemuError(f"QMP connection closed: {self._log_text()}")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)

    def qmp(self, command, **arguments):
        """Runs one QMP command and returns its result; events are skipped."""
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self._read_message()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise QemuError(f"{command}: {reply['error']}")

    # ------------------------------------------------------------ machine

    def read_memory(self, address, size):
        """size bytes of guest physical memory from address."""
        path = os.path.join(self.workdir, "memory.bin")
        self.qmp("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != size:
            raise QemuError(f"pmemsave gave {len(data)} of {size} bytes")
        return data

    def screen(self):
        """The text screen (page 0 of the colour text modes)."""
        return Screen(self.read_memory(0xB8000, TEXT_COLUMNS * TEXT_ROWS * 2))

    def video_mode(self):
        """The BIOS video mode (BIOS data area byte 49h)."""
        return self.read_memory(0x449, 1)[0]

    def frame_buffer(self):
        """The 320x200 pixels of mode 13h, row by row, one byte each."""
        return self.read_memory(0xA0000, MODE13_WIDTH * MODE13_HEIGHT)

    def screendump(self, path):
        """A picture of the display, as a PNG file."""
        self.qmp("screendump", filename=os.path.abspath(path), format="png")

    def send_key(self, *qcodes, hold_ms=50):
        """Presses the keys together (for example "shift", "a"), then lets go."""
        keys = [{"type": "qcode", "data": q} for q in qcodes]
        self.qmp("send-key", keys=keys, **{"hold-time": hold_ms})

    def type_text(self, text):
        """Types plain text: letters (unshifted), digits and a few punctuation keys."""
        for ch in text:
            if ch.isalnum():
                self.send_key(ch.lower())
            elif ch in _SHIFTED:
                self.send_key("shift", _SHIFTED[ch])
            else:
                self.send_key(_QCODES[ch])

    def change_floppy(self, image, read_only=False):
        """Exchanges the floppy in drive A: for `image`, as a person would
        (the drive's change line tells the BIOS)."""
        self.qmp("blockdev-change-medium", device=FLOPPY_ID, filename=str(image), format="raw",
                 **{"read-only-mode": "read-only" if read_only else "read-write"})

    def bios_ticks(self):
        """The BIOS timer count (BIOS data area 6Ch, 18.2 ticks a second)."""
        return int.from_bytes(self.read_memory(0x46C, 4), "little")

    def wait_guest_seconds(self, seconds, timeout=60):
        """Waits until `seconds` have passed on the PC's own clock."""
        start = self.bios_ticks()
        self.wait_until(lambda: self.bios_ticks() - start >= seconds * 18.2, timeout,
                        what=f"{seconds} s on the PC's clock")

    def is_halted(self):
        """True once the processor has stopped at a HLT."""
        return "HLT=1" in self.qmp("human-monitor-command", **{"command-line": "info registers"})

    # ------------------------------------------------------------ waiting

    def wait_until(self, probe, timeout=30, interval=0.1, what="condition"):
        """Polls probe() until it returns a true value, which it returns."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if self.process.poll() is not None:
                raise QemuError(f"qemu ended while waiting for {what}: {self._log_text()}")
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for {what}")
            time.sleep(interval)

    def wait_for_text(self, text, timeout=30):
        """Waits until text appears on the text screen; returns the screen."""
        def probe():
            screen = self.screen()
            return screen if text in screen.text() else None
        try:
            return self.wait_until(probe, timeout, what=repr(text))
        except TimeoutError:
            raise TimeoutError(f"{text!r} did not appear; screen:\n{self.screen()}") from None

    def wait_for_mode(self, mode, timeout=30):
        return self.wait_until(lambda: self.video_mode() == mode, timeout,
                               what=f"video mode {mode:#x}")

    # ------------------------------------------------------------ ending

    def close(self):
        if self.sock:
            try:
                self.qmp("quit")
            except (QemuError, OSError):
                pass
            self.sock.close()
            self.sock = None
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
