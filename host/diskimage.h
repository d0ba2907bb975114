// Disk image files standing in for BIOS drives on the host.
//
// A set of image files is opened as a whole; each image is a plain file of
// 512-byte sectors, sector n at byte offset n x 512. The BIOS disk service
// emulation (host/biosdisk.h) finds a drive's image here with GetImage.
//
// Offsets are 64-bit (off_t), so images of 2 GiB and more work; the engine's
// 32-bit sector numbers still reach only the first 2^32 sectors (2 TiB) of an
// image. Transfers use the file's descriptor (host/biosdisk.cpp), never the
// stream's buffer, so nothing waits in the process to be written.
#pragma once

#include <stdio.h>
#include <sys/types.h>

#include "types.h"

namespace lorvex {

// One entry of an image set, given by whoever opens the set.
struct tBIOSDriveAndImageFileName {
  uint8 BIOSDrive;        // 0x00 and 0x01 floppies, 0x80 and up hard disks
  const char* pFileName;  // opened unchanged: relative names resolve against the current directory
};

// One opened image.
struct tBIOSDriveAndImageFile {
  uint8 BIOSDrive;
  FILE* pFile;          // none once closed
  uint32 SectorsCount;  // whole sectors of the file (at most 0xFFFFFFFF)
};

// The open set: a heap array in set order, and its length (0 whenever no set is open).
extern tBIOSDriveAndImageFile* pBIOSDriveAndImageFile;
extern uint BIOSDriveAndImageFileCount;

// Opens every image of the set for reading and writing ("r+b": an image is
// never created or truncated). Every entry is attempted. Returns 1 when all
// of them opened and their sizes could be taken; otherwise closes whatever
// opened and returns 0. Also 0, opening nothing, for no set, an empty set, a
// set already open or a failed allocation.
int OpenImageFiles(const tBIOSDriveAndImageFileName* pImages, uint Count);

// Closes every open image and drops the array; does nothing when no set is
// open. Returns 1, or 0 when the host reported an error closing an image
// (the last chance for it to report a write it had not yet made).
int CloseImageFiles();

// What AttachImageFile found.
enum tAttachResult : uint8 {
  iar_OK = 0,
  iar_BAD_DRIVE,     // not one of 0x00, 0x01, 0x80 to 0x83
  iar_DRIVE_TAKEN,   // an image already stands for the drive
  iar_CANNOT_OPEN,   // the host could not open it for reading and writing (see errno)
  iar_EMPTY,         // no sector in it
  iar_NOT_SECTORS,   // its size is not a whole number of 512-byte sectors
  iar_NO_MEM,
};

// Adds one image to the open set (opening a set if none is open) as BIOS
// drive Drive, for "r+b" like OpenImageFiles. A file of odd size is refused
// rather than cut to whole sectors: it is unlikely to be a disk. On failure
// nothing changes, so the other drives still mount.
tAttachResult AttachImageFile(uint8 Drive, const char* pFileName);
// A short text for a result ("cannot be opened", ...), for the program's message.
const char* AttachResultText(tAttachResult Result);

// The first opened image of Drive in set order, or none.
tBIOSDriveAndImageFile* GetImage(uint8 Drive);

// Size in bytes of an open host file, or -1 (also for none). Leaves the file
// position where it was.
off_t fsize(FILE* File);

}  // namespace lorvex
