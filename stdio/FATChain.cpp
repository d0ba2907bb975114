// Cluster chains: growing a chain (or making a new one) and truncating or
// freeing it.
//
// A chain cannot hold more clusters than the volume has. Every walk counts the
// clusters it visits and ends with ior_FS_DAMAGED once it would visit more
// than ClustersCount, so a cycle in a damaged FAT never makes a walk endless;
// and it meets a cycle's clusters a second time long before (IsChainCycleAt),
// so a cycle costs about what the chain's own length does.
// A link to a number outside the volume's clusters (below 2 or beyond
// ClustersCount + 1) is damage as well: following it would read or change
// the reserved entries 0 and 1.
#include "stdio/FATInt.h"

namespace lorvex {

// The last-cluster mark on every FAT type: an entry keeps the low 12, 16 or
// 28 bits of what is stored in it (SetFATEntry), which are its type's mark.
static constexpr uint32 LastClusterMark = 0x0FFFFFFF;

static int IsDataCluster(const tLogicDisk* pDisk, uint32 ClusterNo) {
  // 0 and 1 wrap round to numbers far above any cluster count.
  return ClusterNo - 2 < pDisk->ClustersCount;
}

// Reads the entry of ClusterNo and classifies it: *pNextClusterNo receives
// the entry's value and *pType its type, with a link that leaves the volume's
// clusters reported as ior_FS_DAMAGED.
static tIORes ReadLink(tFATFS* pFATFS, int DiskNo, uint32 ClusterNo, uint32* pNextClusterNo, tFATEntryType* pType) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  const tIORes Res = GetFATEntry(pFATFS, DiskNo, ClusterNo, pNextClusterNo);
  if (Res != ior_OK) return Res;
  *pType = GetFATEntryType(pDisk->FATType, *pNextClusterNo);
  if (*pType == fet_CLUSTER && !IsDataCluster(pDisk, *pNextClusterNo)) return ior_FS_DAMAGED;
  return ior_OK;
}

// Follows the chain at FirstClusterNo to its end: ior_OK with
// *pLastClusterNo its last cluster. Else ior_FS_DAMAGED for a first cluster
// outside the volume, a free or bad entry, a link outside the volume or a
// cycle, or the code of a FAT read that failed; *pLastClusterNo is then the
// cluster whose entry stopped the walk, or 0 when the walk could not start
// or met a cycle (a chain nothing may change).
static tIORes FindChainEnd(tFATFS* pFATFS, int DiskNo, uint32 FirstClusterNo, uint32* pLastClusterNo) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  *pLastClusterNo = 0;
  if (!IsDataCluster(pDisk, FirstClusterNo)) return ior_FS_DAMAGED;
  uint32 ClusterNo = FirstClusterNo, CycleMark = FirstClusterNo;
  for (uint32 Visited = 1; Visited <= pDisk->ClustersCount; Visited++) {
    uint32 Next;
    tFATEntryType Type;
    const tIORes Res = ReadLink(pFATFS, DiskNo, ClusterNo, &Next, &Type);
    if (Res != ior_OK || Type != fet_CLUSTER) {
      *pLastClusterNo = ClusterNo;
      if (Res != ior_OK) return Res;
      return Type == fet_LAST_CLUSTER ? ior_OK : ior_FS_DAMAGED;
    }
    if (IsChainCycleAt(&CycleMark, Visited, Next)) break;
    ClusterNo = Next;
  }
  return ior_FS_DAMAGED;  // a cycle, or more clusters than the volume has
}

// ---------------------------------------------------------------- growth

// Frees the new run of a failed growth again, following its links from
// FirstClusterNo for at most Count clusters; errors of the undo itself are
// not reported (the growth's own failure is).
static void FreeNewRun(tFATFS* pFATFS, uint8 DiskNo, uint32 FirstClusterNo, uint32 Count) {
  const tFATType FATType = pFATFS->aLogicDisks[DiskNo].FATType;
  uint32 ClusterNo = FirstClusterNo;
  for (uint32 i = 0; i < Count; i++) {
    uint32 Next;
    if (GetFATEntry(pFATFS, DiskNo, ClusterNo, &Next) != ior_OK) return;
    if (SetFATEntry(pFATFS, DiskNo, ClusterNo, 0) != ior_OK) return;
    if (GetFATEntryType(FATType, Next) != fet_CLUSTER) return;
    ClusterNo = Next;
  }
}

