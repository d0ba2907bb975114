// FAT entries: where entry n lives in the FAT windows and how it is encoded
// on FAT12, FAT16 and FAT32 (the only place that knows), the free-cluster
// search, the free-cluster count and the predecessor search.
#include "stdio/FATInt.h"

namespace lorvex {

// ---------------------------------------------------------------- entry position

// A window holds 1024 FAT12, 768 FAT16 or 384 FAT32 entries, so no entry
// ever crosses a window boundary; 0 for an unknown FAT type. (Out of line:
// the PC build's inlined copies cost more than the calls.)
[[gnu::noinline]] static uint32 GetEntriesPerWindow(int FATType) {
  switch (FATType) {
    case ft_FAT12: return 1024;
    case ft_FAT16: return 768;
    case ft_FAT32: return 384;
    default: return 0;
  }
}

// Byte offset of the entry at Index of its window (a FAT12 entry takes one
// and a half bytes); the type is a known one.
[[gnu::always_inline]] static inline uint32 GetEntryOffset(tFATType FATType, uint32 Index) {
  switch (FATType) {
    case ft_FAT12: return (Index * 3) >> 1;
    case ft_FAT16: return Index * 2;
    default: return Index * 4;
  }
}

// FAT entries are little-endian, like every record the engine reads in
// place (the machines it runs on are): one load or store each.
static uint32 LoadLE16(const uint8* p) {
  uint16 Value;
  __builtin_memcpy(&Value, p, sizeof Value);
  return Value;
}
static uint32 LoadLE32(const uint8* p) {
  uint32 Value;
  __builtin_memcpy(&Value, p, sizeof Value);
  return Value;
}
static void StoreLE16(uint8* p, uint32 Value) {
  const uint16 Word = uint16(Value);
  __builtin_memcpy(p, &Word, sizeof Word);
}
static void StoreLE32(uint8* p, uint32 Value) { __builtin_memcpy(p, &Value, sizeof Value); }

// ---------------------------------------------------------------- single entries

// How far a FAT12 entry lies shifted in the 16 bits that hold it: an odd
// entry shares its first byte's low 4 bits with the entry before it.
static uint32 GetFAT12Shift(uint32 Index) { return (Index & 1) * 4; }

// The value of the entry at Index of the window pWindow. Inline in both of
// its users: the window lookup and the scan over the entries (no call per
// entry).
[[gnu::always_inline]] static inline uint32 DecodeEntry(tFATType FATType, const uint8* pWindow, uint32 Index) {
  const uint8* p = &pWindow[GetEntryOffset(FATType, Index)];
  switch (FATType) {
    case ft_FAT12: return (LoadLE16(p) >> GetFAT12Shift(Index)) & 0xFFF;
    case ft_FAT16: return LoadLE16(p);
    default: return LoadLE32(p);  // as stored, top 4 bits included
  }
}
// Where an entry lies: the FAT slot holding its window, the window's bytes,
// the entry's index there (and the window's entries from it on) and the FAT
// type that encodes it; and the value it held when it was looked up.
struct tEntryPlace {
  tCacheEntry* pSlot;
  uint8* pWindow;
  uint32 Index;
  uint32 Left;
  tFATType FATType;
  uint32 Value;
};

// The place and value of entry EntryNo. Kept out of line: inlined into its
// callers, gcc -O3 takes *pPlace for unset on ior_OK and warns.
[[gnu::noinline]] static tIORes FindEntryWindow(tFATFS* pFATFS, int DiskNo, uint32 EntryNo, tEntryPlace* pPlace) {
  if (DiskNo >= LogicDisksMax) return ior_INVALID_ARGUMENT;
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  if (EntryNo > pDisk->ClustersCount + 1) return ior_FS_DAMAGED;
  const tFATType FATType = pDisk->FATType;
  const uint32 PerWindow = GetEntriesPerWindow(FATType);
  if (PerWindow == 0) return ior_MEMORY_CORRUPTED;
  tFATImageReuseInfo Key = {DiskNo, (EntryNo / PerWindow) * FATWindowSectors};
  pPlace->Index = EntryNo % PerWindow;
  pPlace->Left = PerWindow - pPlace->Index;

  int FlushErrorCode = ior_OK;
  tCacheEntry* pSlot = Cache_FindEntryForUse(pFATFS->aFATCacheEntries, FATCacheSlotsCount, &Key, FATImageRefill,
                                             FATImageFlush, FATImageIsReusable, &FlushErrorCode);
  if (!pSlot) return tIORes(FlushErrorCode);
  if (!Cache_GetIsValid(pSlot)) return tIORes(Cache_GetErrorCode(pSlot));
  // The lookup may have noticed an exchanged floppy and mounted the new one.
  // The entry's place was worked out for the old FAT type: under a wider type
  // it would lie past the window.
  if (pDisk->FATType != FATType) return ior_ERR_MEDIA_CHANGED;
  pPlace->pSlot = pSlot;
  pPlace->pWindow = static_cast<tFATImage*>(pSlot->pAttachedData)->a3FATSectors;
  pPlace->FATType = FATType;
  pPlace->Value = DecodeEntry(pPlace->FATType, pPlace->pWindow, pPlace->Index);
  return ior_OK;
}

// Stores Value (its low 12, 16 or 28 bits) in the entry at Index of the
// window pWindow; returns those bits.
static uint32 EncodeEntry(tFATType FATType, uint8* pWindow, uint32 Index, uint32 Value) {
  uint8* p = &pWindow[GetEntryOffset(FATType, Index)];
  switch (FATType) {
    case ft_FAT12: {
      // Two FAT12 entries share the middle byte: keep the neighbour's 4 bits.
      const uint32 Shift = GetFAT12Shift(Index);
      Value &= 0xFFF;
      StoreLE16(p, (LoadLE16(p) & ~(0xFFFu << Shift)) | (Value << Shift));
      return Value;
    }
    case ft_FAT16: StoreLE16(p, Value); return Value & 0xFFFF;
    default: StoreLE32(p, Value & 0x0FFFFFFF); return Value & 0x0FFFFFFF;
  }
}

tIORes GetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32* pEntryValue) {
  tEntryPlace Place;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &Place);
  if (Res == ior_OK) *pEntryValue = Place.Value;
  return Res;
}

