// Directories: the cursor that walks a directory one 32-byte entry at a time,
// the four directory sector slots it reads and writes through, and the
// creation of a new entry (in a free slot, or in a cluster appended to the
// directory).
//
// A directory is named by its first cluster; 0 names the fixed root region
// of FAT12/16 (and, given to a cursor, the root chain of FAT32).
#include "stdio/FATInt.h"

namespace lorvex {

static tDirImage* ImageOf(tCacheEntry* pCacheEntry) { return static_cast<tDirImage*>(pCacheEntry->pAttachedData); }

// ---------------------------------------------------------------- sector transfers

// Reads or writes the slot's sector with DiskReadSectorLBA or
// DiskWriteSectorLBA; ior_FS_DAMAGED for a position outside the fixed root
// region or the volume's clusters.
static tIORes TransferImage(tDirImage* pImage, tDiskTransferFxn pTransfer) {
  const tLogicDisk* pDisk = &pImage->pFATFS->aLogicDisks[pImage->DiskNo];
  const uint32 ClusterNo = pImage->CurrentClusterNo;
  const uint32 SectorNo = pImage->CurrentSectorNo;
  uint32 LBA = pDisk->RootDirectoryLBA;
  uint32 SectorsCount;
  if (ClusterNo == 0) {
    SectorsCount = GetRootDirSectorsCount(&pDisk->BPB);
  } else {
    if (ClusterNo - 2 >= pDisk->ClustersCount) return ior_FS_DAMAGED;  // not 2 to ClustersCount + 1
    SectorsCount = pDisk->BPB.BPB1.SectorsPerCluster;
    LBA = GetClusterLBA(&pDisk->BPB, ClusterNo);
  }
  if (SectorNo >= SectorsCount) return ior_FS_DAMAGED;
  return pTransfer(pImage->pFATFS, uint8(pImage->DiskNo), LBA + SectorNo, 1, pImage->aSector);
}

// ---------------------------------------------------------------- cache callbacks

static int IsSameSector(const tDirImage* pImage, const tDirImageReuseInfo* pKey) {
  return pImage->DiskNo == pKey->DiskNo && pImage->CurrentClusterNo == pKey->CurrentClusterNo &&
         pImage->CurrentSectorNo == pKey->CurrentSectorNo;
}

static int DirImageIsReusable(tCacheEntry* pCacheEntry, void* pReuseInfo) {
  const tDirImage* pImage = ImageOf(pCacheEntry);
  if (!IsSameSector(pImage, static_cast<const tDirImageReuseInfo*>(pReuseInfo))) return 0;
  return IsCachedMediumUnchanged(pImage->pFATFS, uint8(pImage->DiskNo));
}

static int DirImageRefill(tCacheEntry* pCacheEntry, void* pReuseInfo) {
  if (pCacheEntry->IsValid && DirImageIsReusable(pCacheEntry, pReuseInfo)) return 1;
  tDirImage* pImage = ImageOf(pCacheEntry);
  const auto* pKey = static_cast<const tDirImageReuseInfo*>(pReuseInfo);

  // Another valid slot with this sector failed its medium check for a reason
  // other than a change of medium. A second copy could be changed and
  // written back over the first one's changes, so it is never loaded.
  tIORes Res = ior_OK;
  for (int i = 0; i < DirCacheSlotsCount; i++) {
    tCacheEntry* pOther = &pImage->pFATFS->aDirCacheEntries[i];
    if (pOther != pCacheEntry && pOther->IsValid && IsSameSector(ImageOf(pOther), pKey)) {
      Res = ior_ERR_IO;
      break;
    }
  }
  if (Res == ior_OK) {
    pImage->DiskNo = pKey->DiskNo;
    pImage->CurrentClusterNo = pKey->CurrentClusterNo;
    pImage->CurrentSectorNo = pKey->CurrentSectorNo;
    pImage->IsAfterFATWindows = 0;  // nothing changed in it yet
    Res = EnsureDiskValid(pImage->pFATFS, uint8(pImage->DiskNo));
    if (Res == ior_OK) Res = TransferImage(pImage, DiskReadSectorLBA);
  }
  Cache_SetErrorCode(pCacheEntry, Res);
  return Res == ior_OK;
}

// Writes the slot's sector to the disk when it holds changes.
static tIORes FlushSlot(tCacheEntry* pSlot) {
  if (!pSlot->IsDirty) return ior_OK;
  tDirImage* pImage = ImageOf(pSlot);
  // An entry that names new clusters goes to the disk after their FAT
  // entries, on every path that writes the sector (flush or eviction): a
  // crash in between leaves clusters lost, never an entry naming clusters
  // the disk calls free.
  tIORes Res = pImage->IsAfterFATWindows ? FlushFATWindowsOfDisk(pImage->pFATFS, pImage->DiskNo) : ior_OK;
  if (Res == ior_OK) Res = TransferImage(pImage, DiskWriteSectorLBA);
  Cache_SetErrorCode(pSlot, Res);
  if (Res != ior_OK) return Res;  // stays dirty for the next flush
  Cache_ResetIsDirty(pSlot);
  pImage->IsAfterFATWindows = 0;
  return ior_OK;
}

int DirImageFlush(tCacheEntry* pCacheEntry) { return FlushSlot(pCacheEntry) == ior_OK; }

void ForgetDirSectorsOfCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo) {
  for (int i = 0; i < DirCacheSlotsCount; i++) {
    tCacheEntry* pSlot = &pFATFS->aDirCacheEntries[i];
    const tDirImage* pImage = ImageOf(pSlot);
    if (pSlot->IsValid && pImage->DiskNo == DiskNo && pImage->CurrentClusterNo == ClusterNo)
      Cache_ResetIsValid(pSlot);
  }
}

