// Disk image files standing in for BIOS drives on the host.
//
// A set of image files is opened as a whole; each image is a plain file of
// 512-byte sectors, sector n at byte offset n x 512. The BIOS disk service
// emulation (host/biosdisk.h) finds a drive's image here with GetImage.
//
// Offsets are 64-bit (off_t with fseeko/ftello), so images of 2 GiB and more
// work; the engine's 32-bit sector numbers still reach only the first 2^32
// sectors (2 TiB) of an image.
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

// Closes every open image and drops the array; does nothing when no set is open.
void CloseImageFiles();

// The first opened image of Drive in set order, or none.
tBIOSDriveAndImageFile* GetImage(uint8 Drive);

// Size in bytes of an open host file, or -1 (also for none). Leaves the file
// position where it was.
off_t fsize(FILE* File);

}  // namespace lorvex
