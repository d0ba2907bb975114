#!/usr/bin/env bash
# Builds a bootable FAT12 floppy image from nothing: mkfs.fat makes the
# filesystem, mcopy puts the files on it, and our boot sector is installed
# while the floppy keeps its own parameter block, set to start PROGRAM.
#
#   demo-floppy.sh [-s KB] IMAGE BOOTSECTOR PROGRAM FILE...
#
# KB is the floppy size (1440 by default; 720 gives a 720 KB floppy). PROGRAM
# is the 8.3 name of one of the FILEs (for example RTDEMO.COM).
set -euo pipefail

size=1440
if [ "${1:-}" = "-s" ]; then size=$2; shift 2; fi
if [ $# -lt 4 ]; then
  echo "usage: $0 [-s KB] IMAGE BOOTSECTOR PROGRAM FILE..." >&2
  exit 2
fi
image=$1 boot=$2 program=$3
shift 3

if [ "$(stat -c %s "$boot")" -ne 512 ]; then
  echo "$0: $boot is not one 512-byte sector" >&2
  exit 1
fi

# The program's name as a directory entry stores it: 8 + 3 characters,
# upper case, padded with spaces.
name=${program^^}
base=${name%%.*}
ext=
[ "$base" != "$name" ] && ext=${name#*.}
if [ -z "$base" ] || [ ${#base} -gt 8 ] || [ ${#ext} -gt 3 ] || [[ $ext == *.* ]]; then
  echo "$0: $program is not an 8.3 file name" >&2
  exit 1
fi
entry_name=$(printf '%-8s%-3s' "$base" "$ext")

tmp=$(mktemp -u "$image.XXXXXX")
trap 'rm -f "$tmp"' EXIT
mkfs.fat -C -F 12 -n LORVEX "$tmp" "$size" >/dev/null
mcopy -i "$tmp" "$@" ::

# Our code: the jump at 0..2 and everything from 3Eh on; bytes 3..3Dh stay
# the floppy's parameter block. Then the program's name at 1F3h.
dd if="$boot" of="$tmp" bs=1 count=3 conv=notrunc status=none
dd if="$boot" of="$tmp" bs=1 skip=$((0x3E)) seek=$((0x3E)) count=$((512 - 0x3E)) conv=notrunc status=none
printf '%s' "$entry_name" | dd of="$tmp" bs=1 seek=$((0x1F3)) conv=notrunc status=none

if ! mdir -i "$tmp" -b "::$program" >/dev/null 2>&1; then
  echo "$0: $program is not among the files put on the floppy" >&2
  exit 1
fi
mv "$tmp" "$image"
trap - EXIT
