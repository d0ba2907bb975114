// Directory operations: listing through a caller-held cursor, the current
// directory and current disk, creating a directory with its "." and ".."
// entries and removing an empty one.
#include "stdio/FATOpsUtil.h"

namespace lorvex {

static constexpr uint8 DeletedMark = 0xE5;

// Stores the result and gives the int result of an operation.
static int Finish(tIORes* pIORes, tIORes Res) {
  *pIORes = Res;
  return Res == ior_OK;
}

// ---------------------------------------------------------------- listings

int FAT_opendir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tReadDirState* pReadDirState) {
  if (!pIORes) return 0;
  if (!pFATFS || !pPath || !pReadDirState) return Finish(pIORes, ior_INVALID_ARGUMENT);
  tFindDirEntryRes Found;
  tIORes Res = FindDirectoryEntry(pFATFS, pPath, &Found);
  *pReadDirState = Found.ReadDirState;  // unusable unless a directory was found
  if (Res == ior_DIR_FOUND) {
    InitReadDirState(pFATFS, pReadDirState, Found.DiskNo, FirstClusterOf(&Found.DirEntry));
    Res = ior_OK;
  }
  return Finish(pIORes, Res);
}

int FAT_closedir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState) {
  if (!pIORes) return 0;
  if (!pFATFS || !pReadDirState) return Finish(pIORes, ior_INVALID_ARGUMENT);
  return Finish(pIORes, ior_OK);  // nothing is registered in the engine
}

int FAT_rewinddir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState) {
  if (!pIORes) return 0;
  // A cursor with a disk number out of range was never set up.
  if (!pFATFS || !pReadDirState || pReadDirState->DiskNo < 0 || pReadDirState->DiskNo >= LogicDisksMax)
    return Finish(pIORes, ior_INVALID_ARGUMENT);
  InitReadDirState(pFATFS, pReadDirState, uint8(pReadDirState->DiskNo), pReadDirState->FirstClusterNo);
  return Finish(pIORes, ior_OK);
}

// A listing's test: an entry to list (neither deleted nor a long-name
// part), or the end marker.
static int IsListedOrEnd(const tFATDirectoryEntry* pEntry, const void*) {
  return pEntry->Name[0] == 0x00 || (pEntry->Name[0] != DeletedMark && pEntry->Attribute != dea_LONG_NAME);
}

int FAT_readdir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState, tFATDirectoryEntry* pDirEntry) {
  if (!pIORes) return 0;
  if (!pFATFS || !pReadDirState || !pDirEntry) return Finish(pIORes, ior_INVALID_ARGUMENT);
  tIORes Res = ReadDirEntriesUntil(pFATFS, pReadDirState, pDirEntry, IsListedOrEnd, nullptr);
  // The directory ends at its physical end or at its end marker.
  if (Res == ior_NOT_FOUND || (Res == ior_OK && pDirEntry->Name[0] == 0x00)) Res = ior_NO_MORE_FILES;
  return Finish(pIORes, Res);
}

// ---------------------------------------------------------------- current directory and disk

// pArgs: FAT_chdir's IsDiskChangeAllowed.
static tIORes ChangeDir(tFATFS* pFATFS, tFindDirEntryRes* pFound, void* pArgs) {
  if (!(pFound->DirEntry.Attribute & dea_DIRECTORY)) return ior_FILE_FOUND;  // what a lookup for a directory gives
  // A root, also one named by a ".." entry (0), is kept as its cluster number.
  pFATFS->aLogicDisks[pFound->DiskNo].CurrentDirClusterNo = FirstClusterOf(&pFound->DirEntry);
  if (*static_cast<const int*>(pArgs)) pFATFS->CurrentLogicDiskNo = pFound->DiskNo;
  return ior_OK;
}

int FAT_chdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, int IsDiskChangeAllowed) {
  return OnExistingEntry(pFATFS, pIORes, pPath, ChangeDir, &IsDiskChangeAllowed);
}