// ---------------------------------------------------------------- cursor

void InitReadDirState(tFATFS* pFATFS, tReadDirState* pReadDirState, uint8 DiskNo, uint32 DirCluster) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  *pReadDirState = tReadDirState{};  // the first sector, no error, no cluster walked yet
  pReadDirState->DiskNo = DiskNo;
  pReadDirState->VolumeSerialNumber = pDisk->VolumeSerialNumber;
  pReadDirState->FirstClusterNo = DirCluster;
  if (DirCluster == 0 && pDisk->FATType == ft_FAT32) DirCluster = pDisk->BPB.BPB2.FAT32.RootDirectoryClusterNo;
  pReadDirState->CurrentClusterNo = DirCluster;
  pReadDirState->CycleMarkClusterNo = DirCluster;
}

// One entry forward; see AdvanceDirPosition. The cursor changes only where
// a step has succeeded.
static tIORes AdvanceForward(tFATFS* pFATFS, const tLogicDisk* pDisk, tReadDirState* pReadDirState) {
  if (pReadDirState->IsEndReached) return ior_NOT_FOUND;
  uint16 Position = uint16(pReadDirState->SectorPosition + sizeof(tFATDirectoryEntry));
  if (Position >= SectorSize) {  // onto the next sector
    Position = 0;
    const uint32 ClusterNo = pReadDirState->CurrentClusterNo;
    uint32 SectorNo = pReadDirState->CurrentSectorNo + 1;
    const uint32 SectorsCount =
        ClusterNo == 0 ? GetRootDirSectorsCount(&pDisk->BPB) : pDisk->BPB.BPB1.SectorsPerCluster;
    if (SectorNo >= SectorsCount) {  // onto the next cluster
      // The position stays on the last entry of the fixed root or of the chain.
      if (ClusterNo == 0) {
        pReadDirState->IsEndReached = 1;
        return ior_OK;
      }
      uint32 Next;
      const tIORes Res = GetFATEntry(pFATFS, uint8(pReadDirState->DiskNo), ClusterNo, &Next);
      if (Res != ior_OK) return Res;
      const tFATEntryType Type = GetFATEntryType(pDisk->FATType, Next);
      if (Type == fet_LAST_CLUSTER) {
        pReadDirState->IsEndReached = 1;
        return ior_OK;
      }
      if (Type != fet_CLUSTER) return ior_FS_DAMAGED;
      // A directory with more clusters than the volume has runs in a cycle.
      const uint32 OrdinalNo = pReadDirState->CurClusterOrdinalNo + 1;
      uint32 CycleMark = pReadDirState->CycleMarkClusterNo;
      if (OrdinalNo >= pDisk->ClustersCount || IsChainCycleAt(&CycleMark, OrdinalNo, Next)) return ior_FS_DAMAGED;
      pReadDirState->CycleMarkClusterNo = CycleMark;
      pReadDirState->CurClusterOrdinalNo = OrdinalNo;
      pReadDirState->CurrentClusterNo = Next;
      SectorNo = 0;
    }
    pReadDirState->CurrentSectorNo = SectorNo;
  }
  pReadDirState->SectorPosition = Position;
  return ior_OK;
}

