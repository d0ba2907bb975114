// Engine-internal functions, shared by the engine's own units: mounting,
// sector access, the FAT windows and table, the directory cursor and its
// sector cache. Nothing outside the engine (and its tests) includes this.
//
// Every function takes the instance first. Logic disk numbers passed here
// name disks that exist; cluster and sector numbers are range-checked where
// they reach the disk.
#pragma once

#include "stdio/FAT.h"

namespace lorvex {

inline constexpr uint32 UnknownClusterNo = 0xFFFFFFFF;  // free-cluster hint/count "unknown"
inline constexpr uint32 DirEntriesPerSector = SectorSize / sizeof(tFATDirectoryEntry);
inline constexpr uint32 MaxInitDiskAttempts = 5;

// ---------------------------------------------------------------- mounting

// (Re)mounts logic disk DiskNo from its boot sector (and FSInfo sector on
// FAT32). ior_OK; the read callback's code when a sector cannot be read;
// ior_FS_DAMAGED for a missing signature or a parameter block that fails
// validation. The disk's IsValid tells the outcome as well.
[[nodiscard]] tIORes InitDisk(tFATFS* pFATFS, uint8 DiskNo);
// Copies and validates a parameter block and fills the disk's geometry; the
// outcome is the disk's IsValid.
void InitDiskFromBPB(tFATFS* pFATFS, tLogicDisk* pLogicDisk, const tFATBPB* pBPB);
// Takes the next partition slot (2 + partitions so far); 0 when all 24 are used.
int AddDiskPartition(tFATFS* pFATFS, uint8 BIOSDrive, const tPartitionEntry* pPartitionEntry);
// 1 when a partition slot already holds this entry of this drive.
int IsPartitionAlreadyAdded(tFATFS* pFATFS, uint8 BIOSDrive, const tPartitionEntry* pPartitionEntry);
// Reads or writes (pTransfer) sector SectorNo of the volume on pDisk
// directly, as the boot and FSInfo sectors are: no parameter block is
// passed, and no bounds or medium check is made. The callback's result.
tIORes TransferVolumeSector(tFATFS* pFATFS, const tLogicDisk* pDisk, tpReadSectorLBAFxn pTransfer, uint32 SectorNo,
                            void* pSector);
// Stored when the caller gives no message sink; does nothing.
void DummyMessageLog(tFATFS* pFATFS, const char* format, ...);

// ---------------------------------------------------------------- sector access

// The most sectors one transfer callback carries (they follow each other on
// the disk).
inline constexpr uint8 MaxSectorsPerTransfer = 3;

// Reads SectorCount sectors at volume-relative LBA of DiskNo, mounting the
// volume first when needed. ior_OK; ior_FS_DAMAGED when the transfer would
// reach outside the volume; ior_ERR_MEDIA_CHANGED when the medium was found
// exchanged (the volume is then already remounted); the last InitDisk result
// when the volume cannot be mounted; else the read callback's code.
[[nodiscard]] tIORes DiskReadSectorLBA(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint8 SectorCount,
                                       void* pBuf);
// Writes them. Never mounts: ior_ERR_MEDIA_CHANGED on a volume that is not
// valid, or when the floppy check finds another medium (nothing written).
// Otherwise as for reads.
[[nodiscard]] tIORes DiskWriteSectorLBA(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint8 SectorCount,
                                        void* pBuf);
// Either of the two, for code that moves sectors both ways.
using tDiskTransferFxn = tIORes (*)(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint8 SectorCount, void* pBuf);
// ior_OK when the medium counts as unchanged (not a floppy, used recently,
// or its boot sector carries the mounted serial number);
// ior_ERR_MEDIA_CHANGED when it was exchanged; else the read callback's code.
[[nodiscard]] tIORes CheckFloppyChange(tFATFS* pFATFS, uint8 DiskNo);
// Mounts DiskNo unless it is valid, with up to 5 InitDisk attempts: ior_OK,
// or the last attempt's result.
[[nodiscard]] tIORes MountDisk(tFATFS* pFATFS, uint8 DiskNo);
// The same, asked before most accesses (MountDisk answers a valid disk at
// once, without an attempt).
[[nodiscard]] inline tIORes EnsureDiskValid(tFATFS* pFATFS, uint8 DiskNo) { return MountDisk(pFATFS, DiskNo); }
// The medium test of a cache hit, shared by the FAT and directory slots: 1
// when the medium counts as unchanged. A changed floppy is remounted (which
// drops its slots); a check that fails otherwise counts in MiscErrorsCount.
int IsCachedMediumUnchanged(tFATFS* pFATFS, uint8 DiskNo);
// Stamps a floppy's access time with the current time; a hard disk keeps none.
void StampFloppyAccess(tFATFS* pFATFS, tLogicDisk* pDisk);

// ---------------------------------------------------------------- FAT windows

struct tFATImageReuseInfo {
  int DiskNo;
  uint32 FirstFATSectorNeededNo;  // a multiple of 3, within one FAT copy
};

int FATImageIsReusable(tCacheEntry* pCacheEntry, void* pReuseInfo);
int FATImageRefill(tCacheEntry* pCacheEntry, void* pReuseInfo);
int FATImageFlush(tCacheEntry* pCacheEntry);
// 1 when a FAT window of DiskNo holds changes not yet on the disk.
int IsAnyFATWindowDirty(tFATFS* pFATFS, int DiskNo);
// Writes back every dirty FAT window of DiskNo: ior_OK, or the first failure
// (the windows that failed stay dirty).
[[nodiscard]] tIORes FlushFATWindowsOfDisk(tFATFS* pFATFS, int DiskNo);

// ---------------------------------------------------------------- FAT table

// The cycle test of a walk along a cluster chain (Brent's): *pMarkClusterNo
// holds the cluster the walk reached at its last power-of-two step. 1 when
// ClusterNo, reached at step StepNo (the first cluster is step 0), is that
// cluster again, which a sound chain never does; otherwise the mark moves on
// at each power of two. A damaged chain that runs into a cycle is caught
// within about twice its length, so that walking it costs what walking a
// sound chain does, not as many steps as the volume has clusters.
inline int IsChainCycleAt(uint32* pMarkClusterNo, uint32 StepNo, uint32 ClusterNo) {
  if (ClusterNo == *pMarkClusterNo) return 1;
  if ((StepNo & (StepNo - 1)) == 0) *pMarkClusterNo = ClusterNo;
  return 0;
}

// All of these work on a valid disk and return ior_FS_DAMAGED for a cluster
// number beyond ClustersCount + 1 or a broken chain, ior_MEMORY_CORRUPTED for
// an unknown FAT type, and the window's code when a FAT window cannot be had
// (ior_ERR_IO, ior_ERR_MEDIA_CHANGED, or a failed write-back of the slot it
// had to free).

[[nodiscard]] tIORes GetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32* pEntryValue);
// Stores the low 12, 16 or 28 bits of EntryValue, as the FAT type holds them
// (so 0x0FFFFFFF ends a chain in every type). Changing an entry from or to
// free also forgets cached directory sectors of that cluster (they belong to
// its previous use).
[[nodiscard]] tIORes SetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32 EntryValue);
// Links cluster FromNo to cluster ToNo, whose own entry is already set.
// When the two entries lie in different FAT windows, ToNo's window is
// written to the disk first (a failure there is returned and nothing is
// linked): whenever the link reaches the disk, the entry it leads to is
// there already, so a crash never leaves a chain running into a cluster the
// disk still calls free.
[[nodiscard]] tIORes SetFATLink(tFATFS* pFATFS, uint8 DiskNo, uint32 FromNo, uint32 ToNo);
// Writes the FAT window holding entry EntryNo to the disk now when it is dirty.
[[nodiscard]] tIORes FlushFATEntryWindow(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo);
// The cluster whose entry holds EntryNo, searching from StartFromEntryNo and
// wrapping to 2; 0 when there is none.
[[nodiscard]] tIORes FindPrevFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 StartFromEntryNo,
                                      uint32 EntryNo, uint32* pEntryValue);
