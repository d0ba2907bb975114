// Paths: resolving a path string against the logic disks and their current
// directories into a directory entry, and rebuilding the full path of a
// directory from the tree itself (a current directory is kept only as a
// cluster number).
#include "stdio/FATOpsUtil.h"

namespace lorvex {

static constexpr uint8 DeletedMark = 0xE5;

// The root's cluster number on the lookup's disk.
[[gnu::noinline]] static uint32 RootClusterNo(tFATFS* pFATFS, const tFindDirEntryRes* pRes) {
  return GetRootDirClusterNo(&pFATFS->aLogicDisks[pRes->DiskNo].BPB);
}

// 1 when the lookup's directory (pRes->DirClusterNo) is a root.
[[gnu::noinline]] static int IsInRootDir(tFATFS* pFATFS, const tFindDirEntryRes* pRes) {
  return IsRootDirCluster(&pFATFS->aLogicDisks[pRes->DiskNo].BPB, pRes->DirClusterNo);
}

static int IsExistingDisk(tFATFS* pFATFS, int DiskNo) {
  return DiskNo >= 0 && DiskNo < LogicDisksMax && pFATFS->aLogicDisks[DiskNo].Exists;
}

static int IsDirEntry(const tFATDirectoryEntry* pEntry) { return (pEntry->Attribute & dea_DIRECTORY) != 0; }

// Sets pRes's cursor at the start of directory pRes->DirClusterNo.
[[gnu::noinline]] static void StartDirWalk(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  InitReadDirState(pFATFS, &pRes->ReadDirState, pRes->DiskNo, pRes->DirClusterNo);
}

// ---------------------------------------------------------------- results

// The root has no entry of its own; lookups that end at a root describe it
// with this one, recognised by its zero name.
static tIORes SynthesizedRoot(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  // All but the disk number, the record's first field.
  __builtin_memset(&pRes->DirClusterNo, 0, sizeof(*pRes) - __builtin_offsetof(tFindDirEntryRes, DirClusterNo));
  pRes->DirClusterNo = RootClusterNo(pFATFS, pRes);
  SetDirEntryFirstClusterNo(&pRes->DirEntry, pRes->DirClusterNo);
  pRes->DirEntry.Attribute = dea_DIRECTORY | dea_READ_ONLY;
  pRes->DirEntry.LastWriteDate = (1 << 5) | 1;  // 1980-01-01, 00:00:00
  return ior_DIR_FOUND;
}

// ---------------------------------------------------------------- directory search

// A path component as a directory search looks for it: upper-cased, a
// harmless last dot dropped.
struct tNameToFind {
  char aName[Max8Dot3NameLen];
  int Len;  // above Max8Dot3NameLen: longer than any entry's name
  // The characters before the first dot, at most 8: a matching entry's
  // Name bytes begin with them (its rendered name does, and can hold a
  // dot of its own only past them), so most entries are refused by these.
  int PrefixLen;
  int IsFreeSlotSeen;  // a deleted entry was met: the walk no longer stops at one
};

// 1 when the entry's name, as "NAME.EXT" (or "NAME" without an extension,
// each part up to its first space), is pFind's. Compared as it is rendered.
static int IsNameMatch(const tFATDirectoryEntry* pEntry, const tNameToFind* pFind) {
  const int Len = pFind->Len;
  char aRendered[Max8Dot3NameLen + 1];
  // No rendered name is longer than Max8Dot3NameLen, however long pFind's is.
  return PutDirEntryName(pEntry, aRendered) - aRendered == Len && __builtin_memcmp(aRendered, pFind->aName, Len) == 0;
}

// The directory walk's test of a name search: the name, the end marker, or
// the first deleted entry (where a new entry would go).
static int IsNameOrEnd(const tFATDirectoryEntry* pEntry, const void* pContext) {
  const auto* pFind = static_cast<const tNameToFind*>(pContext);
  if (pEntry->Name[0] == 0x00) return 1;
  if (pEntry->Name[0] == DeletedMark) return !pFind->IsFreeSlotSeen;
  for (int i = 0; i < pFind->PrefixLen; i++)
    if (pEntry->Name[i] != uint8(pFind->aName[i])) return 0;
  return pEntry->Attribute != dea_LONG_NAME && IsNameMatch(pEntry, pFind);  // not a long-name part
}

// Searches directory pRes->DirClusterNo of pRes->DiskNo for the component
// of Len characters at pName (a trailing harmless dot ignored). ior_OK with
// pRes->DirEntry the match and pRes->ReadDirState behind it; ior_NOT_FOUND
// with the free slot recorded in pRes (see tFindDirEntryRes); or a read
// error.
[[gnu::noinline]] static tIORes SearchDirectory(tFATFS* pFATFS, tFindDirEntryRes* pRes, const char* pName, int Len) {
  tNameToFind Find;
  Len -= IsHarmlessLastDot(pName, Len);
  int PrefixLen = 0;
  for (int i = 0; i < Len && i < Max8Dot3NameLen; i++) {
    Find.aName[i] = upcase(pName[i]);
    if (i == PrefixLen && i < 8 && pName[i] != '.') PrefixLen++;  // the prefix runs on unbroken
  }
  Find.Len = Len;
  Find.PrefixLen = PrefixLen;
  Find.IsFreeSlotSeen = 0;
  tReadDirState* pState = &pRes->ReadDirState;
  StartDirWalk(pFATFS, pRes);
  for (;;) {
    const tIORes Res = ReadDirEntriesUntil(pFATFS, pState, &pRes->DirEntry, IsNameOrEnd, &Find);
    const uint8 First = pRes->DirEntry.Name[0];
    if (Res == ior_OK && First != 0x00 && First != DeletedMark) return ior_OK;  // the name
    // The first free slot is the first deleted entry, else the end marker;
    // without either the new entry goes at the directory's physical end.
    if (!Find.IsFreeSlotSeen) {
      pRes->FreeSlotState = *pState;
      pRes->IsBehindFreeSlot = Res == ior_OK;
    }
    if (Res != ior_OK) return Res;  // ior_NOT_FOUND at the directory's physical end
    if (First == 0x00) return ior_NOT_FOUND;
    Find.IsFreeSlotSeen = 1;
  }
}

// What a walk looks for in a parent: the entry of its subdirectory at
// ClusterNo (a live directory entry naming it). The current-directory walk
// (IsCurDirWalk) also ends at the end marker, and asks the ".." entry that
// leads to the parent to carry the directory attribute.
struct tSubdirToFind {
  uint32 ClusterNo;
  int IsCurDirWalk;
};

static int IsSubdirEntry(const tFATDirectoryEntry* pEntry, const void* pContext) {
  const auto* pFind = static_cast<const tSubdirToFind*>(pContext);
  if (pEntry->Name[0] == 0x00 && pFind->IsCurDirWalk) return 1;
  // A directory entry is never a long-name part (its attribute is not 0x0F).
  return pEntry->Name[0] != DeletedMark && IsDirEntry(pEntry) && FirstClusterOf(pEntry) == pFind->ClusterNo;
}

// Reads the cursor's next entry: ior_OK when it is the dot entry of
// DotsCount dots ("." or ".."), ior_FS_DAMAGED when it is not, or the
// read's error.
static tIORes ReadDotEntry(tFATFS* pFATFS, tReadDirState* pState, tFATDirectoryEntry* pEntry, int DotsCount) {
  const tIORes Res = ReadDirEntry(pFATFS, pState, pEntry, 1);
  if (Res != ior_OK) return Res;
  return IsDotEntryName(pEntry, DotsCount) ? ior_OK : ior_FS_DAMAGED;
}

// A walk that found pRes->DirEntry leaves the cursor behind it: steps it
// back onto the entry. The lookup's code for the entry, or the step's error.
[[gnu::noinline]] static tIORes BackOntoMatch(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  const tIORes Res = AdvanceDirPosition(pFATFS, &pRes->ReadDirState, -1);
  if (Res != ior_OK) return Res;
  return IsDirEntry(&pRes->DirEntry) ? ior_DIR_FOUND : ior_FILE_FOUND;
}

// With pRes's cursor behind a directory's "." entry: reads its "..", sets
// pRes->DirClusterNo to the parent it names and searches the parent for
// *pFind with pRes's cursor. ior_OK with pRes->DirEntry the match (or the
// end marker that ended the walk) and the cursor behind it; ior_FS_DAMAGED
// without a ".." (for the current-directory walk, also for one that is not
// a directory); else the walk's code.
[[gnu::noinline]] static tIORes SearchParent(tFATFS* pFATFS, tFindDirEntryRes* pRes, const tSubdirToFind* pFind) {
  tReadDirState* pState = &pRes->ReadDirState;
  tFATDirectoryEntry* pEntry = &pRes->DirEntry;
  const tIORes Res = ReadDotEntry(pFATFS, pState, pEntry, 2);
  if (Res != ior_OK) return Res;
  if (pFind->IsCurDirWalk && !IsDirEntry(pEntry)) return ior_FS_DAMAGED;
  pRes->DirClusterNo = FirstClusterOf(pEntry);
  StartDirWalk(pFATFS, pRes);
  return ReadDirEntriesUntil(pFATFS, pState, pEntry, IsSubdirEntry, pFind);
}

// Describes directory pRes->DirClusterNo: a root by the synthesized entry,
// any other by its entry in its parent. That is found through the
// directory's first two entries, which must be "." and "..": the cursor
// reads the "." unless it stands behind it already (IsBehindDotEntry).
static tIORes DescribeDir(tFATFS* pFATFS, tFindDirEntryRes* pRes, int IsBehindDotEntry) {
  if (IsInRootDir(pFATFS, pRes)) return SynthesizedRoot(pFATFS, pRes);
  tReadDirState* pState = &pRes->ReadDirState;
  // The whole parent is searched, past its end marker too; the cursor's
  // walk ends at the directory's physical end.
  const tSubdirToFind Find = {pRes->DirClusterNo, 0};
  tIORes Res;
  if (!IsBehindDotEntry) {
    StartDirWalk(pFATFS, pRes);
    Res = ReadDotEntry(pFATFS, pState, &pRes->DirEntry, 1);
    if (Res != ior_OK) return Res;
  }
  Res = SearchParent(pFATFS, pRes, &Find);
  if (Res != ior_OK) return Res;
  return BackOntoMatch(pFATFS, pRes);  // a directory's entry
}

// ---------------------------------------------------------------- lookup

// The end of a lookup whose last component was found: the entry itself, or
// for a "." or ".." entry the directory it names.
static tIORes FinishFound(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  tFATDirectoryEntry* pEntry = &pRes->DirEntry;
  if (!IsDirEntry(pEntry) || pEntry->Name[0] != '.') return BackOntoMatch(pFATFS, pRes);
  if (!IsDotEntryName(pEntry, 2)) return DescribeDir(pFATFS, pRes, 1);  // the walk's cursor is behind "."
  pRes->DirClusterNo = FirstClusterOf(pEntry);
  return DescribeDir(pFATFS, pRes, 0);
}

// The lookup itself; FindDirectoryEntry clears the record on a failure.
static tIORes LookUp(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pRes) {
  if (!pPath || pPath[0] == 0) return ior_BAD_NAME;
  // Without a drive prefix the path starts on the current disk.
  const int HasDrivePrefix = pPath[0] != '\\' && pPath[1] == ':';
  const char* p = pPath;
  int DiskNo = pFATFS->CurrentLogicDiskNo;
  if (HasDrivePrefix) {
    DiskNo = upcase(pPath[0]) - 'A';
    p += 2;
  }
  if (!IsExistingDisk(pFATFS, DiskNo)) return ior_BAD_NAME;
  pRes->DiskNo = uint8(DiskNo);
  const tIORes DiskRes = EnsureDiskValid(pFATFS, pRes->DiskNo);
  if (DiskRes != ior_OK) return DiskRes;
  pRes->DirClusterNo = pFATFS->aLogicDisks[DiskNo].CurrentDirClusterNo;
  if (*p == 0) return DescribeDir(pFATFS, pRes, 0);  // a drive prefix alone: the disk's current directory
  if (*p == '\\') {
    pRes->DirClusterNo = RootClusterNo(pFATFS, pRes);
    p++;
  }

  // p is at a component or the path's end. A component is its first
  // character (even a backslash, then it never matches) and all up to the
  // next backslash.
  for (;;) {
    if (*p == 0) return SynthesizedRoot(pFATFS, pRes);  // only a root is named by a path ending here
    const char* const pComponent = p;
    do p++;
    while (*p != 0 && *p != '\\');
    const int Len = int(p - pComponent);
    const int IsLast = *p == 0 || p[1] == 0;  // "SUB\" names SUB
    if (IsInRootDir(pFATFS, pRes) && Len == 1 && pComponent[0] == '.') {
      // A root has no "." entry of its own: "." stays at the root.
      if (*p == 0) return SynthesizedRoot(pFATFS, pRes);
      pRes->DirClusterNo = RootClusterNo(pFATFS, pRes);
    } else {
      const tIORes Res = SearchDirectory(pFATFS, pRes, pComponent, Len);
      if (Res == ior_NOT_FOUND) {
        // Only a missing last component, trailing backslash and all, may be created.
        if (!IsLast) return ior_BAD_NAME;
        __builtin_memset(&pRes->ReadDirState, 0, sizeof(pRes->ReadDirState));
        __builtin_memset(&pRes->DirEntry, 0, sizeof(pRes->DirEntry));
        pRes->pLastNamePart = pComponent;
        return ior_NOT_FOUND;
      }
      if (Res != ior_OK) return Res;
      if (*p != 0 && !IsDirEntry(&pRes->DirEntry)) return ior_BAD_NAME;  // a file cannot hold anything
      if (IsLast) return FinishFound(pFATFS, pRes);
      // A ".." of a directory whose parent is a root holds 0.
      const uint32 ClusterNo = FirstClusterOf(&pRes->DirEntry);
      pRes->DirClusterNo = ClusterNo != 0 ? ClusterNo : RootClusterNo(pFATFS, pRes);
    }
    p++;  // past the backslash
  }
}

// The disk is mounted before anything of it is used: a floppy is mounted
// only on first use, and until then its geometry says nothing (a FAT32
// volume's root would be taken for a fixed root region, and its current
// directory is the root's cluster number only once it is mounted).
tIORes FindDirectoryEntry(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pRes) {
  __builtin_memset(pRes, 0, sizeof(*pRes));
  const tIORes Res = LookUp(pFATFS, pPath, pRes);
  // Only a found entry and a missing last component (LookUp sets
  // pLastNamePart for nothing else) describe anything; an ior_NOT_FOUND of a
  // damaged tree (a directory missing from its parent) names no last
  // component.
  const int IsDescribed = Res == ior_FILE_FOUND || Res == ior_DIR_FOUND || pRes->pLastNamePart;
  if (!IsDescribed) __builtin_memset(pRes, 0, sizeof(*pRes));
  return Res;
}

tIORes FindPathAs(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pFound, tIORes Wanted) {
  if (!pFATFS || !pPath) return ior_INVALID_ARGUMENT;
  const tIORes Res = FindDirectoryEntry(pFATFS, pPath, pFound);
  return Res == Wanted ? ior_OK : Res;
}

// ---------------------------------------------------------------- current directory path

// What every level of the walk shares, passed as one pointer so that each
// level's frame stays small.
struct tCurDirWalk {
  tFATFS* pFATFS;
  uint8 DiskNo;
  char* pAfterBuf;
  tIORes Res;  // the first failure
};

// One level of the walk: a directory, its parent and the text it adds to the path.
struct tCurDirLevel {
  int IsRoot;             // the directory has no "." entry
  uint32 UpDirClusterNo;  // the parent, unless a root
  char aName[14];         // "X:" for a root, else "\\NAME.EXT" as the parent lists it
};

// Fills *pLevel for directory DirClusterNo. Kept out of the recursion so that
// each level's frame holds only the record.
[[gnu::noinline]] static tIORes FindNameInParent(tCurDirWalk* pWalk, uint32 DirClusterNo, tCurDirLevel* pLevel) {
  tFATFS* const pFATFS = pWalk->pFATFS;
  tFindDirEntryRes Found;  // only the disk, the directory, the cursor and the entry are used
  tFATDirectoryEntry* const pEntry = &Found.DirEntry;
  Found.DiskNo = pWalk->DiskNo;
  InitReadDirState(pFATFS, &Found.ReadDirState, pWalk->DiskNo, DirClusterNo);
  tIORes Res = ReadDirEntry(pFATFS, &Found.ReadDirState, pEntry, 1);
  if (Res != ior_OK) return Res;
  // A directory entry is never a long-name part (its attribute is not 0x0F).
  pLevel->IsRoot = !(IsDotEntryName(pEntry, 1) && IsDirEntry(pEntry));
  if (pLevel->IsRoot) {
    pLevel->aName[0] = char('A' + pWalk->DiskNo);
    pLevel->aName[1] = ':';
    pLevel->aName[2] = 0;
    return ior_OK;
  }

  tSubdirToFind Find;  // set field by field: an initialiser stores a zero first
  Find.ClusterNo = FirstClusterOf(pEntry);
  Find.IsCurDirWalk = 1;
  Res = SearchParent(pFATFS, &Found, &Find);
  if (Res != ior_OK) return Res;
  if (pEntry->Name[0] == 0x00) return ior_NOT_FOUND;  // removed while it was current elsewhere
  pLevel->UpDirClusterNo = Found.DirClusterNo;
  pLevel->aName[0] = '\\';
  (void)DirEntryNameToASCIIZ(pEntry, pLevel->aName + 1);
  return ior_OK;
}

// Appends the string at p as far as it fits before pAfterBuf, and its zero
// when that fits too; returns where the next character goes.
[[gnu::noinline]] static char* PutString(char* p, char* pAfterBuf, const char* pString) {
  for (; *pString != 0 && p < pAfterBuf; pString++) *p++ = *pString;
  if (p < pAfterBuf) *p = 0;
  return p;
}

// Writes the full path of directory DirClusterNo, Depth levels up from the
// directory the walk started at, into [pBuf, pWalk->pAfterBuf), as far as
// it fits, and returns where the next character goes: after "X:\" for a
// root the position of that backslash, else the position of the
// terminating zero (written when it fits). Errors go to pWalk->Res
// (ior_FS_DAMAGED for a missing dot entry or a tree deeper than
// MaxDirDepth, ior_NOT_FOUND for a directory missing from its parent, read
// errors); then pBuf is returned.
static char* CurDirLevel(tCurDirWalk* pWalk, uint32 DirClusterNo, char* pBuf, uint Depth) {
  tCurDirLevel Level;
  tIORes Res = FindNameInParent(pWalk, DirClusterNo, &Level);
  if (Res == ior_OK && !Level.IsRoot && Depth >= MaxDirDepth) Res = ior_FS_DAMAGED;  // ".." entries in a cycle
  if (Res != ior_OK) {
    pWalk->Res = Res;
    return pBuf;
  }

  char* p = pBuf;
  if (!Level.IsRoot) {
    p = CurDirLevel(pWalk, Level.UpDirClusterNo, pBuf, Depth + 1);
    if (pWalk->Res != ior_OK) return pBuf;
  }
  p = PutString(p, pWalk->pAfterBuf, Level.aName);
  // A root's backslash follows, with the zero behind it; its position is
  // returned so that the level below writes its own backslash over it.
  if (Level.IsRoot) (void)PutString(p, pWalk->pAfterBuf, "\\");
  return p;
}

char* FAT_getcwd(tFATFS* pFATFS, tIORes* pIORes, char* pBuf, size_t BufLen) {
  if (!pIORes) return nullptr;
  if (!pFATFS) {
    *pIORes = ior_INVALID_ARGUMENT;
    return nullptr;
  }
  if (!pBuf) {
    *pIORes = ior_NO_MEM;  // the caller allocates; the engine never does
    return nullptr;
  }
  if (BufLen == 0) {
    *pIORes = ior_ARGUMENT_OUT_OF_RANGE;
    return nullptr;
  }
  const int DiskNo = pFATFS->CurrentLogicDiskNo;
  if (!IsExistingDisk(pFATFS, DiskNo)) {
    *pIORes = ior_BAD_NAME;  // no current disk: nothing was mounted
    return nullptr;
  }
  pBuf[BufLen - 1] = 0;
  tCurDirWalk Walk;  // set field by field: an initialiser clears the padding first
  Walk.pFATFS = pFATFS;
  Walk.DiskNo = uint8(DiskNo);
  Walk.pAfterBuf = pBuf + BufLen;
  Walk.Res = ior_OK;
  (void)CurDirLevel(&Walk, pFATFS->aLogicDisks[DiskNo].CurrentDirClusterNo, pBuf, 0);
  *pIORes = Walk.Res;
  if (Walk.Res != ior_OK) return nullptr;
  if (pBuf[BufLen - 1] == 0) return pBuf;
  *pIORes = ior_ARGUMENT_OUT_OF_RANGE;  // the path needed the last byte: no room for its zero
  return nullptr;
}

}  // namespace lorvex
