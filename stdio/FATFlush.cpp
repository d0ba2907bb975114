// Write-back: FSInfo sectors of the FAT32 volumes, then the dirty directory
// sectors, then the dirty FAT windows. Everything stays mounted.
#include "stdio/FATInt.h"

namespace lorvex {

// The lowest free cluster of FAT32 disk DiskNo, for FSInfo, or
// UnknownClusterNo: a full volume (FreeCount 0: not even searched) has none
// to name, which is no failure of the flush; a failed FAT read also clears
// *pIsOk. The disk's hint is left where a search from cluster 2 leaves it. The search
// starts at the first cluster that may be free (none below it is), which
// then becomes the cluster found: a flush with nothing changed since the
// last one finds it at once, in a window still cached.
static uint32 FindLowestFreeCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 FreeCount, int* pIsOk) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  if (FreeCount != 0) {
    pDisk->FirstClusterToCheckIfFree = pDisk->FirstClusterThatMayBeFree;
    uint32 ClusterNo;
    const tIORes Res = FindNextFreeFATEntry(pFATFS, DiskNo, &ClusterNo);
    if (Res == ior_OK) return pDisk->FirstClusterThatMayBeFree = ClusterNo;
    if (Res != ior_NO_SPACE) *pIsOk = 0;
  }
  pDisk->FirstClusterToCheckIfFree = 2;
  return UnknownClusterNo;
}

// Refreshes the FSInfo sector (and its backup) of FAT32 disk DiskNo with the
// lowest free cluster and the free-cluster count, both taken from the cached
// FAT so that they describe what the following write-back puts on disk.
// Any failure clears *pIsOk. (Inlined into its one caller: the PC build's
// separate copy costs more than the call saves.)
[[gnu::always_inline]] static inline void FlushFSInfo(tFATFS* pFATFS, uint8 DiskNo, int* pIsOk) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  // Taken now: the FAT accesses below may remount the disk.
  const uint32 FSInfoSectorNo = pDisk->BPB.BPB2.FAT32.FSInfoSectorNo;
  const uint32 BackupBootSectorNo = pDisk->BPB.BPB2.FAT32.BackupBootSectorNo;

  tFAT32FSInfoSector FSInfo;
  if (TransferVolumeSector(pFATFS, pDisk, pFATFS->pReadSectorLBA, FSInfoSectorNo, &FSInfo) != ior_OK ||
      !IsFSInfoSectorValid(&FSInfo)) {
    *pIsOk = 0;
    return;
  }

  uint32 FreeCount;
  if (GetFreeFATEntriesCount(pFATFS, DiskNo, &FreeCount) != ior_OK) {
    *pIsOk = 0;
    FreeCount = UnknownClusterNo;
  }
  // Without a count (UnknownClusterNo, not 0) the search must tell whether
  // any cluster is free.
  FSInfo.FirstClusterToCheckIfFree = FindLowestFreeCluster(pFATFS, DiskNo, FreeCount, pIsOk);
  FSInfo.LastKnownFreeClusterCount = FreeCount;

  // The sector, then (when the volume has a backup boot record) its copy
  // behind that record.
  uint32 SectorNo = FSInfoSectorNo;
  for (;;) {
    if (TransferVolumeSector(pFATFS, pDisk, pFATFS->pWriteSectorLBA, SectorNo, &FSInfo) != ior_OK) *pIsOk = 0;
    if (BackupBootSectorNo == 0 || SectorNo != FSInfoSectorNo) return;
    SectorNo += BackupBootSectorNo;
  }
}

int FAT_Flush(tFATFS* pFATFS) {
  if (!pFATFS) return 0;
  int IsOk = 1;  // goes on after every failure so that as much as possible reaches the disk
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
    if (pDisk->Exists && pDisk->IsValid && pDisk->FATType == ft_FAT32) FlushFSInfo(pFATFS, uint8(DiskNo), &IsOk);
  }
  for (int i = 0; i < DirCacheSlotsCount; i++)
    if (!DirImageFlush(&pFATFS->aDirCacheEntries[i])) IsOk = 0;
  for (int i = 0; i < FATCacheSlotsCount; i++)
    if (!FATImageFlush(&pFATFS->aFATCacheEntries[i])) IsOk = 0;
  return IsOk;
}

int FAT_Done(tFATFS* pFATFS) { return FAT_Flush(pFATFS); }

}  // namespace lorvex
