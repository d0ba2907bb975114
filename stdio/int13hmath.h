// The arithmetic of the BIOS disk services, free of any machine access, so
// that both builds share it and the host tests it: the packed
// cylinder/sector word, CHS and LBA sector numbers, and the rule that keeps
// a transfer window clear of 64 KiB physical boundaries.
#pragma once

#include <stddef.h>

#include "stdio/FATRecs.h"
#include "types.h"

namespace lorvex {

// A real-mode far address, laid out as the BIOS stores one: offset, then segment.
struct tFarPtr {
  uint16 Offset;
  uint16 Segment;
};

// The packed cylinder/sector word (the BIOS CX layout): bits 0-5 sector,
// 6-7 cylinder bits 8-9, 8-15 cylinder bits 0-7.
uint8 BIOS_UnpackSector(uint16 PackedCylSec);
uint16 BIOS_UnpackCylinder(uint16 PackedCylSec);
uint16 BIOS_PackCylSec(uint16 Cylinder, uint8 Sector);
// Only SectorsPerTrack and HeadsPerCylinder of pBPB are used; they must not be 0.
uint32 BIOS_CHS2LBA(const tFATBPB* pBPB, uint16 Cylinder, uint8 Head, uint8 Sector);
void BIOS_LBA2CHS(const tFATBPB* pBPB, uint32 LBA, uint16* pCylinder, uint8* pHead, uint8* pSector);

// 1 when sector LBA has a CHS form the classic functions can address under
// pBPB's geometry: cylinder 0-1023, head 0-255, sector 1-63. Sector 0 always
// has one (cylinder 0, head 0, sector 1); any other sector has none under a
// geometry with a zero count.
int IsCHSAddressable(const tFATBPB* pBPB, uint32 LBA);

int BIOS_IsFloppyDisk(uint8 Drive);  // bit 7 clear
int BIOS_IsHardDisk(uint8 Drive);    // bit 7 set

// The 20-bit physical address of a far address.
uint32 FarToPhys(tFarPtr p);
// A physical address as a normalised far address (offset 0 to 15).
tFarPtr PhysToFar(uint32 PhysAddr);
// Where a BufSize-byte window starts in an area at PhysAddr: PhysAddr itself,
// or, when the window would cross a 64 KiB boundary, that boundary. With a
// 1024-byte area and a 512-byte window the result lies inside the area.
uint32 AlignPhysAddr(uint32 PhysAddr, size_t BufSize);

}  // namespace lorvex
