// The BIOS disk services over disk image files: the same functions, argument
// and result types as the real-mode BIOS disk services, for the host.
//
// Drives 0x00 and 0x01 (floppies) and 0x80 to 0x83 (hard disks) exist when
// an image of the open set (host/diskimage.h) stands for them. Hard disks are
// addressed by LBA; floppies by cylinder, head and sector, as on a PC. One
// flat address space: buffers need no alignment and there is no DMA boundary.
//
// Every failure (no image, a sector outside the image, a CHS address outside
// the drive's geometry, a failed read or write of the image file) gives
// ior_ERR_IO; no other error code comes out of this module. Writes go
// straight into the image file: a write that returns ior_OK is in the file,
// where other programs see it.
#pragma once

#include <stddef.h>

#include "stdio/FATRecs.h"
#include "stdio/int13hmath.h"
#include "types.h"

namespace lorvex {

enum tBIOSDriveType : uint8 {
  bdt_NO_DRIVE = 0,
  bdt_REMOVABLE_NO_CHANGE_CTRL = 1,  // floppy without change line
  bdt_REMOVABLE_WITH_CHANGE_CTRL = 2,
  bdt_HARD_DRIVE = 3,
};

// The CHS helpers, BIOS_IsFloppyDisk and BIOS_IsHardDisk are the shared
// arithmetic of stdio/int13hmath.h.

// ---------------------------------------------------------------- drives

// Nothing to reset on an image: 1.
int BIOS_ResetFloppyDisk(uint8 Drive);
int BIOS_ResetHardDisk(uint8 Drive);
int BIOS_ResetDisk(uint8 Drive);
// Floppy numbers with an image: bdt_REMOVABLE_NO_CHANGE_CTRL; hard-disk
// numbers 0x80-0x83 with an image: bdt_HARD_DRIVE; else bdt_NO_DRIVE.
tBIOSDriveType BIOS_GetDriveType(uint8 Drive);
// For a known drive with an image: stores the highest head number and the
// packed highest cylinder/sectors per track, returns 1. Otherwise returns 0
// and stores nothing.
int BIOS_GetDriveParameters(uint8 Drive, uint8* pMaxHead, uint16* pMaxPackedCylSec);
// 1 for hard-disk numbers, 0 for floppy numbers, image or not.
int BIOS_IsExtendedRWSupported(uint8 Drive);
// Test hook, for showing how the layers above handle failing disks: from now
// on, transfers of Drive that reach sector ReadFromLBA (WriteFromLBA) or a
// later one fail with ior_ERR_IO, as a bad area of a disk would.
// NoFailingSector for both ends it.
inline constexpr uint32 NoFailingSector = 0xFFFFFFFF;
void BIOS_SetFailingSectors(uint8 Drive, uint32 ReadFromLBA, uint32 WriteFromLBA);
// Returns p: no memory region to avoid on the host.
void* AlignBuf(void* p, size_t size);
void* Far2Near(void* p, size_t size);

// ---------------------------------------------------------------- transfers

// SectorCount sectors at cylinder/head/sector of Drive's emulated geometry.
[[nodiscard]] tIORes BIOS_ReadSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, void* pBuf);
[[nodiscard]] tIORes BIOS_WriteSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount,
                                      const void* pBuf);
// SectorCount sectors from sector LBA of the image.
[[nodiscard]] tIORes BIOS_ExtendedReadSector(uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
[[nodiscard]] tIORes BIOS_ExtendedWriteSector(uint8 Drive, uint32 LBA, uint8 SectorCount, const void* pBuf);
// SectorCount sectors from drive-absolute sector LBA, the whole request in
// one transfer where its sectors lie together in the image: LBA on hard
// disks; on floppies each sector turned into cylinder/head/sector with pBPB's
// geometry (the volume's own), or the drive's when pBPB is none. A failure
// returns at once; the sectors before the failing one are transferred.
// SectorCount 0 transfers nothing and gives ior_OK.
[[nodiscard]] tIORes BIOS_ReadSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
[[nodiscard]] tIORes BIOS_WriteSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount,
                                         const void* pBuf);

}  // namespace lorvex
