#!/usr/bin/env bash
# Builds the demo hard disk from nothing:
#
#   MBR  entry 1: active primary FAT16 volume (C:), 32 MB
#        entry 2: extended partition holding one logical FAT32 volume (D:), 40 MB
#
# with the files and folders of images/demo-files/hdd-c and hdd-d on them
# (ARCHIVE\OLD.TXT on D: read-only). The classic layout on a 255-head,
# 63-sector geometry: volumes begin one track into their cylinder. The file
# is sparse (about 80 MB apparent size).
#
# Usage: images/demo-hdd.sh IMAGE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  echo "usage: $0 IMAGE" >&2
  exit 2
fi
image=$1
files=$here/demo-files

tmp=$(mktemp "$image.XXXXXX")
log=$(mktemp)
trap 'rm -f "$tmp" "$log"' EXIT
chmod 644 "$tmp"

cyl=16065          # sectors per cylinder: 255 x 63
c_cyls=4           # C: 4 cylinders (about 32 MB)
d_cyls=5           # D: 5 cylinders (about 40 MB): 512-byte clusters make it FAT32
c_start=63
c_size=$((c_cyls * cyl - 63))
ext_start=$((c_cyls * cyl))
d_start=$((ext_start + 63))
d_size=$((d_cyls * cyl - 63))
truncate -s $(((c_cyls + d_cyls) * cyl * 512)) "$tmp"
sfdisk -q "$tmp" <<PARTITIONS
label: dos
label-id: 0x4c564445
unit: sectors

start=$c_start, size=$c_size, type=6, bootable
start=$ext_start, size=$((d_cyls * cyl)), type=5
start=$d_start, size=$d_size, type=b
PARTITIONS

# format START SECTORS FAT-BITS OPTIONS...: a volume at START; hidden sectors
# are its absolute start. mkfs.fat counts in 1 KB blocks, so an odd size
# loses its last sector. Its warning about the whole file's size is expected.
format() {
  local start=$1 sectors=$2 bits=$3
  shift 3
  mkfs.fat -F "$bits" -S 512 -h "$start" --offset="$start" -M 0xF8 -g 255/63 -D 0x80 "$@" \
    "$tmp" $((sectors / 2)) >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
}
format $c_start $c_size 16 -s 4 -r 512 -i 4c564443
format $d_start $d_size 32 -s 1 -i 4c564444

# put START FOLDER: the folder's files and subfolders onto the volume at START.
put() {
  local target="$tmp@@$(($1 * 512))" folder=$2
  MTOOLS_SKIP_CHECK=1 mcopy -s -m -i "$target" "$folder"/* ::
}
put $c_start "$files/hdd-c"
put $d_start "$files/hdd-d"
MTOOLS_SKIP_CHECK=1 mattrib -i "$tmp@@$((d_start * 512))" +r ::ARCHIVE/OLD.TXT

mv "$tmp" "$image"
rm -f "$log"
trap - EXIT