tIORes SetFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo, uint32 EntryValue) {
  tEntryPlace Place;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &Place);
  if (Res != ior_OK) return Res;
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  const uint32 NewValue = EncodeEntry(Place.FATType, Place.pWindow, Place.Index, EntryValue);
  Cache_SetIsDirty(Place.pSlot);

  // A cluster that becomes free, or is taken from the free pool, ends its old
  // use: cached directory sectors of that use must not be served or written
  // back over what the cluster holds next. The free count and the lowest
  // cluster that may be free follow the change. (An entry is free when its
  // bits are all zero: the old value's as the scan tests them, the new one's
  // as stored.)
  const int IsFree = NewValue == 0;
  const int WasFree = (Place.Value & 0x0FFFFFFF) == 0;
  if (EntryNo >= 2 && WasFree != IsFree) {
    ForgetDirSectorsOfCluster(pFATFS, DiskNo, EntryNo);
    if (pDisk->LastKnownFreeClusterCount != UnknownClusterNo) pDisk->LastKnownFreeClusterCount += IsFree ? 1 : -1;
    if (IsFree && EntryNo < pDisk->FirstClusterThatMayBeFree) pDisk->FirstClusterThatMayBeFree = EntryNo;
  }
  return ior_OK;
}

tIORes FlushFATEntryWindow(tFATFS* pFATFS, uint8 DiskNo, uint32 EntryNo) {
  tEntryPlace Place;
  const tIORes Res = FindEntryWindow(pFATFS, DiskNo, EntryNo, &Place);
  if (Res != ior_OK) return Res;
  return FATImageFlush(Place.pSlot) ? ior_OK : tIORes(Cache_GetErrorCode(Place.pSlot));
}

tIORes SetFATLink(tFATFS* pFATFS, uint8 DiskNo, uint32 FromNo, uint32 ToNo) {
  const uint32 PerWindow = GetEntriesPerWindow(pFATFS->aLogicDisks[DiskNo].FATType);
  if (PerWindow == 0) return ior_MEMORY_CORRUPTED;
  if (FromNo / PerWindow != ToNo / PerWindow) {
    const tIORes Res = FlushFATEntryWindow(pFATFS, DiskNo, ToNo);
    if (Res != ior_OK) return Res;
  }
  return SetFATEntry(pFATFS, DiskNo, FromNo, ToNo);
}

// ---------------------------------------------------------------- searches

// Where a search from ClusterNo starts: there when it names a cluster of the
// volume, else at cluster 2. (Out of line, as above.)
[[gnu::noinline]] static uint32 GetSearchStart(const tLogicDisk* pDisk, uint32 ClusterNo) {
  // 0 and 1 wrap round to numbers far above any cluster count.
  return ClusterNo - 2 < pDisk->ClustersCount ? ClusterNo : 2;
}

