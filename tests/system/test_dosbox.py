"""The DOSBox runner itself: a run that never ends is stopped and reported."""
import time

import pytest

import dosbox


def test_a_hanging_run_is_killed_and_reported(tmp_path):
    started = time.monotonic()
    with pytest.raises(dosbox.DosboxError, match="still running after 5 s"):
        dosbox.run(tmp_path, ["PAUSE"], timeout=5)   # waits for a key that never comes
    assert time.monotonic() - started < 30
    assert not (tmp_path / dosbox.END_MARK).exists()