// One entry back; see AdvanceDirPosition.
static tIORes AdvanceBackward(tFATFS* pFATFS, const tLogicDisk* pDisk, tReadDirState* pReadDirState) {
  if (pReadDirState->IsEndReached) {
    pReadDirState->IsEndReached = 0;  // the position already is the last entry
    return ior_OK;
  }
  if (pReadDirState->SectorPosition > 0) {
    pReadDirState->SectorPosition = uint16(pReadDirState->SectorPosition - sizeof(tFATDirectoryEntry));
    return ior_OK;
  }
  if (pReadDirState->CurrentSectorNo == 0) {
    // Onto the last sector of the previous cluster.
    const uint32 ClusterNo = pReadDirState->CurrentClusterNo;
    if (ClusterNo == pReadDirState->FirstClusterNo || IsRootDirCluster(&pDisk->BPB, ClusterNo))
      return ior_NOT_FOUND;  // before the directory's first entry
    uint32 Prev;
    const tIORes Res =
        FindPrevFATEntry(pFATFS, uint8(pReadDirState->DiskNo), pReadDirState->FirstClusterNo, ClusterNo, &Prev);
    if (Res != ior_OK) return Res;
    if (GetFATEntryType(pDisk->FATType, Prev) != fet_CLUSTER) return ior_FS_DAMAGED;  // also: none (0)
    pReadDirState->CurrentClusterNo = Prev;
    pReadDirState->CurrentSectorNo = pDisk->BPB.BPB1.SectorsPerCluster;
    if (pReadDirState->CurClusterOrdinalNo > 0) pReadDirState->CurClusterOrdinalNo--;
    pReadDirState->CycleMarkClusterNo = 0;  // the way forward passes the mark again
  }
  pReadDirState->CurrentSectorNo--;
  pReadDirState->SectorPosition = uint16(SectorSize - sizeof(tFATDirectoryEntry));
  return ior_OK;
}

tIORes AdvanceDirPosition(tFATFS* pFATFS, tReadDirState* pReadDirState, int AdvanceAmount) {
  if (AdvanceAmount == 0) return ior_OK;
  if (pReadDirState->DiskNo < 0 || pReadDirState->DiskNo >= LogicDisksMax) return ior_MEMORY_CORRUPTED;
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pReadDirState->DiskNo];
  return AdvanceAmount > 0 ? AdvanceForward(pFATFS, pDisk, pReadDirState)
                           : AdvanceBackward(pFATFS, pDisk, pReadDirState);
}

