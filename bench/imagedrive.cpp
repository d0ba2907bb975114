// A disk image file as the engine's BIOS hard disk 0x80 (see bench/imagedrive.h).
#include "bench/imagedrive.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "host/biosdisk.h"
#include "host/diskimage.h"

namespace lorvex {

namespace {

constexpr uint8 BenchDrive = 0x80;

tBenchDriveKind DriveKind = bdk_PLAIN;
int ImageFd = -1;  // bdk_PLAIN only
tTransferCounts Counts;

// Moves Bytes bytes at Offset through pread or pwrite, going on after a short
// transfer or an interruption: 1 when all of them moved.
template <typename tIo>
int MoveAll(tIo Io, uint8* pBuf, size_t Bytes, off_t Offset) {
  while (Bytes > 0) {
    const ssize_t Moved = Io(ImageFd, pBuf, Bytes, Offset);
    if (Moved < 0 && errno == EINTR) continue;
    if (Moved <= 0) return 0;
    pBuf += Moved, Bytes -= size_t(Moved), Offset += Moved;
  }
  return 1;
}

// ---------------------------------------------------------------- callbacks

int DoesDriveExist(tFATFS*, uint8 Drive) { return Drive == BenchDrive; }

tIORes ReadSectors(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  Counts.ReadCalls++, Counts.ReadSectors += SectorCount;
  if (DriveKind == bdk_BACKEND) return BIOS_ReadSectorLBA(pBPB, Drive, LBA, SectorCount, pBuf);
  const auto Read = [](int Fd, uint8* p, size_t n, off_t At) { return pread(Fd, p, n, At); };
  return MoveAll(Read, static_cast<uint8*>(pBuf), size_t(SectorCount) * SectorSize, off_t(LBA) * SectorSize)
             ? ior_OK
             : ior_ERR_IO;
}

tIORes WriteSectors(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  Counts.WriteCalls++, Counts.WriteSectors += SectorCount;
  if (DriveKind == bdk_BACKEND) return BIOS_WriteSectorLBA(pBPB, Drive, LBA, SectorCount, pBuf);
  const auto Write = [](int Fd, uint8* p, size_t n, off_t At) { return pwrite(Fd, p, n, At); };
  return MoveAll(Write, static_cast<uint8*>(pBuf), size_t(SectorCount) * SectorSize, off_t(LBA) * SectorSize)
             ? ior_OK
             : ior_ERR_IO;
}

// A fixed time: no clock call inside the measured work, and the same
// instructions on every run.
void GetFixedDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute,
                         uint* pSecond) {
  *pYear = 2024, *pMonth = 6, *pDay = 1, *pHour = 12, *pMinute = 0, *pSecond = 0;
}

// No floppies here.
int IsNeverTooLongUnaccessed(tFATFS*, time_t, time_t* pNewTime) {
  if (pNewTime) *pNewTime = 0;
  return 0;
}

// The workloads keep no file open while they open another.
tFATFile* NoOpenFiles(tFATFS*, tReadDirState*, tpOpenFilesMatchFxn) { return nullptr; }

}  // namespace

// ---------------------------------------------------------------- the drive

int OpenBenchDrive(tBenchDriveKind Kind, const char* pImage) {
  DriveKind = Kind;
  Counts = {};
  if (Kind == bdk_BACKEND) return AttachImageFile(BenchDrive, pImage) == iar_OK;
  ImageFd = open(pImage, O_RDWR);
  return ImageFd >= 0;
}

int CloseBenchDrive() {
  if (DriveKind == bdk_BACKEND) return CloseImageFiles();
  const int IsClosed = close(ImageFd) == 0;
  ImageFd = -1;
  return IsClosed;
}

int MountBenchDrive(tFATFS* pFATFS) {
  static const uint8 aDrives[] = {BenchDrive};
  return FAT_Init(pFATFS, aDrives, 1, DoesDriveExist, ReadSectors, WriteSectors, GetFixedDateAndTime,
                  IsNeverTooLongUnaccessed, NoOpenFiles, nullptr, 0);
}

tTransferCounts GetTransferCounts() { return Counts; }

tIORes ReadBenchDrive(uint32 LBA, uint8 SectorCount, void* pBuf) {
  return ReadSectors(nullptr, nullptr, BenchDrive, LBA, SectorCount, pBuf);
}

tIORes WriteBenchDrive(uint32 LBA, uint8 SectorCount, const void* pBuf) {
  // The callbacks share one signature for both ways; a write only reads the buffer.
  return WriteSectors(nullptr, nullptr, BenchDrive, LBA, SectorCount, const_cast<void*>(pBuf));
}

}  // namespace lorvex
