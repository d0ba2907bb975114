// The benchmark's workloads: the engine on a disk image, and the same file
// bytes moved straight through the drive (the floor no file system can beat).
//
// Every workload runs on a fresh copy of a prepared image (PrepareImage) and
// checks what it read back; a run that fails or reads wrong data reports
// why and counts for nothing.
#pragma once

#include "bench/imagedrive.h"

namespace lorvex {

enum tWorkload : uint8 {
  wl_BIG_FILE,     // C:\BIG.BIN, 8 MiB, written then read back in 32 KiB calls
  wl_SMALL_FILES,  // 1000 files of 1 KiB in C:\SMALL: created, read back, deleted
  wl_LOOKUP,       // C:\MANY\F2000.BIN, the last of 2000 files, opened 1000 times
};

// Sizes of the work.
inline constexpr size_t BigFileBytes = size_t(8) << 20;
inline constexpr size_t CallBytes = size_t(32) << 10;  // one fread/fwrite of the big file
inline constexpr uint SmallFilesCount = 1000;
inline constexpr size_t SmallFileBytes = 1024;
inline constexpr uint LookupFilesCount = 2000;
inline constexpr uint LookupsCount = 1000;

struct tBenchResult {
  const char* pError;  // none when the work was done and read back right
  double Seconds;      // from the image's open to its close
  tTransferCounts Counts;      // the whole run
  tTransferCounts WritePhase;  // wl_BIG_FILE: from the open for writing to the close
};

// The bytes the workloads write: a fixed pseudo-random pattern, so that a
// read-back from the wrong place does not compare equal by chance.
void FillPattern(uint8* pBuf, size_t Bytes);

// Seconds on a monotonic clock.
double NowSeconds();

// Makes the folders the workloads expect on the first partition of an image
// fresh from mkfs.fat: C:\SMALL, empty, and C:\MANY with the 2000 empty files
// F0001.BIN to F2000.BIN, created in that order. None on success, else why not.
const char* PrepareImage(const char* pImage);

// The workload through the engine over the image (reached the given way),
// timed from the image's open through mount, work and unmount to its close.
tBenchResult RunEngine(tWorkload Workload, tBenchDriveKind Kind, const char* pImage);

// The floor of the workload: its file bytes moved straight through the
// drive (reached the given way) to and from the image's data area, with no
// file system in between, piece by piece as the workload's fwrite and fread
// calls move them, each piece in transfers of at most MaxPerCall sectors;
// timed from the image's open to its close. The lookup workload moves no
// file bytes: it has no floor (pError says so).
tBenchResult RunFloor(tWorkload Workload, tBenchDriveKind Kind, const char* pImage, uint8 MaxPerCall);

}  // namespace lorvex
