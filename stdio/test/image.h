// imgprobe's engine instance, mounted over a set of disk image files that
// stand for BIOS drives, and the platform callbacks the engine is given.
#pragma once

#include "host/diskimage.h"
#include "stdio/FAT.h"

namespace lorvex {

// The program's one engine instance and the result of its last mount
// (nonzero while mounted).
extern tFATFS stdio_FATFS;
extern int stdio_IsFATFSInit;

// The runner's image set: FDDA.IMG, FDDB.IMG, HDD0.IMG and HDD1.IMG in the
// current directory as BIOS drives 0x00, 0x01, 0x80 and 0x81.
inline constexpr uint BIOSDriveAndImageFileNameCount = 4;
extern const tBIOSDriveAndImageFileName BIOSDriveAndImageFileName[BIOSDriveAndImageFileNameCount];

// Opens the Count images of pImages and mounts stdio_FATFS over them,
// passing FATBootDiskHint on to FAT_Init. While mounted, returns the current
// mount result at once without looking at the arguments. Returns nonzero when
// mounted; 0 with every image closed again when an image cannot be opened,
// memory runs out or the engine finds no disk.
int stdio_InitFATFS(const tBIOSDriveAndImageFileName* pImages, uint Count, int FATBootDiskHint);

// Writes everything the engine holds back to the images, where other
// programs see it at once (every transfer goes straight into the image
// file). 1 on success; 0 when that failed or nothing is mounted.
int stdio_FlushFATFS();

// Unmounts: the engine's last flush, then the images are closed whatever it
// returned. 1 when the flush and the closes succeeded; 0 when one failed or
// nothing was mounted (then nothing changes).
int stdio_DoneFATFS();

// The platform callbacks handed to FAT_Init (contract in stdio/FAT.h).
int DoesDriveExist(tFATFS* pFATFS, uint8 Drive);
tIORes ReadSectorLBA(tFATFS* pFATFS, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
tIORes WriteSectorLBA(tFATFS* pFATFS, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf);
void GetDateAndTime(tFATFS* pFATFS, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute,
                    uint* pSecond);
// 1 when more than one second has passed since LastTime (an unsigned 32-bit
// difference, so a LastTime in the future counts as long ago); stores the
// current time through pNewTime when given.
int IsFloppyTooLongUnaccessed(tFATFS* pFATFS, time_t LastTime, time_t* pNewTime);
// None: imgprobe keeps no open files of its own.
tFATFile* _OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pOpenFilesMatch);
// The engine's message log: printf to standard output.
void _printf(tFATFS* pFATFS, const char* format, ...);

}  // namespace lorvex
