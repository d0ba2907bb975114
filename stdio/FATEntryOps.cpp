// Operations on a directory entry named by a path, without opening it:
// deleting a file, testing access, reading its status, changing its
// read-only attribute and its write time; and the space of a volume.
#include "stdio/FATOpsUtil.h"

namespace lorvex {

static constexpr uint8 DeletedMark = 0xE5;

void StampWriteTime(tFATFS* pFATFS, tFATDirectoryEntry* pDirEntry) {
  uint Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  pFATFS->pGetDateAndTime(pFATFS, &Year, &Month, &Day, &Hour, &Minute, &Second);
  SetDirEntryWriteDateAndTime(pDirEntry, Year, Month, Day, Hour, Minute, Second);
}

// 1 when the two cursors address entries of the same sector.
static int IsSameSector(const tReadDirState* pA, const tReadDirState* pB) {
  return pA->CurrentClusterNo == pB->CurrentClusterNo && pA->CurrentSectorNo == pB->CurrentSectorNo;
}

tIORes DeleteFoundEntry(tFATFS* pFATFS, tFindDirEntryRes* pFound) {
  const uint8 Checksum = GetShortNameChecksum(&pFound->DirEntry);
  pFound->DirEntry.Name[0] = DeletedMark;
  tIORes Res = WriteDirEntry(pFATFS, &pFound->ReadDirState, &pFound->DirEntry, 0);
  if (Res != ior_OK) return Res;

  // The parts, nearest first. Each sector goes to the disk before the walk
  // changes the one before it: the parts left on the disk then always begin
  // with the name's first part, which checkers recognise and delete.
  tReadDirState Pending = pFound->ReadDirState;  // the sector with changes still to write
  tReadDirState State = pFound->ReadDirState;
  for (;;) {
    Res = AdvanceDirPosition(pFATFS, &State, -1);
    if (Res == ior_NOT_FOUND) break;  // the directory's first entry
    if (Res != ior_OK) return Res;
    tFATDirectoryEntry Part;
    Res = ReadDirEntry(pFATFS, &State, &Part, 0);  // step 0: the cursor stays
    if (Res != ior_OK) return Res;
    if (Part.Attribute != dea_LONG_NAME || Part.Name[0] == DeletedMark || GetLongNamePartChecksum(&Part) != Checksum)
      break;
    if (!IsSameSector(&State, &Pending)) {
      Res = FlushDirEntrySector(pFATFS, &Pending);
      if (Res != ior_OK) return Res;
      Pending = State;
    }
    Part.Name[0] = DeletedMark;
    Res = WriteDirEntry(pFATFS, &State, &Part, 0);
    if (Res != ior_OK) return Res;
  }
  return FlushDirEntrySector(pFATFS, &Pending);
}

[[gnu::noinline]] uint32 FirstClusterOf(const tFATDirectoryEntry* pEntry) { return GetDirEntryFirstClusterNo(pEntry); }

tIORes RemoveFoundEntry(tFATFS* pFATFS, tFindDirEntryRes* pFound) {
  const tIORes Res = DeleteFoundEntry(pFATFS, pFound);
  if (Res != ior_OK) return Res;
  return TruncateClusterChain(pFATFS, pFound->DiskNo, FirstClusterOf(&pFound->DirEntry), 0);
}

// Stores the result and gives the int result of an operation.
static int Finish(tIORes* pIORes, tIORes Res) {
  *pIORes = Res;
  return Res == ior_OK;
}

// Resolves a path that must name an existing file or directory: ior_OK,
// ior_INVALID_ARGUMENT without an instance or a path, or the lookup's code
// (ior_NOT_FOUND, ior_BAD_NAME, read errors).
static tIORes FindExistingEntry(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pFound) {
  const tIORes Res = FindPathAs(pFATFS, pPath, pFound, ior_FILE_FOUND);
  return Res == ior_DIR_FOUND ? ior_OK : Res;
}

// ior_PROHIBITED when the found entry may not change: a root (it has no
// entry), an entry with one of the Forbidden attributes, or one an open file
// uses; else ior_OK.
static tIORes CheckEntryChangeable(tFATFS* pFATFS, tFindDirEntryRes* pFound, uint8 Forbidden) {
  if (IsSynthesizedRoot(pFound) || (pFound->DirEntry.Attribute & Forbidden) ||
      FindOpenFile(pFATFS, &pFound->ReadDirState))
    return ior_PROHIBITED;
  return ior_OK;
}

// ---------------------------------------------------------------- unlink

int FAT_unlink(tFATFS* pFATFS, tIORes* pIORes, const char* filename) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  tIORes Res = FindPathAs(pFATFS, filename, &Found, ior_FILE_FOUND);  // a directory gives ior_DIR_FOUND
  if (Res == ior_OK) Res = CheckEntryChangeable(pFATFS, &Found, dea_VOLUME_ID | dea_READ_ONLY);
  if (Res == ior_OK) Res = RemoveFoundEntry(pFATFS, &Found);
  return Finish(pIORes, Res);
}

