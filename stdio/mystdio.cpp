// The library's one engine instance, its platform callbacks and the errno
// mapping (see stdio/mystdio.h).
#include "stdio/mystdio.h"

#include "startup/startup.h"
#include "stdio/files.h"
#include "stdio/int13h.h"
#include "stdlib/errno.h"
#include "time/biostime.h"
#include "time/time.h"

namespace lorvex {

// Every stream and directory function passes this one instance to the engine. It is usable only
// while stdio_IsFATFSInit is nonzero.
tFATFS stdio_FATFS;
int stdio_IsFATFSInit = 0;

// FAT_Init is given this table with BIOSDrivesToScanCount as its length, so the two must stay in
// step.
const uint8 aBIOSDrivesToScan[BIOSDrivesToScanCount] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};

// ---------------------------------------------------------------- callbacks

int DoesDriveExist(tFATFS*, uint8 Drive) { return BIOS_GetDriveType(Drive) != bdt_NO_DRIVE; }

tIORes ReadSectorLBA(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return BIOS_ReadSectorLBA(pBPB, Drive, LBA, SectorCount, Near2Far(pBuf));
}

tIORes WriteSectorLBA(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return BIOS_WriteSectorLBA(pBPB, Drive, LBA, SectorCount, Near2Far(pBuf));
}

void GetDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute, uint* pSecond) {
  _GetDateAndTime(pYear, pMonth, pDay, pHour, pMinute, pSecond);
}

int IsFloppyTooLongUnaccessed(tFATFS*, time_t LastTime, time_t* pNewTime) {
  const time_t NewTime = time(nullptr);
  if (pNewTime) *pNewTime = NewTime;
  // For example, LastTime 100 and a time of 101 give 1, which is too soon. At 102 the difference
  // is 2, and the floppy counts as unaccessed.
  return uint32(NewTime - LastTime) >= 2;
}

void _printf(tFATFS*, const char*, ...) {}

// ---------------------------------------------------------------- the instance

int stdio_InitFATFS() {
  // Only a zero flag calls FAT_Init, so a second call while mounted returns the stored result. A
  // mount that failed stores 0 and is tried again on the next call.
  if (!stdio_IsFATFSInit)
    stdio_IsFATFSInit = FAT_Init(&stdio_FATFS, aBIOSDrivesToScan, BIOSDrivesToScanCount, DoesDriveExist,
                                 ReadSectorLBA, WriteSectorLBA, GetDateAndTime, IsFloppyTooLongUnaccessed,
                                 _OpenFileSearch, _printf, FATBootDiskHint);
  return stdio_IsFATFSInit;
}

int stdio_FlushFATFS() {
  if (!stdio_IsFATFSInit) return 0;
  (void)flushall();  // a stream that cannot write back reports it at its close
  return FAT_Flush(&stdio_FATFS) ? 1 : 0;
}

int stdio_DoneFATFS() {
  if (!stdio_IsFATFSInit) return 0;
  int Result = 1;
  // FAT_Done still runs when fcloseall fails. Either failure alone turns the result to 0.
  if (fcloseall() == -1) Result = 0;
  if (!FAT_Done(&stdio_FATFS)) Result = 0;
  return Result;
}

int stdio_IsReadyFor(const void* p) {
  // While nothing is mounted, this fails before looking at p, so even a null p leaves errno alone.
  if (!stdio_IsFATFSInit) return 0;
  if (p) return 1;
  errno = EINVAL;
  return 0;
}

// An empty name is passed on as null, so it gets the same EINVAL as a missing one.
int stdio_IsReadyForName(const char* s) { return stdio_IsReadyFor(s && *s ? s : nullptr); }

int stdio_Fail(tIORes Res) {
  errno = stdio_Err2ErrNo(Res);
  return -1;
}

int stdio_Result(tIORes Res) { return Res == ior_OK ? 0 : stdio_Fail(Res); }

int stdio_Err2ErrNo(tIORes Res) {
  switch (Res) {
    case ior_OK: return 0;
    case ior_FILE_FOUND: return ENOTDIR;
    case ior_DIR_FOUND: return EISDIR;
    case ior_NOT_FOUND: return ENOENT;
    case ior_BAD_NAME: return ENOENT;
    case ior_PROHIBITED: return EACCES;
    case ior_NO_SPACE: return ENOSPC;
    case ior_NO_MEM: return ENOMEM;
    case ior_ARGUMENT_OUT_OF_RANGE: return ERANGE;
    case ior_INVALID_ARGUMENT: return EINVAL;
    case ior_ERR_IO: return EIO;
    case ior_ERR_MEDIA_CHANGED: return ENODEV;
    // The end of a directory lands here, which is why readdir tests for ior_NO_MORE_FILES before
    // calling stdio_Result.
    default: return EFAULT;  // ior_NO_MORE_FILES, ior_FS_DAMAGED, ior_MEMORY_CORRUPTED, anything else
  }
}

}  // namespace lorvex
