// The FAT12/FAT16/FAT32 engine: its instance record, the platform callbacks it
// is given at mount time and its public operations.
//
// The engine keeps all of its state in one caller-owned tFATFS: up to 26 logic
// disks (drive letters A: to Z:), four FAT window slots, four directory sector
// slots, the current disk and the callbacks. It reaches disks, the clock and
// the caller's open-file table only through those callbacks, allocates
// nothing and runs on one thread.
#pragma once

#include "stdio/Cache.h"
#include "stdio/FATRecs.h"
#include "types.h"

namespace lorvex {

inline constexpr int LogicDisksMax = 26;     // slots 0 (A:) to 25 (Z:)
inline constexpr int FloppySlotsCount = 2;   // slots 0 and 1: BIOS drives 0x00 and 0x01
inline constexpr int PartitionSlotsCount = 24;  // slots 2 to 25, in discovery order
inline constexpr int FATCacheSlotsCount = 4;
inline constexpr int DirCacheSlotsCount = 4;
inline constexpr uint32 FATWindowSectors = 3;

struct tFATFS;
struct tFATFile;  // the open-file record of the file operations

// ---------------------------------------------------------------- directory cursor

// A position on one 32-byte directory entry. Plain value owned by its user;
// copying it copies the position. DiskNo, CurrentClusterNo, CurrentSectorNo
// and SectorPosition identify the entry on disk.
struct tReadDirState {
  int DiskNo;
  uint32 VolumeSerialNumber;  // of the volume the cursor was set up on
  int IsPermanentError;       // ErrorCode is permanent: every fetch returns it
  tIORes ErrorCode;           // last sector fetch
  int IsEndReached;           // stepped off the last entry; position still on it
  uint32 FirstClusterNo;      // as given at setup (0: fixed root, or FAT32 root given as 0)
  uint32 CurrentClusterNo;    // 0: the fixed root region
  uint32 CurrentSectorNo;     // within the cluster or the fixed root region
  uint16 SectorPosition;      // byte offset in the sector, multiple of 32
  // Position of CurrentClusterNo in the chain, counted from 0. A chain cannot
  // hold more clusters than the volume has, so a walk that gets further has
  // met a cycle in a damaged FAT and ends with ior_FS_DAMAGED.
  uint32 CurClusterOrdinalNo;
  // The cluster the walk reached at its last power-of-two position (0: none
  // yet, or lost by a step back): reaching it again is a cycle, found within
  // about twice the chain's length rather than after as many clusters as
  // the volume has (IsChainCycleAt).
  uint32 CycleMarkClusterNo;
};

// ---------------------------------------------------------------- logic disks

struct tLogicDiskLocation {
  tPartitionEntry PartitionEntry;  // StartSectorLBA drive-absolute; all zero for floppies
  uint8 BIOSDrive;
};

struct tLogicDisk {
  int Exists;  // a floppy drive or a partition is attached to this slot
  tLogicDiskLocation DiskLocation;
  int IsFloppy;                 // slots 0 and 1: enables the floppy change test
  uint32 VolumeSerialNumber;    // of the mounted volume
  int IsValid;                  // validated; the fields from FATType on are set
  uint32 FATErrorsCount;        // failed transfers of one FAT copy
  uint32 MiscErrorsCount;       // other failed transfers and medium checks
  tFATBPB BPB;
  tFATType FATType;
  uint32 FAT1LBA;               // volume-relative
  uint32 SectorsPerFAT;
  uint8 NumberOfFATs;
  uint32 RootDirectoryLBA;      // volume-relative
  uint32 DataAreaLBA;           // volume-relative sector of cluster 2
  uint32 DataSectorsCount;
  uint32 ClustersCount;         // valid clusters: 2 to ClustersCount + 1
  uint32 CurrentDirClusterNo;   // 0 for a fixed root directory
  // Free clusters of the cached FAT: counted in full when first asked for
  // after a mount, then kept in step by every change of an entry from or to
  // free, so that a flush or a volume status costs the same on any volume.
  // 0xFFFFFFFF: not counted yet.
  uint32 LastKnownFreeClusterCount;
  uint32 FirstClusterToCheckIfFree;  // free-cluster search hint; 0xFFFFFFFF: unknown
  time_t LastAccessTime;        // floppies: last successful transfer
  // No cluster below this one is free (the FAT entries that free a cluster
  // move it down): the search for the lowest free cluster, which each FAT32
  // flush stores in FSInfo, starts here instead of at cluster 2.
  uint32 FirstClusterThatMayBeFree;
};

// Data of one FAT cache slot: a window of three consecutive sectors of a FAT.
struct tFATImage {
  tFATFS* pFATFS;
  int DiskNo;
  uint32 FirstLoadedFATSectorNo;  // within one FAT copy; a multiple of 3
  uint8 a3FATSectors[FATWindowSectors * SectorSize];
};

// Data of one directory cache slot: one directory sector.
struct tDirImage {
  tFATFS* pFATFS;
  int DiskNo;
  uint32 FirstClusterNo;    // kept with the record; not used
  uint32 CurrentClusterNo;  // 0: the fixed root region
  uint32 CurrentSectorNo;   // within the cluster or the fixed root region
  uint8 aSector[SectorSize];
  // Changed while a FAT window of its disk was dirty: it may name clusters
  // whose FAT entries are not on the disk yet, so those windows are written
  // before it.
  int IsAfterFATWindows;
};

// ---------------------------------------------------------------- callbacks

// 1 when the BIOS drive exists, else 0 (exactly).
using tpDoesDriveExistFxn = int (*)(tFATFS* pFATFS, uint8 Drive);
// Reads (writes) SectorCount (1 to 3) sectors at drive-absolute sector LBA.
// pBPB is the mounted volume's parameter block for transfers inside a mounted
// volume, none for partition, boot and FSInfo sectors. Returns ior_OK,
// ior_ERR_MEDIA_CHANGED when the drive reports a changed medium, or another
// code (normally ior_ERR_IO).
using tpReadSectorLBAFxn = tIORes (*)(tFATFS* pFATFS, tFATBPB* pBPB, uint8 Drive, uint32 LBA,
                                     uint8 SectorCount, void* pBuf);
using tpWriteSectorLBAFxn = tpReadSectorLBAFxn;
// Stores the local date and time: full year, month 1-12, day 1-31, hour, minute, second.
using tpGetDateAndTime = void (*)(tFATFS* pFATFS, uint* pYear, uint* pMonth, uint* pDay,
                                  uint* pHour, uint* pMinute, uint* pSecond);
// Stores the current time through pNewTime when given; nonzero when so much
// time has passed since LastTime that the floppy may have been exchanged.
using tpIsFloppyTooLongUnaccessed = int (*)(tFATFS* pFATFS, time_t LastTime, time_t* pNewTime);
// A printf-like diagnostic sink; the engine itself sends nothing through it.
using tpMessageLogFxn = void (*)(tFATFS* pFATFS, const char* format, ...);
// Nonzero when the open file is the one whose entry the cursor addresses.
using tpOpenFilesMatchFxn = int (*)(tFATFS* pFATFS, tFATFile* pFATFile, tReadDirState* pReadDirState);
// The first of the caller's open files for which the predicate holds, or none.
using tpOpenFileSearchFxn = tFATFile* (*)(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                         tpOpenFilesMatchFxn pMatch);

// ---------------------------------------------------------------- the instance

struct tFATFS {
  tLogicDisk aLogicDisks[LogicDisksMax];  // indexed by DiskNo
  int LogicDisksCount;                    // slots whose Exists is set
  tCacheEntry aFATCacheEntries[FATCacheSlotsCount];
  tFATImage aFATImages[FATCacheSlotsCount];  // slot i owns image i
  tCacheEntry aDirCacheEntries[DirCacheSlotsCount];
  tDirImage aDirImages[DirCacheSlotsCount];  // slot i owns image i
  int CurrentLogicDiskNo;                    // -1: none
  tpDoesDriveExistFxn pDoesDriveExist;
  tpReadSectorLBAFxn pReadSectorLBA;
  tpWriteSectorLBAFxn pWriteSectorLBA;
  tpGetDateAndTime pGetDateAndTime;
  tpIsFloppyTooLongUnaccessed pIsFloppyTooLongUnaccessed;
  tpMessageLogFxn pMessageLog;
  tpOpenFileSearchFxn pOpenFileSearch;
};

// ---------------------------------------------------------------- public operations

// Mounts the instance over the BIOS drives listed in strictly ascending order
// (floppies 0x00 and 0x01 become A: and B:, hard-disk partitions C: onwards)
// and makes FATBootDiskHint the current disk when it exists. Returns 1 when
// at least one logic disk exists; 0 otherwise, and 0 with the instance
// untouched on a missing argument or an unordered list.
int FAT_Init(tFATFS* pFATFS, const uint8* pBIOSDrivesToScan, uint NumberOfBIOSDrivesToScan,
             tpDoesDriveExistFxn pDoesDriveExist, tpReadSectorLBAFxn pReadSectorLBA,
             tpWriteSectorLBAFxn pWriteSectorLBA, tpGetDateAndTime pGetDateAndTime,
             tpIsFloppyTooLongUnaccessed pIsFloppyTooLongUnaccessed,
             tpOpenFileSearchFxn pOpenFileSearch, tpMessageLogFxn pMessageLog,
             int FATBootDiskHint);

// Writes everything back (FAT32 FSInfo sectors, dirty directory sectors, dirty
// FAT windows) and leaves everything mounted. 1 when all of it succeeded;
// 0 otherwise and for a null instance.
int FAT_Flush(tFATFS* pFATFS);

// The last flush before the caller stops using the instance: FAT_Flush's result.
int FAT_Done(tFATFS* pFATFS);

// Forgets every cached sector of the volumes on BIOSDrive (dirty ones
// unwritten) and mounts them again from the medium now in the drive.
void FAT_OnMediaHasChanged(tFATFS* pFATFS, uint8 BIOSDrive);

}  // namespace lorvex