// ---------------------------------------------------------------- access and status

int FAT_access(tFATFS* pFATFS, tIORes* pIORes, const char* filename, tAccessMode amode) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  const tIORes Res = FindExistingEntry(pFATFS, filename, &Found);
  if (Res != ior_OK || amode == am_F_OK) return Finish(pIORes, Res);
  // Reading and executing are always allowed for files and directories.
  const uint8 Forbidden = (amode & am_W_OK) ? dea_VOLUME_ID | dea_READ_ONLY : dea_VOLUME_ID;
  return Finish(pIORes, (Found.DirEntry.Attribute & Forbidden) ? ior_PROHIBITED : ior_OK);
}

int FAT_stat(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFileStatus* pStatus) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  const tIORes Res = pStatus ? FindExistingEntry(pFATFS, path, &Found) : ior_INVALID_ARGUMENT;
  if (Res != ior_OK) return Finish(pIORes, Res);
  pStatus->DiskNo = Found.DiskNo;
  pStatus->FileSize = Found.DirEntry.Size;
  pStatus->Attribute = tFATDirEntryAttribute(Found.DirEntry.Attribute);
  GetDirEntryWriteDateAndTime(&Found.DirEntry, &pStatus->Year, &pStatus->Month, &pStatus->Day, &pStatus->Hour,
                              &pStatus->Minute, &pStatus->Second);
  return Finish(pIORes, ior_OK);
}

// ---------------------------------------------------------------- changes

int FAT_chmod(tFATFS* pFATFS, tIORes* pIORes, const char* path, tModeT mode) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  tIORes Res = FindExistingEntry(pFATFS, path, &Found);
  if (Res == ior_OK) Res = CheckEntryChangeable(pFATFS, &Found, 0);
  if (Res != ior_OK) return Finish(pIORes, Res);

  const uint8 OldAttribute = Found.DirEntry.Attribute;
  const uint8 NewAttribute =
      (mode & mt_S_IWUSR) ? uint8(OldAttribute & ~dea_READ_ONLY) : uint8(OldAttribute | dea_READ_ONLY);
  if (NewAttribute == OldAttribute) return Finish(pIORes, ior_OK);  // nothing to write
  Found.DirEntry.Attribute = NewAttribute;
  return Finish(pIORes, WriteDirEntry(pFATFS, &Found.ReadDirState, &Found.DirEntry, 0));
}

int FAT_utime(tFATFS* pFATFS, tIORes* pIORes, const char* path, uint Year, uint Month, uint Day, uint Hour,
              uint Minute, uint Second) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  tIORes Res = FindExistingEntry(pFATFS, path, &Found);
  if (Res == ior_OK) Res = CheckEntryChangeable(pFATFS, &Found, dea_READ_ONLY);
  if (Res != ior_OK) return Finish(pIORes, Res);
  SetDirEntryWriteDateAndTime(&Found.DirEntry, Year, Month, Day, Hour, Minute, Second);
  return Finish(pIORes, WriteDirEntry(pFATFS, &Found.ReadDirState, &Found.DirEntry, 0));
}

// ---------------------------------------------------------------- volume

int FAT_statvfs(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFSStatus* pStatus) {
  if (pStatus) __builtin_memset(pStatus, 0, sizeof(*pStatus));
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  tIORes Res = pStatus ? FindExistingEntry(pFATFS, path, &Found) : ior_INVALID_ARGUMENT;
  if (Res != ior_OK) return Finish(pIORes, Res);
  // A root is found without reading the disk, which may not be mounted yet.
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[Found.DiskNo];
  if (!pDisk->IsValid && (Res = InitDisk(pFATFS, Found.DiskNo)) != ior_OK) return Finish(pIORes, Res);
  pStatus->ClusterSize = uint32(pDisk->BPB.BPB1.SectorsPerCluster) * SectorSize;
  pStatus->TotalClusterCount = pDisk->ClustersCount;
  Res = GetFreeFATEntriesCount(pFATFS, Found.DiskNo, &pStatus->TotalFreeClusterCount);
  if (Res != ior_OK) __builtin_memset(pStatus, 0, sizeof(*pStatus));  // nothing of a failed call stays
  return Finish(pIORes, Res);
}

}  // namespace lorvex