// The cache slot holding the cursor's sector. A cursor with a permanent
// error gives it again; a cursor of another volume gives
// ior_ERR_MEDIA_CHANGED. Errors are not recorded here: FetchEntry records
// every outcome in the cursor, and the other callers' cursors are copies
// that are dropped after a failure.
static tIORes ReadDirFindCacheEntry(tFATFS* pFATFS, tReadDirState* pReadDirState, tCacheEntry** ppCacheEntry) {
  if (pReadDirState->IsPermanentError) return pReadDirState->ErrorCode;
  if (pReadDirState->DiskNo < 0 || pReadDirState->DiskNo >= LogicDisksMax) return ior_MEMORY_CORRUPTED;
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pReadDirState->DiskNo];
  if (pReadDirState->VolumeSerialNumber != pDisk->VolumeSerialNumber) return ior_ERR_MEDIA_CHANGED;

  tDirImageReuseInfo Key = {pReadDirState->DiskNo, pReadDirState->CurrentClusterNo, pReadDirState->CurrentSectorNo};
  int FlushErrorCode;  // set when no slot comes back
  tCacheEntry* pSlot = Cache_FindEntryForUse(pFATFS->aDirCacheEntries, DirCacheSlotsCount, &Key, DirImageRefill,
                                             DirImageFlush, DirImageIsReusable, &FlushErrorCode);
  if (!pSlot) return tIORes(FlushErrorCode);
  *ppCacheEntry = pSlot;
  if (!Cache_GetIsValid(pSlot)) return tIORes(Cache_GetErrorCode(pSlot));
  // A fetch that noticed an exchanged medium and remounted the disk leaves
  // the cursor on the new volume.
  pReadDirState->VolumeSerialNumber = pDisk->VolumeSerialNumber;
  return ior_OK;
}

// Fetches the cursor's sector for the entry reads and writes and records
// the outcome in the cursor; *ppSlot receives the slot. ior_NOT_FOUND (not
// recorded) past the end of the directory.
[[gnu::noinline]] static tIORes FetchEntry(tFATFS* pFATFS, tReadDirState* pReadDirState, tCacheEntry** ppSlot) {
  if (pReadDirState->IsEndReached) return ior_NOT_FOUND;
  tIORes Res = ReadDirFindCacheEntry(pFATFS, pReadDirState, ppSlot);
  if (Res == ior_OK && (pReadDirState->SectorPosition >= SectorSize ||
                        pReadDirState->SectorPosition % sizeof(tFATDirectoryEntry) != 0))
    Res = ior_MEMORY_CORRUPTED;
  pReadDirState->ErrorCode = Res;
  pReadDirState->IsPermanentError = IsPermanentError(Res);
  return Res;
}

// The entry under the cursor in the slot FetchEntry gave.
static tFATDirectoryEntry* EntryInSlot(tCacheEntry* pSlot, const tReadDirState* pReadDirState) {
  return reinterpret_cast<tFATDirectoryEntry*>(&ImageOf(pSlot)->aSector[pReadDirState->SectorPosition]);
}

tIORes ReadDirEntriesUntil(tFATFS* pFATFS, tReadDirState* pReadDirState, tFATDirectoryEntry* pDirEntry,
                           tDirEntryTestFxn IsWanted, const void* pContext) {
  for (;;) {
    tCacheEntry* pSlot;  // set on ior_OK
    tIORes Res = FetchEntry(pFATFS, pReadDirState, &pSlot);
    if (Res != ior_OK) return Res;
    const tFATDirectoryEntry* pEntry = EntryInSlot(pSlot, pReadDirState);
    // The same steps as entry by entry, without a fetch for each: only a
    // floppy's medium may change between two entries of a sector.
    const int IsFloppy = pFATFS->aLogicDisks[pReadDirState->DiskNo].IsFloppy;
    int IsFound;
    while (!(IsFound = IsWanted(pEntry, pContext)) && !IsFloppy &&
           pReadDirState->SectorPosition != SectorSize - sizeof(tFATDirectoryEntry)) {
      pReadDirState->SectorPosition += sizeof(tFATDirectoryEntry);
      pEntry++;
    }
    *pDirEntry = *pEntry;
    Res = AdvanceDirPosition(pFATFS, pReadDirState, 1);
    if (Res != ior_OK || IsFound) return Res;
  }
}

// A slot a new entry may take: the end marker or a deleted entry.
static int IsFreeSlot(const tFATDirectoryEntry* pEntry, const void*) {
  return pEntry->Name[0] == 0x00 || pEntry->Name[0] == 0xE5;
}

// Copies the entry under the cursor to *pReadTo or, without pReadTo,
// *pWritten over it in its cache slot; then writes the slot's sector to the
// disk (IsThrough) or advances by AdvanceAmount.
static tIORes AccessDirEntry(tFATFS* pFATFS, tReadDirState* pReadDirState, tFATDirectoryEntry* pReadTo,
                             const tFATDirectoryEntry* pWritten, int AdvanceAmount, int IsThrough) {
  tCacheEntry* pSlot;
  const uint32 SerialNo = pReadDirState->VolumeSerialNumber;
  tIORes Res = FetchEntry(pFATFS, pReadDirState, &pSlot);
  // A fetch that noticed an exchanged floppy leaves the cursor on the new
  // one; a reader may go on there, but the entry to change lies on the old.
  if (Res == ior_OK && !pReadTo && pReadDirState->VolumeSerialNumber != SerialNo) {
    pReadDirState->ErrorCode = Res = ior_ERR_MEDIA_CHANGED;
    pReadDirState->IsPermanentError = 1;
  }
  if (Res != ior_OK) return Res;
  tFATDirectoryEntry* pEntry = EntryInSlot(pSlot, pReadDirState);
  if (pReadTo) {
    *pReadTo = *pEntry;
  } else {
    *pEntry = *pWritten;
    Cache_SetIsDirty(pSlot);
    // An entry that names clusters may name some of a pending FAT change
    // (which ones is not known here): then the sector goes after the FAT. A
    // deleted or emptied entry, or a long-name part, names none.
    const uint8 First = pWritten->Name[0];
    const int IsNamingClusters = First != 0x00 && First != 0xE5 && pWritten->Attribute != 0x0F &&
                                 (pWritten->FirstClusterHiWord || pWritten->FirstClusterLoWord);
    if (IsNamingClusters && IsAnyFATWindowDirty(pFATFS, pReadDirState->DiskNo))
      ImageOf(pSlot)->IsAfterFATWindows = 1;
    if (IsThrough) return FlushSlot(pSlot);
  }
  return AdvanceDirPosition(pFATFS, pReadDirState, AdvanceAmount);
}

tIORes ReadDirEntry(tFATFS* pFATFS, tReadDirState* pReadDirState, tFATDirectoryEntry* pDirEntry, int AdvanceAmount) {
  return AccessDirEntry(pFATFS, pReadDirState, pDirEntry, nullptr, AdvanceAmount, 0);
}

tIORes WriteDirEntry(tFATFS* pFATFS, tReadDirState* pReadDirState, const tFATDirectoryEntry* pDirEntry,
                     int AdvanceAmount) {
  return AccessDirEntry(pFATFS, pReadDirState, nullptr, pDirEntry, AdvanceAmount, 0);
}

tIORes FlushDirEntrySector(tFATFS* pFATFS, tReadDirState* pReadDirState) {
  tCacheEntry* pSlot = nullptr;  // set on ior_OK; initialised for the optimiser's sake
  const tIORes Res = ReadDirFindCacheEntry(pFATFS, pReadDirState, &pSlot);
  if (Res != ior_OK) return Res;
  return FlushSlot(pSlot);
}

tIORes WriteDirEntryThrough(tFATFS* pFATFS, tReadDirState* pReadDirState, const tFATDirectoryEntry* pDirEntry) {
  return AccessDirEntry(pFATFS, pReadDirState, nullptr, pDirEntry, 0, 1);
}

// ---------------------------------------------------------------- new entries

// Sets the cursor on the first entry of ClusterNo.
[[gnu::noinline]] static void SetCursorOnCluster(tReadDirState* pReadDirState, uint32 ClusterNo) {
  pReadDirState->CurrentClusterNo = ClusterNo;
  pReadDirState->CurrentSectorNo = 0;
  pReadDirState->SectorPosition = 0;
  pReadDirState->IsEndReached = 0;
}

tIORes WriteNewDirCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo, uint8* pSector) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  uint32 LBA = GetClusterLBA(&pDisk->BPB, ClusterNo);
  for (uint8 Left = pDisk->BPB.BPB1.SectorsPerCluster; Left != 0; Left--, LBA++) {
    const tIORes Res = DiskWriteSectorLBA(pFATFS, DiskNo, LBA, 1, pSector);
    if (Res != ior_OK) return Res;
    __builtin_memset(pSector, 0, 2 * sizeof(tFATDirectoryEntry));
  }
  return ior_OK;
}

