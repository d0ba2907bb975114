// The BIOS disk services over disk image files (see host/biosdisk.h).
//
// Floppy geometry: an image file is the disk's sectors in the order a drive
// reads them, track after track, so a cylinder/head/sector address must be
// turned into a file offset with the geometry the disk was recorded with.
// For the standard PC floppy sizes that geometry follows from the size (a
// 720 KB image is 80 cylinders of 2 x 9 sectors); images of any other size
// are taken as 80 cylinders of 2 x 18 sectors, the 1.44 MB drive's geometry.
// The engine turns its sector numbers into CHS with the volume's own
// geometry, so a volume whose parameter block describes its disk lands at
// sector n = offset n x 512 on every standard size.
#include "host/biosdisk.h"

#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include "host/diskimage.h"

namespace lorvex {

namespace {

struct tGeometry {
  uint8 MaxHead;          // highest head number
  uint8 SectorsPerTrack;
  uint16 CylinderValue;   // as packed into the drive parameters
};

struct tFloppyFormat {
  uint32 SectorsCount;
  tGeometry Geometry;
};

// The standard PC floppy formats by size.
constexpr tFloppyFormat aFloppyFormats[] = {
    {320, {0, 8, 40}},    // 160 KB
    {360, {0, 9, 40}},    // 180 KB
    {640, {1, 8, 40}},    // 320 KB
    {720, {1, 9, 40}},    // 360 KB
    {1440, {1, 9, 80}},   // 720 KB
    {2400, {1, 15, 80}},  // 1.2 MB
    {2880, {1, 18, 80}},  // 1.44 MB
    {3360, {1, 21, 80}},  // 1.68 MB distribution format
    {5760, {1, 36, 80}},  // 2.88 MB
};
constexpr tGeometry DefaultFloppyGeometry = {1, 18, 80};

constexpr uint8 HardDiskMaxHead = 255;
constexpr uint8 HardDiskSectorsPerTrack = 63;
constexpr uint32 HardDiskSectorsPerCylinder = 256 * 63;
// The packed word holds 10 cylinder bits; larger disks report the highest
// cylinder it can hold, as a BIOS does (images from 8 GiB up).
constexpr uint32 MaxCylinderValue = 1023;

constexpr uint32 SectorSize = 512;

// 1 when Drive is one of the drive numbers the emulation knows.
int IsKnownDrive(uint8 Drive) { return Drive <= 0x01 || (Drive >= 0x80 && Drive <= 0x83); }

// The image of Drive with an open file, or none.
tBIOSDriveAndImageFile* GetOpenImage(uint8 Drive) {
  tBIOSDriveAndImageFile* pImage = GetImage(Drive);
  return pImage && pImage->pFile ? pImage : nullptr;
}

tGeometry GetEmulatedGeometry(uint8 Drive, const tBIOSDriveAndImageFile* pImage) {
  if (BIOS_IsFloppyDisk(Drive)) {
    for (const tFloppyFormat& Format : aFloppyFormats)
      if (Format.SectorsCount == pImage->SectorsCount) return Format.Geometry;
    return DefaultFloppyGeometry;
  }
  uint32 Cylinders = pImage->SectorsCount / HardDiskSectorsPerCylinder;
  if (Cylinders > MaxCylinderValue) Cylinders = MaxCylinderValue;
  return {HardDiskMaxHead, HardDiskSectorsPerTrack, uint16(Cylinders)};
}

// Geometry record of the drive parameters: only the two counts are set.
tFATBPB MakeGeometryBPB(uint8 MaxHead, uint16 MaxPackedCylSec) {
  tFATBPB BPB;
  memset(&BPB, 0, sizeof BPB);
  BPB.BPB1.SectorsPerTrack = BIOS_UnpackSector(MaxPackedCylSec);
  BPB.BPB1.HeadsPerCylinder = uint16(MaxHead + 1);
  return BPB;
}

enum tDirection { dir_READ, dir_WRITE };

// Moves SectorCount sectors between pBuf and the image from sector LBA on.
// Sectors outside the image are refused: a read would come up short, and a
// write would make the file (the disk) grow. A write is flushed at once, so
// that a host write error (a full host disk under a sparse image) is reported
// here and not lost when the file is closed.
// The test hook's failing sectors per drive number (see BIOS_SetFailingSectors).
struct tFaults {
  uint32 ReadFromLBA = NoFailingSector;
  uint32 WriteFromLBA = NoFailingSector;
};
tFaults aFaults[256];

tIORes Transfer(tDirection Direction, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  tBIOSDriveAndImageFile* pImage = GetOpenImage(Drive);
  if (!pImage) return ior_ERR_IO;
  const uint32 FailFromLBA = Direction == dir_READ ? aFaults[Drive].ReadFromLBA : aFaults[Drive].WriteFromLBA;
  if (FailFromLBA != NoFailingSector && LBA + SectorCount > FailFromLBA) return ior_ERR_IO;
  if (LBA >= pImage->SectorsCount || pImage->SectorsCount - LBA < SectorCount) return ior_ERR_IO;
  // Every transfer seeks first, so reads and writes may follow each other freely.
  if (fseeko(pImage->pFile, off_t(LBA) * SectorSize, SEEK_SET) != 0) return ior_ERR_IO;
  const size_t Bytes = size_t(SectorCount) * SectorSize;
  if (Direction == dir_READ) return fread(pBuf, 1, Bytes, pImage->pFile) == Bytes ? ior_OK : ior_ERR_IO;
  if (fwrite(pBuf, 1, Bytes, pImage->pFile) != Bytes) return ior_ERR_IO;
  return fflush(pImage->pFile) == 0 ? ior_OK : ior_ERR_IO;
}

// The CHS form: the address must lie inside the drive's emulated geometry
// (sector 1 to sectors per track, head up to the highest), as on a drive.
tIORes TransferCHS(tDirection Direction, uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount,
                   void* pBuf) {
  if (!GetOpenImage(Drive)) return ior_ERR_IO;
  uint8 MaxHead;
  uint16 MaxPackedCylSec;
  if (!BIOS_GetDriveParameters(Drive, &MaxHead, &MaxPackedCylSec)) return ior_ERR_IO;
  const tFATBPB Geometry = MakeGeometryBPB(MaxHead, MaxPackedCylSec);
  const uint8 Sector = BIOS_UnpackSector(PackedCylSec);
  if (Head > MaxHead || Sector == 0 || Sector > Geometry.BPB1.SectorsPerTrack) return ior_ERR_IO;
  const uint32 LBA = BIOS_CHS2LBA(&Geometry, BIOS_UnpackCylinder(PackedCylSec), Head, Sector);
  return Transfer(Direction, Drive, LBA, SectorCount, pBuf);
}

// One sector at a time through a bounce buffer, LBA on hard disks, CHS on floppies.
tIORes TransferLBA(tDirection Direction, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, uint8* pBuf) {
  uint8 aBounce[2 * SectorSize];
  uint8* pWork = static_cast<uint8*>(AlignBuf(aBounce, SectorSize));
  const int IsCHSNeeded = !BIOS_IsExtendedRWSupported(Drive);
  tFATBPB DriveGeometry;
  if (IsCHSNeeded && !pBPB) {
    uint8 MaxHead;
    uint16 MaxPackedCylSec;
    if (!BIOS_GetDriveParameters(Drive, &MaxHead, &MaxPackedCylSec)) return ior_ERR_IO;
    DriveGeometry = MakeGeometryBPB(MaxHead, MaxPackedCylSec);
    pBPB = &DriveGeometry;
  }
  // A damaged parameter block with a zero count has no CHS form (and would divide by zero).
  if (IsCHSNeeded && (pBPB->BPB1.SectorsPerTrack == 0 || pBPB->BPB1.HeadsPerCylinder == 0)) return ior_ERR_IO;

  for (uint i = 0; i < SectorCount; i++, LBA++, pBuf += SectorSize) {
    if (Direction == dir_WRITE) memcpy(pWork, pBuf, SectorSize);
    tIORes Res;
    if (IsCHSNeeded) {
      uint16 Cylinder = 0;
      uint8 Head = 0, Sector = 1;
      if (LBA != 0) BIOS_LBA2CHS(pBPB, LBA, &Cylinder, &Head, &Sector);
      const uint16 PackedCylSec = BIOS_PackCylSec(Cylinder, Sector);
      Res = Direction == dir_READ ? BIOS_ReadSector(Drive, Head, PackedCylSec, 1, pWork)
                                  : BIOS_WriteSector(Drive, Head, PackedCylSec, 1, pWork);
    } else {
      Res = Direction == dir_READ ? BIOS_ExtendedReadSector(Drive, LBA, 1, pWork)
                                  : BIOS_ExtendedWriteSector(Drive, LBA, 1, pWork);
    }
    if (Res != ior_OK) return Res;
    if (Direction == dir_READ) memcpy(pBuf, pWork, SectorSize);
  }
  return ior_OK;
}

}  // namespace

// ---------------------------------------------------------------- drives

int BIOS_ResetFloppyDisk(uint8) { return 1; }
int BIOS_ResetHardDisk(uint8) { return 1; }
int BIOS_ResetDisk(uint8 Drive) { return BIOS_IsFloppyDisk(Drive) ? BIOS_ResetFloppyDisk(Drive) : BIOS_ResetHardDisk(Drive); }

tBIOSDriveType BIOS_GetDriveType(uint8 Drive) {
  if (!IsKnownDrive(Drive) || !GetImage(Drive)) return bdt_NO_DRIVE;
  return BIOS_IsFloppyDisk(Drive) ? bdt_REMOVABLE_NO_CHANGE_CTRL : bdt_HARD_DRIVE;
}

int BIOS_GetDriveParameters(uint8 Drive, uint8* pMaxHead, uint16* pMaxPackedCylSec) {
  const tBIOSDriveAndImageFile* pImage = IsKnownDrive(Drive) ? GetImage(Drive) : nullptr;
  if (!pImage) return 0;
  const tGeometry Geometry = GetEmulatedGeometry(Drive, pImage);
  *pMaxHead = Geometry.MaxHead;
  *pMaxPackedCylSec = BIOS_PackCylSec(Geometry.CylinderValue, Geometry.SectorsPerTrack);
  return 1;
}

int BIOS_IsExtendedRWSupported(uint8 Drive) { return BIOS_IsHardDisk(Drive); }

void* AlignBuf(void* p, size_t) { return p; }

void BIOS_SetFailingSectors(uint8 Drive, uint32 ReadFromLBA, uint32 WriteFromLBA) {
  aFaults[Drive] = {ReadFromLBA, WriteFromLBA};
}
void* Far2Near(void* p, size_t) { return p; }

// ---------------------------------------------------------------- transfers

tIORes BIOS_ReadSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, void* pBuf) {
  return TransferCHS(dir_READ, Drive, Head, PackedCylSec, SectorCount, pBuf);
}

tIORes BIOS_WriteSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, const void* pBuf) {
  // Transfer only reads the buffer when writing; one signature serves both ways.
  return TransferCHS(dir_WRITE, Drive, Head, PackedCylSec, SectorCount, const_cast<void*>(pBuf));
}

tIORes BIOS_ExtendedReadSector(uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return Transfer(dir_READ, Drive, LBA, SectorCount, pBuf);
}

tIORes BIOS_ExtendedWriteSector(uint8 Drive, uint32 LBA, uint8 SectorCount, const void* pBuf) {
  return Transfer(dir_WRITE, Drive, LBA, SectorCount, const_cast<void*>(pBuf));
}

tIORes BIOS_ReadSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return TransferLBA(dir_READ, pBPB, Drive, LBA, SectorCount, static_cast<uint8*>(pBuf));
}

tIORes BIOS_WriteSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, const void* pBuf) {
  return TransferLBA(dir_WRITE, pBPB, Drive, LBA, SectorCount, static_cast<uint8*>(const_cast<void*>(pBuf)));
}

}  // namespace lorvex
