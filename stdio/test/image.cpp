// imgprobe's engine instance over disk image files: mounting, write-back,
// unmounting and the platform callbacks.
#include "stdio/test/image.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "host/biosdisk.h"

namespace lorvex {

// Every case works on this one engine instance. stdio_IsFATFSInit holds the nonzero result of
// FAT_Init while the instance is mounted and 0 otherwise.
tFATFS stdio_FATFS;
int stdio_IsFATFSInit = 0;

// Pairs each BIOS drive number with the name of its image file.
const tBIOSDriveAndImageFileName BIOSDriveAndImageFileName[BIOSDriveAndImageFileNameCount] = {
    {0x00, "FDDA.IMG"},
    {0x01, "FDDB.IMG"},
    {0x80, "HDD0.IMG"},
    {0x81, "HDD1.IMG"},
};

// ---------------------------------------------------------------- callbacks

int DoesDriveExist(tFATFS*, uint8 Drive) { return BIOS_GetDriveType(Drive) != bdt_NO_DRIVE; }

// The engine instance is not needed here: the BPB and drive go straight to the BIOS layer, and its
// code is returned as it is.
tIORes ReadSectorLBA(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return BIOS_ReadSectorLBA(pBPB, Drive, LBA, SectorCount, pBuf);
}

tIORes WriteSectorLBA(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return BIOS_WriteSectorLBA(pBPB, Drive, LBA, SectorCount, pBuf);
}

void GetDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute, uint* pSecond) {
  const ::time_t Now = ::time(nullptr);
  struct tm Local;
  // localtime_r fills the caller's Local rather than a shared static area. tm_year counts from
  // 1900 and tm_mon from 0, hence the additions below.
  if (Now == ::time_t(-1) || !localtime_r(&Now, &Local)) {
    // No clock: the earliest time a directory entry can hold.
    *pYear = 1980, *pMonth = 1, *pDay = 1, *pHour = 0, *pMinute = 0, *pSecond = 0;
    return;
  }
  *pYear = uint(Local.tm_year + 1900);
  *pMonth = uint(Local.tm_mon + 1);
  *pDay = uint(Local.tm_mday);
  *pHour = uint(Local.tm_hour);
  *pMinute = uint(Local.tm_min);
  *pSecond = uint(Local.tm_sec);
}

int IsFloppyTooLongUnaccessed(tFATFS*, time_t LastTime, time_t* pNewTime) {
  const time_t Now = time_t(::time(nullptr));  // seconds, cut to the engine's 32 bits
  if (pNewTime) *pNewTime = Now;
  // More than one second since LastTime counts as too long, so a gap of exactly one second does
  // not. pNewTime, when given, receives the current time for the next call.
  return time_t(Now - LastTime) > 1;
}

// Reports no open file for any entry; case 206 swaps in its own search to test a file opened
// twice.
tFATFile* _OpenFileSearch(tFATFS*, tReadDirState*, tpOpenFilesMatchFxn) { return nullptr; }

void _printf(tFATFS*, const char* format, ...) {
  va_list Args;
  va_start(Args, format);
  vprintf(format, Args);
  va_end(Args);
}

// ---------------------------------------------------------------- mounting

int stdio_InitFATFS(const tBIOSDriveAndImageFileName* pImages, uint Count, int FATBootDiskHint) {
  // A second call while mounted returns the earlier result without opening the images again.
  if (stdio_IsFATFSInit) return stdio_IsFATFSInit;
  if (!pImages || Count == 0) return 0;
  if (!OpenImageFiles(pImages, Count)) return 0;

  // The engine takes the drive list in set order and keeps no pointer to it.
  uint8* pDrives = static_cast<uint8*>(malloc(Count));
  // If the allocation fails, FAT_Init is never called, the flag stays 0, and the images are closed
  // below.
  if (pDrives) {
    for (uint i = 0; i < Count; i++) pDrives[i] = pImages[i].BIOSDrive;
    stdio_IsFATFSInit = FAT_Init(&stdio_FATFS, pDrives, Count, DoesDriveExist, ReadSectorLBA, WriteSectorLBA,
                                 GetDateAndTime, IsFloppyTooLongUnaccessed, _OpenFileSearch, _printf,
                                 FATBootDiskHint);
    free(pDrives);
  }
  if (!stdio_IsFATFSInit) (void)CloseImageFiles();  // a mount that failed wrote nothing
  return stdio_IsFATFSInit;
}

// Gives 0 when nothing is mounted, otherwise whatever FAT_Flush returns.
int stdio_FlushFATFS() { return stdio_IsFATFSInit ? FAT_Flush(&stdio_FATFS) : 0; }

int stdio_DoneFATFS() {
  if (!stdio_IsFATFSInit) return 0;
  // The engine is shut down before its images are closed, and the flag is cleared even when either
  // step fails; the result is 1 only when both succeeded.
  const int IsDone = FAT_Done(&stdio_FATFS);
  const int IsClosed = CloseImageFiles();
  stdio_IsFATFSInit = 0;
  return IsDone && IsClosed ? 1 : 0;
}

}  // namespace lorvex
