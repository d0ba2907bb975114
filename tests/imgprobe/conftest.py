"""Fixtures of the imgprobe acceptance tests and the mtools cross-checks.

Run by ctest with IMGPROBE and FATXCHECK naming the programs, LORVEX_SELFCHECK_DIR
the built self-check set and LORVEX_IMAGES_SCRIPTS the images/ folder.
"""

import os
import subprocess

import pytest

IMAGES = ("FDDA.IMG", "FDDB.IMG", "HDD0.IMG", "HDD1.IMG")
SCRIPTS = os.environ.get("LORVEX_IMAGES_SCRIPTS",
                         os.path.join(os.path.dirname(__file__), "..", "..", "images"))


@pytest.fixture
def image_set(tmp_path):
    """A folder holding a fresh copy of the self-check set."""
    subprocess.run([os.path.join(SCRIPTS, "fresh-copy"), str(tmp_path)], check=True)
    return tmp_path


def check_images(folder):
    """Runs fsck.fat -n on every volume of the four images; returns its report."""
    run = subprocess.run([os.path.join(SCRIPTS, "check-image")] + [str(folder / i) for i in IMAGES],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout
