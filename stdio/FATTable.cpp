// FAT entries: where entry n lives in the FAT windows and how it is encoded
// on FAT12, FAT16 and FAT32 (the only place that knows), the free-cluster
// search, the free-cluster count and the predecessor search.
#include "stdio/FATInt.h"

namespace lorvex {

// ---------------------------------------------------------------- entry position

// Window (first sector within a FAT copy) and byte offset in the window of
// entry EntryNo. A window holds 1024 FAT12, 768 FAT16 or 384 FAT32 entries,
// so no entry ever crosses a window boundary.
static tIORes LocateEntry(tFATType FATType, uint32 EntryNo, uint32* pFirstSectorNo, uint32* pOffset) {
  switch (FATType) {
    case ft_FAT12:
      *pFirstSectorNo = (EntryNo >> 10) * FATWindowSectors;
      *pOffset = ((EntryNo & 0x3FF) * 3) >> 1;
      return ior_OK;
    case ft_FAT16:
      *pFirstSectorNo = (EntryNo / 768) * FATWindowSectors;
      *pOffset = (EntryNo % 768) * 2;
      return ior_OK;
    case ft_FAT32:
      *pFirstSectorNo = (EntryNo / 384) * FATWindowSectors;
      *pOffset = (EntryNo % 384) * 4;
      return ior_OK;
    default:
      return ior_MEMORY_CORRUPTED;
  }
}

// The FAT slot holding entry EntryNo and the entry's offset in its window.
static tIORes FindEntryWindow(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, tFATImage** ppImage,
                              tCacheEntry** ppSlot, uint32* pOffset) {
  if (DiskNo >= LogicDisksMax) return ior_INVALID_ARGUMENT;
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  if (EntryNo > pDisk->ClustersCount + 1) return ior_FS_DAMAGED;
  tFATImageReuseInfo Key = {DiskNo, 0};
  const tIORes Res = LocateEntry(pDisk->FATType, EntryNo, &Key.FirstFATSectorNeededNo, pOffset);
  if (Res != ior_OK) return Res;

  int FlushErrorCode = ior_OK;
  tCacheEntry* pSlot = Cache_FindEntryForUse(pFATFS->aFATCacheEntries, FATCacheSlotsCount, &Key, FATImageRefill,
                                             FATImageFlush, FATImageIsReusable, &FlushErrorCode);
  if (!pSlot) return tIORes(FlushErrorCode);
  if (!Cache_GetIsValid(pSlot)) return tIORes(Cache_GetErrorCode(pSlot));
  *ppSlot = pSlot;
  *ppImage = static_cast<tFATImage*>(pSlot->pAttachedData);
  return ior_OK;
}

static uint32 LoadLE16(const uint8* p) { return uint32(p[0]) | uint32(p[1]) << 8; }
static uint32 LoadLE32(const uint8* p) { return LoadLE16(p) | LoadLE16(p + 2) << 16; }
static void StoreLE16(uint8* p, uint32 Value) {
  p[0] = uint8(Value);
  p[1] = uint8(Value >> 8);
}
static void StoreLE32(uint8* p, uint32 Value) {
  StoreLE16(p, Value);
  StoreLE16(p + 2, Value >> 16);
}

// ---------------------------------------------------------------- single entries

tIORes GetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32* pEntryValue) {
  tFATImage* pImage = nullptr;  // set on ior_OK; initialised for the optimiser's sake
  tCacheEntry* pSlot = nullptr;
  uint32 Offset = 0;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &pImage, &pSlot, &Offset);
  if (Res != ior_OK) return Res;
  const uint8* p = &pImage->a3FATSectors[Offset];
  switch (pFATFS->aLogicDisks[DiskNo].FATType) {
    case ft_FAT12: *pEntryValue = (EntryNo & 1) ? LoadLE16(p) >> 4 : LoadLE16(p) & 0xFFF; break;
    case ft_FAT16: *pEntryValue = LoadLE16(p); break;
    default: *pEntryValue = LoadLE32(p); break;  // as stored, top 4 bits included
  }
  return ior_OK;
}

tIORes SetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32 EntryValue) {
  tFATImage* pImage = nullptr;  // set on ior_OK; initialised for the optimiser's sake
  tCacheEntry* pSlot = nullptr;
  uint32 Offset = 0;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &pImage, &pSlot, &Offset);
  if (Res != ior_OK) return Res;
  const tFATType FATType = pFATFS->aLogicDisks[DiskNo].FATType;
  uint8* p = &pImage->a3FATSectors[Offset];
  uint32 OldValue;
  switch (FATType) {
    case ft_FAT12: {
      // Two FAT12 entries share the middle byte: keep the neighbour's 4 bits.
      const uint32 Word = LoadLE16(p);
      OldValue = (EntryNo & 1) ? Word >> 4 : Word & 0xFFF;
      StoreLE16(p, (EntryNo & 1) ? (Word & 0x000F) | ((EntryValue & 0xFFF) << 4)
                                 : (Word & 0xF000) | (EntryValue & 0x0FFF));
      break;
    }
    case ft_FAT16:
      OldValue = LoadLE16(p);
      StoreLE16(p, EntryValue);
      break;
    default:
      OldValue = LoadLE32(p);
      StoreLE32(p, EntryValue & 0x0FFFFFFF);
      break;
  }
  Cache_SetIsDirty(pSlot);

  // A cluster that becomes free, or is taken from the free pool, ends its old
  // use: cached directory sectors of that use must not be served or written
  // back over what the cluster holds next. The free count and the lowest
  // cluster that may be free follow the change.
  const int WasFree = GetFATEntryType(FATType, OldValue) == fet_FREE_CLUSTER;
  const int IsFree = GetFATEntryType(FATType, EntryValue) == fet_FREE_CLUSTER;
  if (EntryNo >= 2 && WasFree != IsFree) {
    ForgetDirSectorsOfCluster(pFATFS, DiskNo, EntryNo);
    tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
    if (pDisk->LastKnownFreeClusterCount != UnknownClusterNo) {
      if (IsFree) pDisk->LastKnownFreeClusterCount++;
      else pDisk->LastKnownFreeClusterCount--;
    }
    if (IsFree && EntryNo < pDisk->FirstClusterThatMayBeFree) pDisk->FirstClusterThatMayBeFree = EntryNo;
  }
  return ior_OK;
}

tIORes FlushFATEntryWindow(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo) {
  tFATImage* pImage = nullptr;
  tCacheEntry* pSlot = nullptr;
  uint32 Offset = 0;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &pImage, &pSlot, &Offset);
  if (Res != ior_OK) return Res;
  return FATImageFlush(pSlot) ? ior_OK : tIORes(Cache_GetErrorCode(pSlot));
}

tIORes SetFATLink(tFATFS* pFATFS, uint8 DiskNo, uint32 FromNo, uint32 ToNo) {
  const tFATType FATType = pFATFS->aLogicDisks[DiskNo].FATType;
  uint32 FromWindow = 0, ToWindow = 0, Offset = 0;
  tIORes Res = LocateEntry(FATType, FromNo, &FromWindow, &Offset);
  if (Res == ior_OK) Res = LocateEntry(FATType, ToNo, &ToWindow, &Offset);
  if (Res == ior_OK && FromWindow != ToWindow) Res = FlushFATEntryWindow(pFATFS, DiskNo, ToNo);
  if (Res != ior_OK) return Res;
  return SetFATEntry(pFATFS, DiskNo, FromNo, ToNo);
}

// ---------------------------------------------------------------- searches

// The free-cluster hint when it names a cluster of the volume, else 0.
static uint32 GetKnownHint(const tLogicDisk* pDisk) {
  const uint32 Hint = pDisk->FirstClusterToCheckIfFree;
  return (Hint >= 2 && Hint < pDisk->ClustersCount + 2) ? Hint : 0;
}

// Visits the entries of the volume in wrap-around order, from Start to the
// last cluster and then from 2 up to Start, until Visit(ClusterNo, Value)
// returns nonzero. ior_OK with *pStoppedAt the cluster where it stopped, or 0
// when every entry was visited; else the code of a FAT read that failed.
template <typename tVisit>
[[nodiscard]] static tIORes ScanFATEntries(tFATFS* pFATFS, uint8 DiskNo, uint32 Start, tVisit Visit,
                                           uint32* pStoppedAt) {
  const uint32 End = pFATFS->aLogicDisks[DiskNo].ClustersCount + 2;
  *pStoppedAt = 0;
  for (uint32 Pass = 0; Pass < 2; Pass++) {
    const uint32 From = Pass == 0 ? Start : 2;
    const uint32 To = Pass == 0 ? End : Start;
    for (uint32 i = From; i < To; i++) {
      uint32 Value;
      const tIORes Res = GetFATEntry(pFATFS, DiskNo, i, &Value);
      if (Res != ior_OK) return Res;
      if (Visit(i, Value)) {
        *pStoppedAt = i;
        return ior_OK;
      }
    }
  }
  return ior_OK;
}

tIORes FindPrevFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 StartFromEntryNo, uint32 EntryNo,
                        uint32* pEntryValue) {
  const uint32 End = pFATFS->aLogicDisks[DiskNo].ClustersCount + 2;
  const uint32 Start = (StartFromEntryNo < 2 || StartFromEntryNo >= End) ? 2 : StartFromEntryNo;
  return ScanFATEntries(
      pFATFS, DiskNo, Start, [EntryNo](uint32, uint32 Value) { return Value == EntryNo; }, pEntryValue);
}

tIORes FindNextFreeFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32* pEntryValue) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  const uint32 End = pDisk->ClustersCount + 2;
  uint32 Start = GetKnownHint(pDisk);
  if (Start == 0) Start = pDisk->FirstClusterToCheckIfFree = 2;
  const tFATType FATType = pDisk->FATType;
  const tIORes Res = ScanFATEntries(
      pFATFS, DiskNo, Start,
      [FATType](uint32, uint32 Value) { return GetFATEntryType(FATType, Value) == fet_FREE_CLUSTER; },
      pEntryValue);
  if (Res != ior_OK) return Res;
  if (*pEntryValue == 0) return ior_NO_SPACE;
  pDisk->FirstClusterToCheckIfFree = (*pEntryValue + 1 == End) ? 2 : *pEntryValue + 1;
  return ior_OK;
}

tIORes GetFreeFATEntriesCount(tFATFS* pFATFS, uint8 DiskNo, uint32* pCount) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  *pCount = pDisk->LastKnownFreeClusterCount;
  if (*pCount != UnknownClusterNo) return ior_OK;  // kept in step since it was counted
  uint32 Start = GetKnownHint(pDisk);
  if (Start == 0) Start = 2;
  const tFATType FATType = pDisk->FATType;
  *pCount = 0;
  uint32 StoppedAt;
  const tIORes Res = ScanFATEntries(
      pFATFS, DiskNo, Start,
      [FATType, pCount](uint32, uint32 Value) {
        if (GetFATEntryType(FATType, Value) == fet_FREE_CLUSTER) (*pCount)++;
        return 0;  // count them all
      },
      &StoppedAt);
  if (Res == ior_OK) pDisk->LastKnownFreeClusterCount = *pCount;
  return Res;
}

}  // namespace lorvex