void FAT_dos_setdrive(tFATFS* pFATFS, tIORes* pIORes, uint DiskNo, uint* pTotalDisks) {
  if (!pIORes) return;
  if (!pFATFS) {
    *pIORes = ior_INVALID_ARGUMENT;
    return;
  }
  *pIORes = ior_ARGUMENT_OUT_OF_RANGE;
  if (DiskNo == 0) return;
  uint TotalDisks = 0;
  for (int i = 0; i < LogicDisksMax; i++) {
    if (!pFATFS->aLogicDisks[i].Exists) continue;
    TotalDisks++;
    if (uint(i) == DiskNo - 1) {
      *pIORes = ior_OK;
      pFATFS->CurrentLogicDiskNo = i;
    }
  }
  if (pTotalDisks) *pTotalDisks = TotalDisks;
}

void FAT_dos_getdrive(tFATFS* pFATFS, tIORes* pIORes, uint* pDiskNo) {
  if (pDiskNo) *pDiskNo = 1;
  if (!pIORes) return;
  if (!pFATFS || !pDiskNo) {
    *pIORes = ior_INVALID_ARGUMENT;
    return;
  }
  *pDiskNo = uint(pFATFS->CurrentLogicDiskNo + 1);
  *pIORes = ior_OK;
}

// ---------------------------------------------------------------- mkdir

// Writes the new directory's cluster straight to the disk: "." and ".." in
// its first sector, zeros in the rest.
static tIORes WriteDotCluster(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo, const tFATDirectoryEntry* pNewEntry,
                              uint32 ParentClusterNo) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  tFATDirectoryEntry aSector[DirEntriesPerSector];
  __builtin_memset(aSector, 0, sizeof(aSector));
  aSector[0] = *pNewEntry;  // it names ClusterNo already
  __builtin_memcpy(aSector[0].Name, ".          ", 11);
  aSector[1] = aSector[0];
  aSector[1].Name[1] = '.';
  // A parent that is a root is recorded as 0, on FAT32 too.
  SetDirEntryFirstClusterNo(&aSector[1], IsRootDirCluster(&pDisk->BPB, ParentClusterNo) ? 0 : ParentClusterNo);
  return WriteNewDirCluster(pFATFS, DiskNo, ClusterNo, reinterpret_cast<uint8*>(aSector));
}

// After a failed CreateNewDirEntry: 1 when the new directory's entry is not
// (or no longer) in the parent, so that its cluster may go back to the free
// pool. The entry is the last thing CreateNewDirEntry writes, so it is
// normally not there; should it be, it is marked deleted, on the disk
// before the cluster is freed. 0 when that cannot be made sure: the cluster
// then stays allocated, lost rather than owned twice. The cursor is the
// lookup's own, which nothing uses afterwards.
static int DropCreatedEntry(tFATFS* pFATFS, tReadDirState* pCursor, const tFATDirectoryEntry* pNewEntry) {
  tFATDirectoryEntry AtCursor;
  const tIORes Res = ReadDirEntry(pFATFS, pCursor, &AtCursor, 0);  // step 0: the cursor stays
  if (Res == ior_NOT_FOUND) return 1;  // the walk ended without a slot: nothing was written
  if (Res != ior_OK) return 0;
  if (__builtin_memcmp(AtCursor.Name, pNewEntry->Name, 11) != 0 ||
      AtCursor.FirstClusterHiWord != pNewEntry->FirstClusterHiWord ||
      AtCursor.FirstClusterLoWord != pNewEntry->FirstClusterLoWord)
    return 1;
  AtCursor.Name[0] = DeletedMark;
  return WriteDirEntryThrough(pFATFS, pCursor, &AtCursor) == ior_OK;
}

