// Paths: resolving a path string against the logic disks and their current
// directories into a directory entry, and rebuilding the full path of a
// directory from the tree itself (a current directory is kept only as a
// cluster number).
#include "stdio/FATOpsInt.h"

namespace lorvex {

static constexpr uint8 DeletedMark = 0xE5;

static uint32 RootClusterNo(tFATFS* pFATFS, uint8 DiskNo) {
  return GetRootDirClusterNo(&pFATFS->aLogicDisks[DiskNo].BPB);
}

static int IsRootDir(tFATFS* pFATFS, uint8 DiskNo, uint32 ClusterNo) {
  return IsRootDirCluster(&pFATFS->aLogicDisks[DiskNo].BPB, ClusterNo);
}

static int IsExistingDisk(tFATFS* pFATFS, int DiskNo) {
  return DiskNo >= 0 && DiskNo < LogicDisksMax && pFATFS->aLogicDisks[DiskNo].Exists;
}

// An entry in use that may name a file or directory (neither deleted nor a
// long-name part). The 0x00 end marker is not tested here.
static int IsLiveEntry(const tFATDirectoryEntry* pEntry) {
  return pEntry->Name[0] != DeletedMark && pEntry->Attribute != dea_LONG_NAME;
}

static int IsDirEntry(const tFATDirectoryEntry* pEntry) { return (pEntry->Attribute & dea_DIRECTORY) != 0; }

// ---------------------------------------------------------------- results

static tIORes Fail(tFindDirEntryRes* pRes, tIORes Res) {
  __builtin_memset(pRes, 0, sizeof(*pRes));
  return Res;
}

// The root has no entry of its own; lookups that end at a root describe it
// with this one, recognised by its zero name.
static tIORes SynthesizedRoot(tFATFS* pFATFS, uint8 DiskNo, tFindDirEntryRes* pRes) {
  __builtin_memset(pRes, 0, sizeof(*pRes));
  pRes->DiskNo = DiskNo;
  pRes->DirClusterNo = RootClusterNo(pFATFS, DiskNo);
  SetDirEntryFirstClusterNo(&pRes->DirEntry, pRes->DirClusterNo);
  pRes->DirEntry.Attribute = dea_DIRECTORY | dea_READ_ONLY;
  SetDirEntryWriteDateAndTime(&pRes->DirEntry, 1980, 1, 1, 0, 0, 0);
  return ior_DIR_FOUND;
}

int IsSynthesizedRoot(const tFindDirEntryRes* pFindDirEntryRes) { return pFindDirEntryRes->DirEntry.Name[0] == 0; }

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
// each part up to its first space), is pFind's. Compared as it is rendered,
// and given up at the first character that differs.
static int IsNameMatch(const tFATDirectoryEntry* pEntry, const tNameToFind* pFind) {
  const int Len = pFind->Len;
  if (Len > Max8Dot3NameLen) return 0;
  int j = 0;
  for (uint i = 0; i < sizeof(pEntry->Name) && pEntry->Name[i] != ' '; i++, j++)
    if (j == Len || uint8(pFind->aName[j]) != pEntry->Name[i]) return 0;
  if (pEntry->Extension[0] != ' ') {
    if (j == Len || pFind->aName[j] != '.') return 0;
    j++;
    for (uint i = 0; i < sizeof(pEntry->Extension) && pEntry->Extension[i] != ' '; i++, j++)
      if (j == Len || uint8(pFind->aName[j]) != pEntry->Extension[i]) return 0;
  }
  return j == Len;
}

// The directory walk's test of a name search: the name, the end marker, or
// the first deleted entry (where a new entry would go).
static int IsNameOrEnd(const tFATDirectoryEntry* pEntry, const void* pContext) {
  const auto* pFind = static_cast<const tNameToFind*>(pContext);
  if (pEntry->Name[0] == 0x00) return 1;
  if (pEntry->Name[0] == DeletedMark) return !pFind->IsFreeSlotSeen;
  for (int i = 0; i < pFind->PrefixLen; i++)
    if (pEntry->Name[i] != uint8(pFind->aName[i])) return 0;
  return IsLiveEntry(pEntry) && IsNameMatch(pEntry, pFind);
}

// Searches directory pRes->DirClusterNo of pRes->DiskNo for the component
// of Len characters at pName (a trailing harmless dot ignored). ior_OK with
// pRes->DirEntry the match and pRes->ReadDirState behind it; ior_NOT_FOUND
// with the free slot recorded in pRes (see tFindDirEntryRes); or a read
// error.
static tIORes SearchDirectory(tFATFS* pFATFS, tFindDirEntryRes* pRes, const char* pName, int Len) {
  tNameToFind Find;
  Find.Len = Len - IsHarmlessLastDot(pName, Len);
  Find.PrefixLen = 0;
  Find.IsFreeSlotSeen = 0;
  for (int i = 0; i < Find.Len && i < Max8Dot3NameLen; i++) Find.aName[i] = upcase(pName[i]);
  while (Find.PrefixLen < Find.Len && Find.PrefixLen < 8 && Find.aName[Find.PrefixLen] != '.') Find.PrefixLen++;
  tReadDirState* pState = &pRes->ReadDirState;
  InitReadDirState(pFATFS, pState, pRes->DiskNo, pRes->DirClusterNo);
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
// ClusterNo (a live directory entry naming it), and whether the end marker
// ends the walk.
struct tSubdirToFind {
  uint32 ClusterNo;
  int IsEndMarkerFinal;
};

static int IsSubdirEntry(const tFATDirectoryEntry* pEntry, const void* pContext) {
  const auto* pFind = static_cast<const tSubdirToFind*>(pContext);
  if (pEntry->Name[0] == 0x00 && pFind->IsEndMarkerFinal) return 1;
  return IsLiveEntry(pEntry) && IsDirEntry(pEntry) && GetDirEntryFirstClusterNo(pEntry) == pFind->ClusterNo;
}

// Sets the cursor on directory DirClusterNo and reads its first entry, which
// must be ".": the cursor then stands behind it.
static tIORes ReadOwnDotEntry(tFATFS* pFATFS, uint8 DiskNo, uint32 DirClusterNo, tReadDirState* pState,
                              tFATDirectoryEntry* pEntry) {
  InitReadDirState(pFATFS, pState, DiskNo, DirClusterNo);
  const tIORes Res = ReadDirEntry(pFATFS, pState, pEntry, 1);
  if (Res != ior_OK) return Res;
  return IsDotEntryName(pEntry, 1) ? ior_OK : ior_FS_DAMAGED;
}

// A directory named through its own dot entries: pRes's cursor stands behind
// the "." entry of directory pRes->DirClusterNo. Finds that directory's entry
// in its parent (named by the ".." entry that follows).
static tIORes FindDirInParent(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  const uint32 DirClusterNoToSearch = pRes->DirClusterNo;
  tReadDirState* pState = &pRes->ReadDirState;
  tFATDirectoryEntry* pEntry = &pRes->DirEntry;
  tIORes Res = ReadDirEntry(pFATFS, pState, pEntry, 1);
  if (Res != ior_OK) return Fail(pRes, Res);
  if (!IsDotEntryName(pEntry, 2)) return Fail(pRes, ior_FS_DAMAGED);
  const uint32 ParentClusterNo = GetDirEntryFirstClusterNo(pEntry);

  // The whole parent is searched, past its end marker too; the cursor's
  // walk ends at the directory's physical end.
  InitReadDirState(pFATFS, pState, pRes->DiskNo, ParentClusterNo);
  const tSubdirToFind Find = {DirClusterNoToSearch, 0};
  Res = ReadDirEntriesUntil(pFATFS, pState, pEntry, IsSubdirEntry, &Find);
  if (Res != ior_OK) return Fail(pRes, Res);
  Res = AdvanceDirPosition(pFATFS, pState, -1);  // back onto the match
  if (Res != ior_OK) return Fail(pRes, Res);
  pRes->DirClusterNo = ParentClusterNo;
  pRes->pLastNamePart = nullptr;
  return ior_DIR_FOUND;
}

// ---------------------------------------------------------------- lookup

namespace {

enum tLookupState { s_START, s_LETTER, s_COLON, s_SLASH };

enum tLookupEndState {
  es_INVALID,
  es_FINISHED_NOT_FOUND,
  es_FINISHED_FOUND,
  es_NOT_FOUND_BEFORE_SLASH,
  es_FINISHED_AFTER_COLON,
  es_FINISHED_AFTER_SLASH,
};

}  // namespace

// The end of a lookup whose last component was found: the entry itself, or
// for a "." or ".." entry the directory it names.
static tIORes FinishFound(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  tFATDirectoryEntry* pEntry = &pRes->DirEntry;
  if (!IsDirEntry(pEntry) || pEntry->Name[0] != '.') {
    const tIORes Res = AdvanceDirPosition(pFATFS, &pRes->ReadDirState, -1);  // back onto the match
    if (Res != ior_OK) return Fail(pRes, Res);
    pRes->pLastNamePart = nullptr;
    return IsDirEntry(pEntry) ? ior_DIR_FOUND : ior_FILE_FOUND;
  }
  if (IsDotEntryName(pEntry, 2)) {
    pRes->DirClusterNo = GetDirEntryFirstClusterNo(pEntry);
    if (IsRootDir(pFATFS, pRes->DiskNo, pRes->DirClusterNo)) return SynthesizedRoot(pFATFS, pRes->DiskNo, pRes);
    const tIORes Res = ReadOwnDotEntry(pFATFS, pRes->DiskNo, pRes->DirClusterNo, &pRes->ReadDirState, pEntry);
    if (Res != ior_OK) return Fail(pRes, Res);
  } else if (IsRootDir(pFATFS, pRes->DiskNo, pRes->DirClusterNo)) {
    return SynthesizedRoot(pFATFS, pRes->DiskNo, pRes);
  }
  // A "." found by the walk: the cursor already stands behind it.
  return FindDirInParent(pFATFS, pRes);
}

// A drive prefix alone ("C:") names the disk's current directory.
static tIORes FinishAfterColon(tFATFS* pFATFS, tFindDirEntryRes* pRes) {
  const uint32 CurDirClusterNo = pFATFS->aLogicDisks[pRes->DiskNo].CurrentDirClusterNo;
  if (IsRootDir(pFATFS, pRes->DiskNo, CurDirClusterNo)) return SynthesizedRoot(pFATFS, pRes->DiskNo, pRes);
  pRes->DirClusterNo = CurDirClusterNo;
  const tIORes Res = ReadOwnDotEntry(pFATFS, pRes->DiskNo, CurDirClusterNo, &pRes->ReadDirState, &pRes->DirEntry);
  if (Res != ior_OK) return Fail(pRes, Res);
  return FindDirInParent(pFATFS, pRes);
}

static tIORes FinishNotFound(tFindDirEntryRes* pRes, const char* pLastNamePart) {
  __builtin_memset(&pRes->ReadDirState, 0, sizeof(pRes->ReadDirState));
  __builtin_memset(&pRes->DirEntry, 0, sizeof(pRes->DirEntry));
  pRes->pLastNamePart = pLastNamePart;
  return ior_NOT_FOUND;
}

// The disk is mounted before anything of it is used: a floppy is mounted
// only on first use, and until then its geometry says nothing (a FAT32
// volume's root would be taken for a fixed root region, and its current
// directory is the root's cluster number only once it is mounted).
tIORes FindDirectoryEntry(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pRes) {
  __builtin_memset(pRes, 0, sizeof(*pRes));
  if (!pPath || pPath[0] == 0) return ior_BAD_NAME;
  // Without a drive prefix the path starts on the current disk, which must exist.
  const int HasDrivePrefix = pPath[0] != '\\' && pPath[1] == ':';
  if (!HasDrivePrefix && !IsExistingDisk(pFATFS, pFATFS->CurrentLogicDiskNo)) return ior_BAD_NAME;
  if (!HasDrivePrefix) {
    pRes->DiskNo = uint8(pFATFS->CurrentLogicDiskNo);
    const tIORes Res = EnsureDiskValid(pFATFS, pRes->DiskNo);
    if (Res != ior_OK) return Fail(pRes, Res);
    pRes->DirClusterNo = pFATFS->aLogicDisks[pRes->DiskNo].CurrentDirClusterNo;
  }

  tLookupState State = s_START;
  tLookupEndState EndState = es_INVALID;
  int First = 0, Last = 0;  // the component being scanned
  int i = 0;
  for (;; i++) {
    const char c = pPath[i];
    const int IsEnd = c == 0;
    if (State == s_START) {
      if (c == '\\') {
        pRes->DirClusterNo = RootClusterNo(pFATFS, pRes->DiskNo);
        State = s_SLASH;
      } else {
        First = Last = i;
        State = s_LETTER;
      }
    } else if (State == s_COLON || State == s_SLASH) {
      if (IsEnd) {
        EndState = State == s_COLON ? es_FINISHED_AFTER_COLON : es_FINISHED_AFTER_SLASH;
      } else if (c == '\\' && State == s_COLON) {
        pRes->DirClusterNo = RootClusterNo(pFATFS, pRes->DiskNo);
        State = s_SLASH;
      } else {
        // After a separator even a further backslash starts a component:
        // such a component never matches.
        First = Last = i;
        State = s_LETTER;
      }
    } else if (!IsEnd && c != '\\') {  // s_LETTER
      if (c == ':' && i == 1) {
        const int DiskNo = upcase(pPath[0]) - 'A';
        if (!IsExistingDisk(pFATFS, DiskNo)) return Fail(pRes, ior_BAD_NAME);
        const tIORes Res = EnsureDiskValid(pFATFS, uint8(DiskNo));
        if (Res != ior_OK) return Fail(pRes, Res);
        pRes->DiskNo = uint8(DiskNo);
        pRes->DirClusterNo = pFATFS->aLogicDisks[DiskNo].CurrentDirClusterNo;
        State = s_COLON;
      } else {
        Last = i;
      }
    } else {  // s_LETTER at a separator or the end: the component is complete
      const char* pComponent = pPath + First;
      const int Len = Last - First + 1;
      if (IsRootDir(pFATFS, pRes->DiskNo, pRes->DirClusterNo) && Len == 1 && pComponent[0] == '.') {
        // A root has no "." entry of its own: "." stays at the root.
        State = s_SLASH;
        if (IsEnd) EndState = es_FINISHED_AFTER_SLASH;
        else pRes->DirClusterNo = RootClusterNo(pFATFS, pRes->DiskNo);
      } else {
        const tIORes Res = SearchDirectory(pFATFS, pRes, pComponent, Len);
        if (Res != ior_OK && Res != ior_NOT_FOUND) return Fail(pRes, Res);
        const int IsFound = Res == ior_OK;
        if (IsEnd) {
          EndState = IsFound ? es_FINISHED_FOUND : es_FINISHED_NOT_FOUND;
          if (!IsFound) pRes->pLastNamePart = pComponent;
        } else if (!IsFound) {
          EndState = es_NOT_FOUND_BEFORE_SLASH;
        } else if (!IsDirEntry(&pRes->DirEntry)) {
          return Fail(pRes, ior_BAD_NAME);  // a file cannot hold anything
        } else if (pPath[i + 1] == 0) {
          EndState = es_FINISHED_FOUND;  // "SUB\" names SUB
        } else {
          // A ".." of a directory whose parent is a root holds 0.
          const uint32 ClusterNo = GetDirEntryFirstClusterNo(&pRes->DirEntry);
          pRes->DirClusterNo = ClusterNo != 0 ? ClusterNo : RootClusterNo(pFATFS, pRes->DiskNo);
          State = s_SLASH;
        }
      }
    }
    if (EndState != es_INVALID || IsEnd) break;
  }

  switch (EndState) {
    case es_FINISHED_FOUND:
      return FinishFound(pFATFS, pRes);
    case es_FINISHED_AFTER_COLON:
      return FinishAfterColon(pFATFS, pRes);
    case es_NOT_FOUND_BEFORE_SLASH:
      // Only a missing last component, trailing backslash and all, may be created.
      if (pPath[i + 1] != 0) return Fail(pRes, ior_BAD_NAME);
      return FinishNotFound(pRes, pPath + First);
    case es_FINISHED_NOT_FOUND:
      return FinishNotFound(pRes, pRes->pLastNamePart);
    case es_FINISHED_AFTER_SLASH:
      return SynthesizedRoot(pFATFS, pRes->DiskNo, pRes);
    default:
      return Fail(pRes, ior_MEMORY_CORRUPTED);  // the scan ended without an end state
  }
}

// ---------------------------------------------------------------- current directory path

// One level of the walk up the tree: whether directory DirClusterNo is a
// root (it has no "." entry) and, if not, its parent and its 11-byte name as
// the parent lists it. Kept out of the recursion so that each level's frame
// holds only the name.
[[gnu::noinline]] static tIORes FindNameInParent(tFATFS* pFATFS, uint8 DiskNo, uint32 DirClusterNo, int* pIsRoot,
                                                 uint32* pUpDirClusterNo, uint8 aName[11]) {
  tReadDirState State;
  tFATDirectoryEntry Entry;
  InitReadDirState(pFATFS, &State, DiskNo, DirClusterNo);
  tIORes Res = ReadDirEntry(pFATFS, &State, &Entry, 1);
  if (Res != ior_OK) return Res;
  *pIsRoot = !(IsDotEntryName(&Entry, 1) && IsDirEntry(&Entry) && Entry.Attribute != dea_LONG_NAME);
  if (*pIsRoot) return ior_OK;

  const uint32 ThisDirClusterNo = GetDirEntryFirstClusterNo(&Entry);
  Res = ReadDirEntry(pFATFS, &State, &Entry, 1);
  if (Res != ior_OK) return Res;
  if (!IsDotEntryName(&Entry, 2) || !IsDirEntry(&Entry) || Entry.Attribute == dea_LONG_NAME) return ior_FS_DAMAGED;
  *pUpDirClusterNo = GetDirEntryFirstClusterNo(&Entry);

  InitReadDirState(pFATFS, &State, DiskNo, *pUpDirClusterNo);
  const tSubdirToFind Find = {ThisDirClusterNo, 1};
  Res = ReadDirEntriesUntil(pFATFS, &State, &Entry, IsSubdirEntry, &Find);
  if (Res != ior_OK) return Res;
  if (Entry.Name[0] == 0x00) return ior_NOT_FOUND;  // removed while it was current elsewhere
  __builtin_memcpy(aName, Entry.Name, 11);
  return ior_OK;
}

// What every level of the walk shares, passed as one pointer so that each
// level's frame stays small.
struct tCurDirWalk {
  tFATFS* pFATFS;
  uint8 DiskNo;
  char* pAfterBuf;
  tIORes Res;  // the first failure
};

// Appends c at *pp while it lies inside the buffer.
static void PutChar(char** pp, char* pAfterBuf, char c) {
  if (*pp < pAfterBuf) *(*pp)++ = c;
}

static char* CurDirLevel(tCurDirWalk* pWalk, uint32 DirClusterNo, char* pBuf, uint Depth) {
  int IsRoot = 0;
  uint32 UpDirClusterNo = 0;
  uint8 aName[11];
  tIORes Res = FindNameInParent(pWalk->pFATFS, pWalk->DiskNo, DirClusterNo, &IsRoot, &UpDirClusterNo, aName);
  if (Res == ior_OK && !IsRoot && Depth >= MaxDirDepth) Res = ior_FS_DAMAGED;  // ".." entries in a cycle
  if (Res != ior_OK) {
    pWalk->Res = Res;
    return pBuf;
  }

  char* p = pBuf;
  char* const pAfterBuf = pWalk->pAfterBuf;
  if (IsRoot) {
    // "X:\" with the zero behind it; the backslash's position is returned so
    // that the level below writes its own backslash over it.
    PutChar(&p, pAfterBuf, char('A' + pWalk->DiskNo));
    PutChar(&p, pAfterBuf, ':');
    char* pSlash = p;
    PutChar(&p, pAfterBuf, '\\');
    if (p < pAfterBuf) *p = 0;
    return pSlash;
  }

  p = CurDirLevel(pWalk, UpDirClusterNo, pBuf, Depth + 1);
  if (pWalk->Res != ior_OK) return pBuf;
  PutChar(&p, pAfterBuf, '\\');
  for (uint i = 0; i < 8 && aName[i] != ' '; i++) PutChar(&p, pAfterBuf, char(aName[i]));
  if (aName[8] != ' ') PutChar(&p, pAfterBuf, '.');
  for (uint i = 8; i < 11 && aName[i] != ' '; i++) PutChar(&p, pAfterBuf, char(aName[i]));
  if (p < pAfterBuf) *p = 0;
  return p;
}

char* GetCurDirRecursive(tFATFS* pFATFS, uint8 DiskNo, uint32 DirClusterNo, char* pBuf, char* pAfterBuf,
                         tIORes* pErrorCode) {
  tCurDirWalk Walk = {pFATFS, DiskNo, pAfterBuf, ior_OK};
  char* p = CurDirLevel(&Walk, DirClusterNo, pBuf, 0);
  if (Walk.Res != ior_OK) *pErrorCode = Walk.Res;
  return p;
}

char* FAT_getcwd(tFATFS* pFATFS, tIORes* pIORes, char* pBuf, size_t BufLen) {
  if (!pIORes) return nullptr;
  if (!pFATFS) {
    *pIORes = ior_INVALID_ARGUMENT;
    return nullptr;
  }
  *pIORes = ior_OK;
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
  (void)GetCurDirRecursive(pFATFS, uint8(DiskNo), pFATFS->aLogicDisks[DiskNo].CurrentDirClusterNo, pBuf,
                           pBuf + BufLen, pIORes);
  if (*pIORes != ior_OK) return nullptr;
  if (pBuf[BufLen - 1] == 0) return pBuf;
  *pIORes = ior_ARGUMENT_OUT_OF_RANGE;  // the path needed the last byte: no room for its zero
  return nullptr;
}

}  // namespace lorvex
