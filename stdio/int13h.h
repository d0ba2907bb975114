// The BIOS disk services: sector transfers on BIOS drives (interrupt 13h)
// in cylinder/head/sector and in extended (LBA) form, with retries.
//
// The library instance (stdio/mystdio.cpp) reaches the disks only through
// BIOS_ReadSectorLBA, BIOS_WriteSectorLBA and BIOS_GetDriveType; the rest
// serves those three. The PC build issues interrupt 13h; the host build has
// the same functions over disk image files (host/biosdisk.h), so everything
// above this layer is one source. A buffer handed down is a tFarBuf, made
// from a near buffer with Near2Far: a segment:offset pair on the PC, a plain
// pointer on the host.
#pragma once

#include <stddef.h>

#include "stdio/FATRecs.h"
#include "stdio/int13hmath.h"
#include "types.h"

#if __STDC_HOSTED__

#include "host/biosdisk.h"

namespace lorvex {

using tFarBuf = void*;
inline tFarBuf Near2Far(void* p) { return p; }

}  // namespace lorvex

#else

namespace lorvex {

enum tBIOSDriveType : uint8 {
  bdt_NO_DRIVE = 0,
  bdt_REMOVABLE_NO_CHANGE_CTRL = 1,  // floppy without change line
  bdt_REMOVABLE_WITH_CHANGE_CTRL = 2,
  bdt_HARD_DRIVE = 3,
};

using tFarBuf = tFarPtr;
// The near buffer p of the data segment as a far address (DS:p).
tFarPtr Near2Far(void* p);

// The disk address packet of the extended functions 42h and 43h.
#pragma pack(push, 1)
struct tInt13hExtRWPacket {
  uint8 SizeOfThisPacket;  // 16
  uint8 Reserved;          // 0
  uint16 BlocksCount;
  tFarPtr pDataBuffer;     // offset, then segment
  uint32 LoLBA;
  uint32 HiLBA;            // always 0
};
#pragma pack(pop)
static_assert(sizeof(tInt13hExtRWPacket) == 16);
static_assert(offsetof(tInt13hExtRWPacket, pDataBuffer) == 4 && offsetof(tInt13hExtRWPacket, LoLBA) == 8);

// Function 00h for floppy (hard-disk) numbers only: 1 when the reset
// succeeded; 0, without asking the BIOS, for a number of the other kind.
int BIOS_ResetFloppyDisk(uint8 Drive);
int BIOS_ResetHardDisk(uint8 Drive);
int BIOS_ResetDisk(uint8 Drive);
// Function 08h: the highest head number and the packed highest
// cylinder/sector, stored also when the BIOS reports failure. 1 on success.
int BIOS_GetDriveParameters(uint8 Drive, uint8* pMaxHead, uint16* pMaxPackedCylSec);
// Function 15h: bdt_NO_DRIVE for an unknown type. When the BIOS fails the
// call (one without function 15h), function 08h decides: bdt_HARD_DRIVE or
// bdt_REMOVABLE_NO_CHANGE_CTRL for a drive it describes, else bdt_NO_DRIVE.
tBIOSDriveType BIOS_GetDriveType(uint8 Drive);
// The 512-byte window of a BufSize-byte area that does not cross a 64 KiB
// physical boundary (see AlignPhysAddr), normalised.
tFarPtr AlignBuf(tFarPtr pBuf, size_t BufSize);
// Up to 5 attempts of function 02h (03h), with a reset after each failure:
// ior_OK; ior_ERR_MEDIA_CHANGED at once for status 06h; ior_ERR_IO.
[[nodiscard]] tIORes BIOS_ReadSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, tFarPtr pBuf);
[[nodiscard]] tIORes BIOS_WriteSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, tFarPtr pBuf);
// Function 41h, asked afresh each time; 0 for floppy numbers without asking.
int BIOS_IsExtendedRWSupported(uint8 Drive);
// Up to 5 attempts of function 42h (43h), results as for BIOS_ReadSector.
[[nodiscard]] tIORes BIOS_ExtendedReadSector(uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf);
[[nodiscard]] tIORes BIOS_ExtendedWriteSector(uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf);
// SectorCount sectors from drive-absolute sector LBA, one BIOS call per
// sector through a bounce area that never crosses a 64 KiB boundary:
// extended functions when the drive has them, else CHS with pBPB's geometry
// (or the drive's, from function 08h, when pBPB is none). The first failure
// is returned at once; the sectors before it are transferred. In CHS form a
// sector beyond cylinder 1023 of the geometry fails with ior_ERR_IO without
// a BIOS call.
[[nodiscard]] tIORes BIOS_ReadSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf);
[[nodiscard]] tIORes BIOS_WriteSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf);

}  // namespace lorvex

#endif