// What a scan of the FAT looks for.
enum tScanGoal {
  sg_FREE,        // the first free cluster
  sg_VALUE,       // the first entry holding Value (all 32 bits)
  sg_COUNT_FREE,  // no entry: the free clusters are counted
};

// Visits the entries of the volume in wrap-around order, from Start (2 when
// it names no cluster of the volume) to the last cluster and then from 2 up
// to Start, until one meets Goal (Value is 0 for the goals about free
// clusters). ior_OK with *pResult the cluster where it stopped, or 0 when
// every entry was visited (sg_COUNT_FREE: the count of free clusters); else
// the code of a FAT read that failed (*pResult then holds the count so far).
// A window is looked up once for all its entries; only a floppy's medium may
// change between two of them, so on a floppy every entry is looked up (with
// its medium check) as on its own.
[[nodiscard]] static tIORes ScanFATEntries(tFATFS* pFATFS, int DiskNo, uint32 Start, tScanGoal Goal,
                                           uint32 Value, uint32* pResult) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  Start = GetSearchStart(pDisk, Start);
  // Free is what GetFATEntryType calls so, without a call per entry: a
  // decoded FAT12 or FAT16 entry has no other bits, and a FAT32 entry's top
  // 4 bits do not count.
  const uint32 Mask = Goal == sg_VALUE ? 0xFFFFFFFF : 0x0FFFFFFF;
  const int IsFloppy = pDisk->IsFloppy;
  const uint32 End = pDisk->ClustersCount + 2;
  tIORes Res = ior_OK;
  uint32 Count = 0;  // sg_COUNT_FREE: the free clusters met
  tEntryPlace Place;
  uint32 Left = 0;  // entries of the window at hand not visited yet
  uint32 i = Start;
  // n counts the entries still to visit: one per cluster of the volume.
  for (uint32 n = pDisk->ClustersCount; n != 0; n--, i++, Place.Index++, Left--) {
    if (i == End) {
      i = 2;  // wraps around to the first cluster
      Left = 0;
    }
    if (Left == 0 || IsFloppy) {
      Res = FindEntryWindow(pFATFS, DiskNo, i, &Place);
      if (Res != ior_OK) break;
      Left = Place.Left;
    }
    if ((DecodeEntry(Place.FATType, Place.pWindow, Place.Index) & Mask) != Value) continue;
    if (Goal != sg_COUNT_FREE) {
      *pResult = i;
      return ior_OK;
    }
    Count++;
  }
  *pResult = Count;
  return Res;
}

tIORes FindPrevFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 StartFromEntryNo, uint32 EntryNo,
                        uint32* pEntryValue) {
  return ScanFATEntries(pFATFS, DiskNo, StartFromEntryNo, sg_VALUE, EntryNo, pEntryValue);
}

tIORes FindNextFreeFATEntry(tFATFS* pFATFS, uint8 DiskNo, uint32* pEntryValue) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  const uint32 Count = pDisk->ClustersCount;  // of the volume the search starts on
  // From the free-cluster hint; an unknown one becomes 2.
  pDisk->FirstClusterToCheckIfFree = GetSearchStart(pDisk, pDisk->FirstClusterToCheckIfFree);
  const tIORes Res = ScanFATEntries(pFATFS, DiskNo, pDisk->FirstClusterToCheckIfFree, sg_FREE, 0, pEntryValue);
  if (Res != ior_OK) return Res;
  const uint32 Found = *pEntryValue;
  if (Found == 0) return ior_NO_SPACE;
  pDisk->FirstClusterToCheckIfFree = Found == Count + 1 ? 2 : Found + 1;  // past the last cluster: 2
  return ior_OK;
}

tIORes GetFreeFATEntriesCount(tFATFS* pFATFS, uint8 DiskNo, uint32* pCount) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  *pCount = pDisk->LastKnownFreeClusterCount;
  if (*pCount != UnknownClusterNo) return ior_OK;  // kept in step since it was counted
  const tIORes Res = ScanFATEntries(pFATFS, DiskNo, pDisk->FirstClusterToCheckIfFree, sg_COUNT_FREE, 0, pCount);
  if (Res == ior_OK) pDisk->LastKnownFreeClusterCount = *pCount;
  return Res;
}

}  // namespace lorvex
