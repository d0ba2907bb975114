"""Runs the host builds of modroster and bootable.

ctest passes the binaries in MODROSTER and BOOTABLE; run by hand, the tests
look for them in the build folder named by LORVEX_BUILD (default: build/).
"""
import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def _binary(variable: str, name: str) -> Path:
    if variable in os.environ:
        return Path(os.environ[variable]).resolve()
    return Path(os.environ.get("LORVEX_BUILD", ROOT / "build")).resolve() / name / name


def _runner(binary: Path):
    if not binary.is_file():
        pytest.fail(f"{binary} is not built")

    def run(args, cwd, env=None):
        return subprocess.run([str(binary), *args], cwd=cwd, capture_output=True, timeout=30,
                              env={**os.environ, **(env or {})})
    return run


@pytest.fixture
def modroster():
    return _runner(_binary("MODROSTER", "modroster"))


@pytest.fixture
def bootable():
    return _runner(_binary("BOOTABLE", "bootable"))