// The next free cluster from the hint on (wrapping); the hint moves past it.
// ior_NO_SPACE when there is none. The cluster itself is not marked.
[[nodiscard]] tIORes FindNextFreeFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32* pEntryValue);
// The free clusters: counted in full the first time after a mount (on an
// error *pCount holds those counted so far), then kept by SetFATEntry.
[[nodiscard]] tIORes GetFreeFATEntriesCount(tFATFS* pFATFS, uint8 DiskNo, uint32* pCount);
// Appends GrowthAmount clusters to the chain at *pFirstClusterNo (0: makes a
// new chain and stores its first cluster there); *pLastClusterNo (optional)
// receives the new last cluster. On failure the old chain is unchanged and
// the new clusters are freed again (ior_NO_SPACE when the volume is full).
[[nodiscard]] tIORes GrowClusterChain(tFATFS* pFATFS, uint8 DiskNo, uint32* pFirstClusterNo,
                                      uint32* pLastClusterNo, uint32 GrowthAmount);
// Keeps the first AmountToKeep clusters of the chain and frees the rest
// (AmountToKeep 0 frees all; the caller drops its reference).
[[nodiscard]] tIORes TruncateClusterChain(tFATFS* pFATFS, uint8 DiskNo, uint32 FirstClusterNo,
                                          uint32 AmountToKeep);

