#!/usr/bin/env bash
# Builds a bootable FAT12 floppy image from nothing: mkfs.fat makes the
# filesystem, mcopy puts the files on it, and our boot sector is installed
# by our own `bootable` tool, which keeps the floppy's parameter block; the
# boot sector is set to start PROGRAM.
#
#   demo-floppy.sh [-s KB] [-b BOOTABLE] IMAGE BOOTSECTOR PROGRAM FILE...
#
# KB is the floppy size (1440 by default; 720 gives a 720 KB floppy). BOOTABLE
# is the host build of the bootable tool (default: build/bootable/bootable).
# PROGRAM is the 8.3 name of one of the FILEs (for example RTDEMO.COM).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

size=1440
bootable=$root/build/bootable/bootable
while [ $# -gt 0 ]; do
  case $1 in
    -s) size=$2; shift 2 ;;
    -b) bootable=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 4 ]; then
  echo "usage: $0 [-s KB] [-b BOOTABLE] IMAGE BOOTSECTOR PROGRAM FILE..." >&2
  exit 2
fi
if [ ! -x "$bootable" ]; then
  echo "$0: $bootable is not built" >&2
  exit 1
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
work=$(mktemp -d)
trap 'rm -rf "$tmp" "$work"' EXIT
# No volume label: bootable gives the floppy the boot sector's label
# ("NO NAME"), which then agrees with the root directory (no label entry).
mkfs.fat -C -F 12 "$tmp" "$size" >/dev/null
mcopy -i "$tmp" "$@" ::

# The boot sector names the program it starts at 1F3h.
cp "$boot" "$work/BOOT.BIN"
printf '%s' "$entry_name" | dd of="$work/BOOT.BIN" bs=1 seek=$((0x1F3)) conv=notrunc status=none
# bootable works on drive A:, which on the host is FDDA.IMG in the current folder.
ln -s "$(realpath "$tmp")" "$work/FDDA.IMG"
out=$(cd "$work" && "$bootable" BOOT.BIN a:)
if [[ $out != *$'Writing changed boot sector...\n  OK.' ]]; then
  printf '%s: bootable failed:\n%s\n' "$0" "$out" >&2
  exit 1
fi

if ! mdir -i "$tmp" -b "::$program" >/dev/null 2>&1; then
  echo "$0: $program is not among the files put on the floppy" >&2
  exit 1
fi
mv "$tmp" "$image"
rm -rf "$work"
trap - EXIT
