// The arithmetic of the BIOS disk services (see stdio/int13hmath.h).
#include "stdio/int13hmath.h"

namespace lorvex {

// ---------------------------------------------------------------- CHS

uint8 BIOS_UnpackSector(uint16 PackedCylSec) { return uint8(PackedCylSec & 0x3F); }

uint16 BIOS_UnpackCylinder(uint16 PackedCylSec) { return uint16((PackedCylSec >> 8) | ((PackedCylSec << 2) & 0x300)); }

uint16 BIOS_PackCylSec(uint16 Cylinder, uint8 Sector) {
  return uint16(((Cylinder & 0xFF) << 8) | ((Cylinder >> 2) & 0xC0) | Sector);
}

uint32 BIOS_CHS2LBA(const tFATBPB* pBPB, uint16 Cylinder, uint8 Head, uint8 Sector) {
  return (uint32(Cylinder) * pBPB->BPB1.HeadsPerCylinder + Head) * pBPB->BPB1.SectorsPerTrack + Sector - 1;
}

void BIOS_LBA2CHS(const tFATBPB* pBPB, uint32 LBA, uint16* pCylinder, uint8* pHead, uint8* pSector) {
  // Read once: a store through the byte pointers could alias the record.
  const uint32 SectorsPerTrack = pBPB->BPB1.SectorsPerTrack, Heads = pBPB->BPB1.HeadsPerCylinder;
  const uint32 Track = LBA / SectorsPerTrack;
  *pSector = uint8(LBA % SectorsPerTrack + 1);
  *pCylinder = uint16(Track / Heads);
  *pHead = uint8(Track % Heads);
}

// The packed word keeps 10 bits of cylinder and 6 of sector, DH 8 bits of
// head: beyond that, BIOS_PackCylSec would drop bits and the transfer would
// reach another sector.
int IsCHSAddressable(const tFATBPB* pBPB, uint32 LBA) {
  if (LBA == 0) return 1;
  const uint32 SectorsPerTrack = pBPB->BPB1.SectorsPerTrack, Heads = pBPB->BPB1.HeadsPerCylinder;
  if (SectorsPerTrack == 0 || SectorsPerTrack > 63 || Heads == 0 || Heads > 256) return 0;
  return LBA / (SectorsPerTrack * Heads) <= 1023;
}

int BIOS_IsFloppyDisk(uint8 Drive) { return (Drive & 0x80) == 0; }
int BIOS_IsHardDisk(uint8 Drive) { return (Drive & 0x80) != 0; }

// ---------------------------------------------------------------- addresses

uint32 FarToPhys(tFarPtr p) { return (uint32(p.Segment) << 4) + p.Offset; }

tFarPtr PhysToFar(uint32 PhysAddr) { return {uint16(PhysAddr & 0xF), uint16(PhysAddr >> 4)}; }

// DMA transfers of the PC cannot cross a 64 KiB physical boundary: a window
// that would is moved up to the boundary itself.
uint32 AlignPhysAddr(uint32 PhysAddr, size_t BufSize) {
  const uint32 Last = PhysAddr + uint32(BufSize) - 1;
  if ((PhysAddr >> 16) != (Last >> 16)) return (Last >> 16) << 16;
  return PhysAddr;
}

}  // namespace lorvex