// ---------------------------------------------------------------- directory cursor and cache

struct tDirImageReuseInfo {
  int DiskNo;
  uint32 CurrentClusterNo;
  uint32 CurrentSectorNo;
};

// Sets the cursor on the first entry of directory DirCluster (0: the root on
// any FAT type). No disk access.
void InitReadDirState(tFATFS* pFATFS, tReadDirState* pReadDirState, uint8 DiskNo, uint32 DirCluster);
// Moves one entry forward (AdvanceAmount > 0) or back (< 0); 0 does nothing.
// Forward off the last entry sets IsEndReached; forward when it is set, or
// back before the first entry: ior_NOT_FOUND, cursor unchanged. A chain that
// ends in a free or bad mark, loops, or has no predecessor: ior_FS_DAMAGED.
// FAT errors are passed on. The cursor changes only on ior_OK.
[[nodiscard]] tIORes AdvanceDirPosition(tFATFS* pFATFS, tReadDirState* pReadDirState, int AdvanceAmount);
// Copies the entry under the cursor out (in), then advances by AdvanceAmount.
// ior_NOT_FOUND past the end of the directory.
[[nodiscard]] tIORes ReadDirEntry(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                  tFATDirectoryEntry* pDirEntry, int AdvanceAmount);
[[nodiscard]] tIORes WriteDirEntry(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                   const tFATDirectoryEntry* pDirEntry, int AdvanceAmount);
// Nonzero for the entry a walk looks for; pContext is the walker's own.
using tDirEntryTestFxn = int (*)(const tFATDirectoryEntry* pEntry, const void* pContext);
// Reads entries with step 1, as ReadDirEntry does, until IsWanted accepts
// one: ior_OK with *pDirEntry that entry and the cursor behind it. Else the
// error of the read that ended the walk (ior_NOT_FOUND at the directory's
// end), with *pDirEntry the last entry read. A hard disk's sector is tested
// entry by entry from one fetch, a floppy's is fetched for every entry (its
// medium is checked at each).
[[nodiscard]] tIORes ReadDirEntriesUntil(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                         tFATDirectoryEntry* pDirEntry, tDirEntryTestFxn IsWanted,
                                         const void* pContext);
// Writes the sector of the entry under the cursor to the disk now when it
// holds changes (after the FAT windows it may depend on).
[[nodiscard]] tIORes FlushDirEntrySector(tFATFS* pFATFS, tReadDirState* pReadDirState);
// Writes the entry under the cursor and then its sector to the disk at once.
// The operations that free clusters use it for the entry that stops naming
// them: the disk must no longer name the clusters before the FAT there
// calls them free.
[[nodiscard]] tIORes WriteDirEntryThrough(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                          const tFATDirectoryEntry* pDirEntry);
// Stores *pDirEntry in the first free or deleted slot of the directory,
// appending a zeroed cluster when it is full (never to a fixed root:
// ior_NO_SPACE). On success the cursor addresses the new entry.
[[nodiscard]] tIORes CreateNewDirEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 DirClusterNo,
                                       const tFATDirectoryEntry* pDirEntry, tReadDirState* pReadDirState);
// Writes pSector to the first sector of ClusterNo and zeros to the others,
// straight to the disk: a cluster taken for a directory. pSector holds zeros
// past its first two entries (a new directory's "." and ".."); they are
// zeroed once the first sector is written.
[[nodiscard]] tIORes WriteNewDirCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo, uint8* pSector);
// The second half of CreateNewDirEntry, for a caller whose own walk of the
// directory (from its start, with step 1) has found where the entry goes:
// the cursor stands behind the first free or deleted slot (IsBehindFreeSlot)
// or, the directory having none, at its end.
[[nodiscard]] tIORes PlaceNewDirEntry(tFATFS* pFATFS, uint8 DiskNo, const tFATDirectoryEntry* pDirEntry,
                                      tReadDirState* pReadDirState, int IsBehindFreeSlot);

// Writes a directory slot's sector back when it holds changes (the cache's
// flush callback): 1 on success, else 0 with the code in the slot.
int DirImageFlush(tCacheEntry* pCacheEntry);
// Drops, unwritten, every directory slot holding a sector of ClusterNo on
// DiskNo: the cluster has just been freed or taken for a new use, so what the
// slots hold is stale and must be neither served nor written back.
void ForgetDirSectorsOfCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo);

}  // namespace lorvex
