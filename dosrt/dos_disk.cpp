// DOS build of the BIOS disk services: interrupt 13h on cylinder 0, head 0,
// sector 1 of floppy drive 0 (A:) or 1 (B:).
#include <stdint.h>

#include "dosrt/biosdisk.h"

namespace dosrt {

namespace {

// The floppy controller's DMA cannot cross a 64 KiB boundary of physical
// memory; a transfer whose buffer does fails with status 09h however often it
// is tried. Such transfers go through whichever half of this area lies wholly
// on one side of the boundary.
uint8_t aBounce[2 * kSectorSize];

uint32_t PhysicalAddress(const void* p) {
  uint16_t segment;
  asm("mov %%ds, %0" : "=r"(segment));
  return (static_cast<uint32_t>(segment) << 4) + static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

bool CrossesDmaBoundary(const void* p) {
  uint32_t start = PhysicalAddress(p);
  return (start >> 16) != ((start + kSectorSize - 1) >> 16);
}

// Returns the buffer a transfer of pSector's sector goes through: pSector
// itself, or a half of the bounce area when pSector crosses a boundary.
uint8_t* DmaBuffer(uint8_t* pSector) {
  if (!CrossesDmaBoundary(pSector)) return pSector;
  return CrossesDmaBoundary(aBounce) ? aBounce + kSectorSize : aBounce;
}

// Calls the BIOS disk service `function` for one sector with ES:BX = pBuffer.
// Returns true when the carry flag comes back clear; else stores AH.
[[nodiscard]] bool CallDisk(uint8_t function, uint8_t drive, uint8_t* pBuffer, uint8_t& status) {
  uint16_t ax = static_cast<uint16_t>(function << 8 | 1);  // AL = 1 sector
  uint16_t bx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pBuffer));
  uint16_t cx = 0x0001;  // CH = cylinder 0, CL = sector 1
  uint16_t dx = drive;   // DH = head 0, DL = drive
  bool failed;
  asm volatile("pushw %%es\n\t"
               "pushw %%ds\n\t"
               "popw %%es\n\t"
               "int $0x13\n\t"
               "popw %%es"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed)
               :
               : "memory");
  if (failed) status = static_cast<uint8_t>(ax >> 8);
  return !failed;
}

}  // namespace

bool BiosReadBootSector(uint8_t drive, uint8_t* pSector, uint8_t& status) {
  uint8_t* pBuffer = DmaBuffer(pSector);
  if (!CallDisk(0x02, drive, pBuffer, status)) return false;
  for (unsigned i = 0; pBuffer != pSector && i < kSectorSize; ++i) pSector[i] = pBuffer[i];
  return true;
}

bool BiosWriteBootSector(uint8_t drive, const uint8_t* pSector, uint8_t& status) {
  uint8_t* pBuffer = DmaBuffer(const_cast<uint8_t*>(pSector));
  for (unsigned i = 0; pBuffer != pSector && i < kSectorSize; ++i) pBuffer[i] = pSector[i];
  return CallDisk(0x03, drive, pBuffer, status);
}

void BiosResetDisks() {
  uint16_t ax = 0x0000, dx = 0x0000;  // AH = 00h, DL = drive 0
  asm volatile("int $0x13" : "+a"(ax), "+d"(dx) : : "cc", "memory");
}

}  // namespace dosrt