// Writes zeros over every sector of ClusterNo, straight to the disk. The
// zeros are those of the directory slot that takes the cluster's first
// sector, not a sector buffer on the stack (which is small on the PC); the
// slot then holds that sector as the disk does. pDirState: a cursor of the
// directory that takes the cluster.
[[gnu::noinline]] static tIORes ZeroCluster(tFATFS* pFATFS, const tReadDirState* pDirState, uint32 ClusterNo) {
  tReadDirState State = *pDirState;
  SetCursorOnCluster(&State, ClusterNo);
  tCacheEntry* pSlot = nullptr;  // set on ior_OK; initialised for the optimiser's sake
  tIORes Res = ReadDirFindCacheEntry(pFATFS, &State, &pSlot);
  if (Res != ior_OK) return Res;
  uint8* pZeros = ImageOf(pSlot)->aSector;
  __builtin_memset(pZeros, 0, SectorSize);
  Res = WriteNewDirCluster(pFATFS, uint8(State.DiskNo), ClusterNo, pZeros);
  if (Res != ior_OK) Cache_ResetIsValid(pSlot);  // its zeros may not be on the disk
  return Res;
}

// Moves the cursor, which has run off the end of a full directory, to the
// first entry of one zeroed cluster appended to the directory. The cluster
// is taken, zeroed on the disk and only then linked: once the directory
// reaches it, on the disk too, it holds no stale entries of its former use.
static tIORes AppendDirCluster(tFATFS* pFATFS, uint8 DiskNo, tReadDirState* pReadDirState) {
  // The walk has just ended on the directory's last cluster (its entry is
  // the end mark), so the new one is linked there: this is the same chain
  // end that its first cluster leads to, and it also serves a FAT32 root
  // that was named as 0.
  const uint32 LastClusterNo = pReadDirState->CurrentClusterNo;
  uint32 NewClusterNo = 0;
  tIORes Res = GrowClusterChain(pFATFS, DiskNo, &NewClusterNo, nullptr, 1);  // a chain of its own for now
  if (Res != ior_OK) return Res;
  Res = ZeroCluster(pFATFS, pReadDirState, NewClusterNo);
  if (Res == ior_OK) Res = SetFATLink(pFATFS, DiskNo, LastClusterNo, NewClusterNo);
  if (Res != ior_OK) {
    (void)SetFATEntry(pFATFS, DiskNo, NewClusterNo, 0);  // never linked; the failure above is the one reported
    return Res;
  }
  SetCursorOnCluster(pReadDirState, NewClusterNo);
  pReadDirState->CurClusterOrdinalNo++;
  return ior_OK;
}

tIORes PlaceNewDirEntry(tFATFS* pFATFS, uint8 DiskNo, const tFATDirectoryEntry* pDirEntry,
                        tReadDirState* pReadDirState, int IsBehindFreeSlot) {
  tIORes Res;
  if (IsBehindFreeSlot) {
    Res = AdvanceDirPosition(pFATFS, pReadDirState, -1);  // back onto the free slot
  } else if (pReadDirState->CurrentClusterNo == 0 && pFATFS->aLogicDisks[DiskNo].FATType != ft_FAT32) {
    Res = ior_NO_SPACE;  // the fixed root never grows
  } else {
    Res = AppendDirCluster(pFATFS, DiskNo, pReadDirState);
  }
  if (Res != ior_OK) return Res;
  return WriteDirEntry(pFATFS, pReadDirState, pDirEntry, 0);
}

tIORes CreateNewDirEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 DirClusterNo, const tFATDirectoryEntry* pDirEntry,
                         tReadDirState* pReadDirState) {
  InitReadDirState(pFATFS, pReadDirState, DiskNo, DirClusterNo);
  tFATDirectoryEntry Entry;
  const tIORes Res = ReadDirEntriesUntil(pFATFS, pReadDirState, &Entry, IsFreeSlot, nullptr);
  if (Res != ior_OK && Res != ior_NOT_FOUND) return Res;
  return PlaceNewDirEntry(pFATFS, DiskNo, pDirEntry, pReadDirState, Res == ior_OK);
}

}  // namespace lorvex
