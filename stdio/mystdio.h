// The library's one engine instance: mounting it over the PC's BIOS drives,
// writing it back, the platform callbacks it is given, and the mapping of
// engine results to errno.
//
// A program mounts explicitly: stdio_InitFATFS once at start,
// stdio_FlushFATFS after each unit of work, stdio_DoneFATFS at exit. No
// stream or directory function mounts on its own.
#pragma once

#include "stdio/FAT.h"
#include "types.h"

namespace lorvex {

extern tFATFS stdio_FATFS;
// FAT_Init's result at mount; nonzero means mounted.
extern int stdio_IsFATFSInit;

// The BIOS drives mounted, in this order: two floppies, four hard disks.
inline constexpr uint BIOSDrivesToScanCount = 6;
extern const uint8 aBIOSDrivesToScan[BIOSDrivesToScanCount];

// Mounts once (FATBootDiskHint, from the start-up, becomes the current drive
// when it exists); a later call while mounted does nothing. Returns
// stdio_IsFATFSInit. Reports nothing and leaves errno alone.
int stdio_InitFATFS();
// Writes back every stream's buffered data, then the engine: 1 when the
// engine's write-back succeeded; 0 when it failed or nothing is mounted.
int stdio_FlushFATFS();
// Closes every stream and finishes the engine: 1 when both went cleanly; 0
// otherwise or when nothing is mounted. The instance stays mounted and usable.
int stdio_DoneFATFS();
// The errno value for an engine result (0 for ior_OK).
int stdio_Err2ErrNo(tIORes Res);

// ---------------------------------------------------------------- checks and results of the file layer

// The stream, directory and file functions share these, so that each rule
// has one copy in the PC's code segment.
// 1 when the instance is mounted and p is given. Else 0: EINVAL when only p
// is missing; errno untouched while nothing is mounted.
int stdio_IsReadyFor(const void* p);
// As stdio_IsReadyFor, for a name that must also not be empty.
int stdio_IsReadyForName(const char* s);
// errno set from Res (0 for ior_OK), then -1 for the caller to pass on.
int stdio_Fail(tIORes Res);
// 0 for ior_OK, else stdio_Fail(Res).
int stdio_Result(tIORes Res);

// ---------------------------------------------------------------- platform callbacks

int DoesDriveExist(tFATFS* pFATFS, uint8 Drive);
tIORes ReadSectorLBA(tFATFS* pFATFS, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
tIORes WriteSectorLBA(tFATFS* pFATFS, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
void GetDateAndTime(tFATFS* pFATFS, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute,
                    uint* pSecond);
// Stores time(NULL) through pNewTime when given; 1 when it is 2 or more
// seconds past LastTime (an unsigned difference: a LastTime in the future
// counts as long ago).
int IsFloppyTooLongUnaccessed(tFATFS* pFATFS, time_t LastTime, time_t* pNewTime);
// The engine's message log: the library prints nothing on its own.
void _printf(tFATFS* pFATFS, const char* format, ...);

}  // namespace lorvex
