"""imgprobe as its users run it: a full run on a fresh self-check set, single
cases, wrong arguments and a missing image."""

import os
import re
import subprocess

import pytest

from conftest import check_images

IMGPROBE = os.path.abspath(os.environ["IMGPROBE"])  # run in other folders

CASES = [
    (101, "dir: rd\\1,\\1, md\\1,\\1, rd\\1,\\1, md\\1, rd\\1"),
    (102, "dir: md\\badname"),
    (103, "dir: rd\\badname"),
    (104, "dir: md\\1, rd\\1\\2,\\1\\2, md\\1\\2,\\1\\2, rd\\1\\2,\\1\\2, md\\1\\2, rd\\1, rd\\1\\2, rd\\1"),
    (105, "dir: md\\1, md\\1\\2, rd\\1\\2\\3,\\1\\2\\3, md\\1\\2\\3,\\1\\2\\3, rd\\1\\2\\3,\\1\\2\\3, md\\1\\2\\3, "
          "rd\\1\\2, rd\\1, rd\\1\\2\\3, rd\\1\\2, rd\\1"),
    (106, "dir: md\\l1,cd\\l,\\l11,\\l1, rd\\l1,..\\l1,.,.. cd..,rd\\l1"),
    (107, "dir: md\\l1,cd\\l, md\\0...256, rd\\0...256, cd..,rd\\l1"),
    (108, "dir: md\\1-max, rd\\1-max"),
    (109, "dir: md\\1\\2\\3, cd\\1\\2\\3, cd..\\..\\.., rd1\\2\\3"),
    (110, "dir: md\\1,fopen1\\1,1\\2,...,readdir,unlink1\\1,1\\2,...,rd\\1"),
    (111, "dir: stat, access, chmod, utime"),
    (112, "dir: get/set disk"),
    (113, "dir: md"),
    (114, "dir: readdir,rd"),
    (115, "dir: readdir"),
    (201, "file: open\\badname"),
    (202, "file: r/w 1 char"),
    (203, "file: read various sizes forward"),
    (204, "file: seek forward"),
    (205, "file: stat, access, chmod, utime"),
    (206, "file: open same file twice"),
    (301, "file/dir: file operations on dirs & vice versa"),
]

USAGE = ("\nUsage:\n  imgprobe <test case number>\nOR\n  imgprobe all\nTest Cases:\n"
         + "".join(f"{number:5}: {description}\n" for number, description in CASES) + "\n")

# The drives of the self-check set as case 112 reports them: letter, cluster
# size, clusters as fsck.fat counts them, free clusters (all of them on a fresh
# set but for the FAT32 root directory's).
DRIVES = [("A", 512, 2847, 2847), ("B", 1024, 713, 713), ("C", 2048, 8007, 8007),
          ("D", 1024, 7952, 7952), ("E", 512, 78994, 78993), ("F", 2048, 20016, 20016),
          ("G", 4096, 1993, 1993)]


def run(folder, *args):
    return subprocess.run([IMGPROBE, *args], cwd=folder, capture_output=True, text=True, timeout=600)


def heading(number):
    return f"Test case {number}: {dict(CASES)[number]}\n"


def summary(executed, passed):
    return f"\nTest cases:\nExecuted: {executed}, Passed: {passed}, Failed: {executed - passed}\n\n"


def test_full_run_passes_every_case_and_leaves_clean_volumes(image_set):
    result = run(image_set, "all")
    drive_table = "".join(f"Disk '{letter}':\n  ClusterSize: {size}\n  TotalClusterCount: {total}\n"
                          f"  TotalFreeClusterCount: {free}\n\n" for letter, size, total, free in DRIVES)
    expected = "".join(heading(number) + (drive_table if number == 112 else "") + "Test case passed\n\n"
                       for number, _ in CASES) + summary(22, 22)
    assert result.stdout == expected
    assert result.returncode == 0
    report = check_images(image_set)
    assert report.count(": clean") == len(DRIVES), report


def test_one_case_runs_alone(image_set):
    result = run(image_set, "206")
    assert result.stdout == heading(206) + "Test case passed\n\n" + summary(1, 1)
    assert result.returncode == 0


def test_number_is_read_up_to_its_digits(image_set):
    result = run(image_set, "101abc")
    assert result.stdout == heading(101) + "Test case passed\n\n" + summary(1, 1)
    assert result.returncode == 0


@pytest.mark.parametrize("args", [[], ["101", "102"]])
def test_wrong_argument_count_shows_usage(image_set, args):
    result = run(image_set, *args)
    assert result.stdout == USAGE
    assert result.returncode == 1


@pytest.mark.parametrize("argument", ["Al", "999", "all1", ""])
def test_wrong_case_number_shows_usage(image_set, argument):
    result = run(image_set, argument)
    assert result.stdout == f"Wrong test case number {argument}\n" + USAGE
    assert result.returncode == 1


def test_missing_image_fails_every_mount(image_set):
    os.remove(image_set / "HDD0.IMG")
    result = run(image_set, "all")
    expected = "".join(heading(number) + "Failed to \"mount\" one of FAT disk image files!\n"
                       for number, _ in CASES) + summary(22, 0)
    assert result.stdout == expected
    assert result.returncode == 1


def test_failed_check_names_its_line_and_code(image_set):
    # 114 expects the directory 113 leaves on D:; alone it finds D: empty.
    result = run(image_set, "114")
    lines = result.stdout.splitlines()
    assert lines[0] == heading(114).rstrip("\n")
    assert re.fullmatch(r"Error in file `TestDir\.cpp' on line \d+ \(res=4\)!", lines[1]), result.stdout
    assert result.stdout.endswith("Test case failed\n\n" + summary(1, 0))
    assert result.returncode == 1
