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

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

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

// The test hook's failing sectors per drive number (see BIOS_SetFailingSectors).
struct tFaults {
  uint32 ReadFromLBA = NoFailingSector;
  uint32 WriteFromLBA = NoFailingSector;
};
tFaults aFaults[256];

// Moves Bytes bytes between pBuf and the file at Offset with pread or
// pwrite, going on after a short transfer or an interruption. 1 when all of
// them moved; 0 on an error or, reading, at the end of the file.
int MoveBytes(tDirection Direction, int Fd, uint8* pBuf, size_t Bytes, off_t Offset) {
  while (Bytes > 0) {
    const ssize_t Moved = Direction == dir_READ ? pread(Fd, pBuf, Bytes, Offset) : pwrite(Fd, pBuf, Bytes, Offset);
    if (Moved < 0 && errno == EINTR) continue;
    if (Moved <= 0) return 0;
    pBuf += Moved, Bytes -= size_t(Moved), Offset += Moved;
  }
  return 1;
}

// Moves SectorCount sectors between pBuf and the image from sector LBA on,
// in one system call. Sectors outside the image are refused (a read would
// come up short, and a write would make the file, the disk, grow), and so
// are the test hook's failing sectors; the sectors before the first refused
// one are still moved, as a drive moves the sectors before a bad one.
//
// The transfer goes straight to the file (pread/pwrite on its descriptor,
// never through the stream's buffer): a host write error (a full host disk
// under a sparse image) is this write's result, and whatever was written is
// in the file at once for any other program that reads the image. Nothing is
// left to flush but the close (CloseImageFiles).
tIORes Transfer(tDirection Direction, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  tBIOSDriveAndImageFile* pImage = GetOpenImage(Drive);
  if (!pImage) return ior_ERR_IO;
  uint32 Allowed = LBA < pImage->SectorsCount ? pImage->SectorsCount - LBA : 0;
  const uint32 FailFromLBA = Direction == dir_READ ? aFaults[Drive].ReadFromLBA : aFaults[Drive].WriteFromLBA;
  if (FailFromLBA != NoFailingSector) {
    const uint32 BeforeFault = FailFromLBA > LBA ? FailFromLBA - LBA : 0;
    if (BeforeFault < Allowed) Allowed = BeforeFault;
  }
  const uint32 Count = SectorCount < Allowed ? SectorCount : Allowed;
  if (Count > 0 && !MoveBytes(Direction, fileno(pImage->pFile), static_cast<uint8*>(pBuf), size_t(Count) * SectorSize,
                              off_t(LBA) * SectorSize))
    return ior_ERR_IO;
  return Count == SectorCount ? ior_OK : ior_ERR_IO;
}

// The image sector of a cylinder/head/sector address in the drive's emulated
// geometry: 1, or 0 when the address lies outside it (sector 1 to sectors
// per track, head up to the highest), as on a drive.
int CHSToImageSector(const tFATBPB* pGeometry, uint8 Head, uint16 PackedCylSec, uint32* pLBA) {
  const uint8 Sector = BIOS_UnpackSector(PackedCylSec);
  if (Head >= pGeometry->BPB1.HeadsPerCylinder || Sector == 0 || Sector > pGeometry->BPB1.SectorsPerTrack) return 0;
  *pLBA = BIOS_CHS2LBA(pGeometry, BIOS_UnpackCylinder(PackedCylSec), Head, Sector);
  return 1;
}

// The drive's emulated geometry as a geometry record: 1, or 0 when the drive has none.
int GetDriveGeometry(uint8 Drive, tFATBPB* pGeometry) {
  uint8 MaxHead;
  uint16 MaxPackedCylSec;
  if (!BIOS_GetDriveParameters(Drive, &MaxHead, &MaxPackedCylSec)) return 0;
  *pGeometry = MakeGeometryBPB(MaxHead, MaxPackedCylSec);
  return 1;
}

// The CHS form of a transfer.
tIORes TransferCHS(tDirection Direction, uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount,
                   void* pBuf) {
  tFATBPB Geometry;
  uint32 LBA;
  if (!GetOpenImage(Drive) || !GetDriveGeometry(Drive, &Geometry)) return ior_ERR_IO;
  if (!CHSToImageSector(&Geometry, Head, PackedCylSec, &LBA)) return ior_ERR_IO;
  return Transfer(Direction, Drive, LBA, SectorCount, pBuf);
}

// A floppy request: each sector's LBA becomes cylinder/head/sector in the
// volume's geometry (pBPB) and an image sector in the drive's, as on a PC.
// Sectors that land one after another in the image go in one transfer;
// where the two geometries differ, the request is split at the jumps.
tIORes TransferFloppyLBA(tDirection Direction, const tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount,
                         uint8* pBuf) {
  tFATBPB Geometry;
  if (SectorCount == 0) return ior_OK;
  if (!GetDriveGeometry(Drive, &Geometry)) return ior_ERR_IO;
  uint32 RunLBA = 0;  // image sector of the run's first sector
  uint8 RunCount = 0;
  for (uint i = 0; i < SectorCount; i++) {
    // As on the PC: a sector past the CHS range (or a damaged geometry with a
    // zero count) fails rather than reach the sector its truncated address names.
    uint16 Cylinder = 0;
    uint8 Head = 0, Sector = 1;
    const int IsAddressable = IsCHSAddressable(pBPB, LBA + i);
    if (IsAddressable && LBA + i != 0) BIOS_LBA2CHS(pBPB, LBA + i, &Cylinder, &Head, &Sector);
    uint32 ImageLBA;
    const int IsInside =
        IsAddressable && CHSToImageSector(&Geometry, Head, BIOS_PackCylSec(Cylinder, Sector), &ImageLBA);
    if (RunCount > 0 && (!IsInside || ImageLBA != RunLBA + RunCount)) {
      const tIORes Res = Transfer(Direction, Drive, RunLBA, RunCount, pBuf + size_t(i - RunCount) * SectorSize);
      if (Res != ior_OK) return Res;
      RunCount = 0;
    }
    if (!IsInside) return ior_ERR_IO;  // the sectors before it are moved
    if (RunCount == 0) RunLBA = ImageLBA;
    RunCount++;
  }
  return RunCount > 0 ? Transfer(Direction, Drive, RunLBA, RunCount, pBuf + size_t(SectorCount - RunCount) * SectorSize)
                      : ior_OK;
}

// A request by drive-absolute LBA: LBA on hard disks, CHS on floppies.
tIORes TransferLBA(tDirection Direction, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, uint8* pBuf) {
  if (BIOS_IsExtendedRWSupported(Drive)) return SectorCount ? Transfer(Direction, Drive, LBA, SectorCount, pBuf) : ior_OK;
  tFATBPB DriveGeometry;
  if (!pBPB) {
    if (!GetDriveGeometry(Drive, &DriveGeometry)) return ior_ERR_IO;
    pBPB = &DriveGeometry;
  }
  return TransferFloppyLBA(Direction, pBPB, Drive, LBA, SectorCount, pBuf);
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