static tIORes MakeDir(tFATFS* pFATFS, const char* pPath, tModeT mode) {
  tFindDirEntryRes Found;
  tIORes Res = FindPathAs(pFATFS, pPath, &Found, ior_NOT_FOUND);
  if (Res != ior_OK) return Res;  // also ior_FILE_FOUND / ior_DIR_FOUND
  if (!Found.pLastNamePart) return ior_MEMORY_CORRUPTED;  // a damaged tree, not a missing last component
  tFATDirectoryEntry* pEntry = &Found.DirEntry;
  if (!_8Dot3NameToDirEntryName(Found.pLastNamePart, pEntry, 1)) return ior_BAD_NAME;

  const uint8 DiskNo = Found.DiskNo;
  uint32 ClusterNo = 0;
  Res = GrowClusterChain(pFATFS, DiskNo, &ClusterNo, nullptr, 1);  // a chain of its own
  if (Res != ior_OK) return Res;

  // The lookup left the entry zero but for the name.
  pEntry->Attribute = (mode & mt_S_IWUSR) ? dea_DIRECTORY : dea_DIRECTORY | dea_READ_ONLY;
  StampWriteTime(pFATFS, pEntry);
  SetDirEntryFirstClusterNo(pEntry, ClusterNo);

  Res = WriteDotCluster(pFATFS, DiskNo, ClusterNo, pEntry, Found.DirClusterNo);
  int IsClusterUnused = 1;
  if (Res == ior_OK) {
    Res = CreateNewDirEntry(pFATFS, DiskNo, Found.DirClusterNo, pEntry, &Found.ReadDirState);
    if (Res != ior_OK) IsClusterUnused = DropCreatedEntry(pFATFS, &Found.ReadDirState, pEntry);
  }
  // The cluster goes back to the free pool; the failure that made it so is
  // the one to report.
  if (Res != ior_OK && IsClusterUnused) (void)SetFATEntry(pFATFS, DiskNo, ClusterNo, 0);
  return Res;
}

int FAT_mkdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tModeT mode) {
  if (!pIORes) return 0;
  return Finish(pIORes, MakeDir(pFATFS, pPath, mode));
}

// ---------------------------------------------------------------- rmdir

// ior_OK when the directory holds nothing but dot, deleted and long-name
// entries; ior_PROHIBITED when it holds anything else; read errors.
// The emptiness test's walk: an entry that is neither a dot entry, deleted
// nor a long-name part, or the end marker.
static int IsContentOrEnd(const tFATDirectoryEntry* pEntry, const void*) {
  if (pEntry->Name[0] == '.') return 0;
  return IsListedOrEnd(pEntry, nullptr);
}

static tIORes CheckDirEmpty(tFATFS* pFATFS, uint8 DiskNo, uint32 FirstClusterNo) {
  tReadDirState State;
  InitReadDirState(pFATFS, &State, DiskNo, FirstClusterNo);
  tFATDirectoryEntry Entry;
  const tIORes Res = ReadDirEntriesUntil(pFATFS, &State, &Entry, IsContentOrEnd, nullptr);
  if (Res == ior_NOT_FOUND) return ior_OK;  // the directory's physical end
  if (Res != ior_OK) return Res;
  return Entry.Name[0] == 0x00 ? ior_OK : ior_PROHIBITED;
}

static tIORes RemoveDir(tFATFS* pFATFS, tFindDirEntryRes* pFound, void*) {
  if (!(pFound->DirEntry.Attribute & dea_DIRECTORY)) return ior_FILE_FOUND;  // what a lookup for a directory gives
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pFound->DiskNo];
  const uint32 FirstDirCluster = FirstClusterOf(&pFound->DirEntry);
  if ((pFound->DirEntry.Attribute & dea_READ_ONLY) || FirstDirCluster == pDisk->CurrentDirClusterNo ||
      IsRootDirCluster(&pDisk->BPB, FirstDirCluster))
    return ior_PROHIBITED;
  tIORes Res = CheckDirEmpty(pFATFS, pFound->DiskNo, FirstDirCluster);
  if (Res == ior_OK) Res = RemoveFoundEntry(pFATFS, pFound);
  return Res;
}

int FAT_rmdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath) {
  return OnExistingEntry(pFATFS, pIORes, pPath, RemoveDir, nullptr);
}

}  // namespace lorvex
