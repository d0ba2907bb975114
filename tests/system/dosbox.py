"""Runs DOS programs in DOSBox without a display, for the system tests.

    run = dosbox.run(folder, ["MODROSTR.COM -t L.TXT O.TXT > MSG.TXT",
                              *dosbox.record_exit_code("RC.TXT")],
                     floppies={"a": folder / "FDDA.IMG"})
    assert run.exit_code("RC.TXT") == 0

A generated configuration mounts `folder` as C: (or another letter),
imgmounts the floppy images (by drive letter, or by BIOS drive number only)
and hard-disk images, makes the folder's drive current, runs the commands
from its autoexec section and exits.
Results are what the commands leave behind: files in `folder` (output
redirected with ">") and the images. Nothing of the user's own DOSBox setup is
read or written: HOME points into a scratch folder beside the configuration.
"""
import os
import signal
import subprocess
import tempfile
from pathlib import Path

DOSBOX = "dosbox"

# A quiet, fast machine: no sound devices, no joystick, as many cycles as the
# host gives. Keys in `config` of run() override or add to these.
BASE_CONFIG = {
    "sdl": {"fullscreen": "false", "output": "surface", "autolock": "false"},
    "dosbox": {"machine": "svga_s3", "memsize": "16"},
    "cpu": {"core": "normal", "cputype": "auto", "cycles": "max"},
    "mixer": {"nosound": "true"},
    "midi": {"mpu401": "none", "mididevice": "none"},
    "sblaster": {"sbtype": "none"},
    "gus": {"gus": "false"},
    "speaker": {"pcspeaker": "false", "tandy": "off", "disney": "false"},
    "joystick": {"joysticktype": "none"},
    "serial": {"serial1": "disabled", "serial2": "disabled", "serial3": "disabled", "serial4": "disabled"},
    "dos": {"xms": "true", "ems": "true", "umb": "true", "keyboardlayout": "none"},
}

# Written by the last line of the autoexec: its presence shows that every
# command ran and DOSBox was not stopped on the way.
END_MARK = "DOSBOX.END"


class DosboxError(Exception):
    """DOSBox did not run the commands to their end; the message holds its log."""


class DosboxRun:
    """What a run left: its log and the mounted folder."""

    def __init__(self, folder: Path, log: str):
        self.folder = folder
        self.log = log

    def read(self, name: str) -> bytes:
        """A file the commands left in the mounted folder (DOS names are upper case)."""
        return (self.folder / name).read_bytes()

    def exit_code(self, name: str) -> int:
        """The exit code that record_exit_code(name) captured."""
        return int(self.read(name).split()[-1])


def record_exit_code(name: str, highest: int = 3) -> list:
    """Autoexec lines that keep the exit code of the command before them, up
    to `highest`, in file `name` of the current folder. The shell knows the
    code only through IF ERRORLEVEL (true for that code and above), and opens a
    redirection even when the condition fails, so each true test appends its
    number and the last line holds the code."""
    return [f"ECHO 0> {name}"] + [f"IF ERRORLEVEL {k} ECHO {k}>> {name}" for k in range(1, highest + 1)]


def _config_text(sections: dict, autoexec: list) -> str:
    lines = []
    for section, keys in sections.items():
        lines.append(f"[{section}]")
        lines += [f"{key}={value}" for key, value in keys.items()]
    lines.append("[autoexec]")
    lines += autoexec
    return "\n".join(lines) + "\n"


def _merged(config: dict) -> dict:
    sections = {section: dict(keys) for section, keys in BASE_CONFIG.items()}
    for section, keys in (config or {}).items():
        sections.setdefault(section, {}).update(keys)
    return sections


def run(folder: Path, commands: list, floppies: dict = None, config: dict = None,
        timeout: float = 120, hard_disks: dict = None, folder_drive: str = "C") -> DosboxRun:
    """Runs `commands` in DOSBox with `folder` as drive `folder_drive` (C:)
    and the floppy images of `floppies` imgmounted in their order. A key "a"
    or "b" mounts the image as that DOS drive; DOSBox then makes it BIOS
    drive 0 as well, whatever the letter, so the floppy mounted last by
    letter is the BIOS's drive A:. A key 0 or 1 mounts the image as that BIOS
    drive only, with no DOS drive letter: this is the one way to give the
    BIOS a drive B:. `hard_disks` maps a DOS drive letter, or a BIOS hard
    disk number (2 is BIOS drive 80h, 3 is 81h), to an image or to (image,
    the -size value of imgmount); without a size the image is taken as 255
    heads of 63 sectors. A letter makes DOSBox read the image's first
    partition as that drive; a number gives the disk to the BIOS only. DOSBox
    serves its hard disks through CHS only (no function 15h, no extended
    functions). The commands start on
    the folder's drive, which also keeps the end mark, so nothing but the
    commands touches an image through DOS. Returns when DOSBox has exited;
    raises DosboxError when it fails to start, ends early or is still
    running after `timeout` seconds (it is then killed)."""
    folder = Path(folder).resolve()
    (folder / END_MARK).unlink(missing_ok=True)
    autoexec = []
    for drive, disk in (hard_disks or {}).items():
        image, size = disk if isinstance(disk, tuple) else (disk, None)
        if size is None:
            size = f"512,63,255,{Path(image).stat().st_size // (512 * 63 * 255)}"
        no_file_system = " -fs none" if isinstance(drive, int) else ""
        autoexec.append(f'IMGMOUNT {drive} "{Path(image).resolve()}" -t hdd{no_file_system} -size {size}')
    autoexec.append(f'MOUNT {folder_drive} "{folder}"')
    for drive, image in (floppies or {}).items():
        no_file_system = " -fs none" if isinstance(drive, int) else ""
        autoexec.append(f'IMGMOUNT {drive} "{Path(image).resolve()}" -t floppy{no_file_system}')
    autoexec += [f"{folder_drive}:", "CD \\", *commands, f"ECHO end> {folder_drive}:\\{END_MARK}", "EXIT"]

    with tempfile.TemporaryDirectory(prefix="dosbox-") as scratch:
        conf = Path(scratch) / "dosbox.conf"
        conf.write_text(_config_text(_merged(config), autoexec))
        env = {**os.environ, "HOME": scratch, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
        process = subprocess.Popen([DOSBOX, "-conf", str(conf)], cwd=scratch, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            raise DosboxError(f"DOSBox still running after {timeout} s:\n{_tail(output)}")
    log = output.decode(errors="replace")
    if process.returncode != 0 or not (folder / END_MARK).exists():
        raise DosboxError(f"DOSBox ended (exit code {process.returncode}) before its last command:\n"
                          f"{_tail(output)}")
    (folder / END_MARK).unlink()
    return DosboxRun(folder, log)


def _tail(output: bytes, lines: int = 30) -> str:
    return "\n".join(output.decode(errors="replace").splitlines()[-lines:])