tIORes GrowClusterChain(tFATFS* pFATFS, uint8 DiskNo, uint32* pFirstClusterNo, uint32* pLastClusterNo,
                        uint32 GrowthAmount) {
  if (GrowthAmount == 0) return ior_OK;
  uint32 InitialLastClusterNo = 0;
  if (*pFirstClusterNo != 0) {
    const tIORes Res = FindChainEnd(pFATFS, DiskNo, *pFirstClusterNo, &InitialLastClusterNo);
    if (Res != ior_OK) return Res;
  }

  // The new run is built completely, each cluster ending the chain before the
  // next one is linked to it, and only then attached: until that last write
  // the old chain is unchanged. Links go through SetFATLink, so on the disk
  // too every link reaches an entry that is already set.
  uint32 CurrentClusterNo = 0;  // the new run's last cluster
  uint32 FirstAllocatedClusterNo = 0;
  uint32 AllocatedClustersCnt = 0;
  tIORes Res = ior_OK;
  for (; AllocatedClustersCnt < GrowthAmount; AllocatedClustersCnt++) {
    uint32 NextClusterNo;
    Res = FindNextFreeFATEntry(pFATFS, DiskNo, &NextClusterNo);
    if (Res == ior_OK) Res = SetFATEntry(pFATFS, DiskNo, NextClusterNo, LastClusterMark);
    if (Res != ior_OK) break;
    if (CurrentClusterNo == 0) {
      FirstAllocatedClusterNo = NextClusterNo;
    } else {
      Res = SetFATLink(pFATFS, DiskNo, CurrentClusterNo, NextClusterNo);
      if (Res != ior_OK) {
        // Not linked into the run, so the undo below would not reach it.
        (void)SetFATEntry(pFATFS, DiskNo, NextClusterNo, 0);  // the link's failure is the one reported
        break;
      }
    }
    CurrentClusterNo = NextClusterNo;
  }
  if (Res == ior_OK && InitialLastClusterNo != 0)
    Res = SetFATLink(pFATFS, DiskNo, InitialLastClusterNo, FirstAllocatedClusterNo);
  if (Res != ior_OK) {
    FreeNewRun(pFATFS, DiskNo, FirstAllocatedClusterNo, AllocatedClustersCnt);
    return Res;
  }
  if (InitialLastClusterNo == 0) *pFirstClusterNo = FirstAllocatedClusterNo;  // a new chain
  if (pLastClusterNo) *pLastClusterNo = CurrentClusterNo;
  return ior_OK;
}

// ---------------------------------------------------------------- truncation

tIORes TruncateClusterChain(tFATFS* pFATFS, uint8 DiskNo, uint32 FirstClusterNo, uint32 AmountToKeep) {
  if (FirstClusterNo == 0) return ior_OK;
  // A first cluster outside the volume, or a cycle that could lead the
  // freeing back into the clusters kept, is refused first, while nothing has
  // been changed. Any other damage, or a FAT that cannot be read, is left to
  // the walk below, which reports it.
  uint32 StopClusterNo;
  (void)FindChainEnd(pFATFS, DiskNo, FirstClusterNo, &StopClusterNo);
  if (StopClusterNo == 0) return ior_FS_DAMAGED;

  // One walk along the chain keeps its first AmountToKeep clusters (the
  // last of them becomes its end) and frees the rest; clusters freed before
  // a damaged link stay free. The cycle test above bounds the walk.
  uint32 ClusterNo = FirstClusterNo;
  for (uint32 Position = 1;; Position++) {
    uint32 NextClusterNo;
    tFATEntryType Type;
    const tIORes Res = ReadLink(pFATFS, DiskNo, ClusterNo, &NextClusterNo, &Type);
    // Of the kept clusters only the last one changes: it becomes the end.
    // Every cluster after it is freed, even one whose link leads outside
    // the volume (the damage is reported once it is free).
    const int IsKept = Position <= AmountToKeep;
    if (Res != ior_OK && (IsKept || Res != ior_FS_DAMAGED)) return Res;
    if (!IsKept || (Type == fet_CLUSTER && Position == AmountToKeep)) {
      tIORes SetRes = SetFATEntry(pFATFS, DiskNo, ClusterNo, IsKept ? LastClusterMark : 0);
      // The new end reaches the disk before any freed entry after it can:
      // the kept chain never runs into a cluster the disk calls free.
      if (SetRes == ior_OK && IsKept) SetRes = FlushFATEntryWindow(pFATFS, DiskNo, ClusterNo);
      if (SetRes != ior_OK) return SetRes;
    }
    if (Res != ior_OK) return Res;
    if (Type == fet_LAST_CLUSTER) return ior_OK;  // a kept chain no longer than AmountToKeep, or the last freed
    if (Type != fet_CLUSTER) return ior_FS_DAMAGED;
    ClusterNo = NextClusterNo;
  }
}

}  // namespace lorvex
