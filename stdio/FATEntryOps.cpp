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
  tReadDirState* pState = &pFound->ReadDirState;  // the walk's cursor
  for (;;) {
    Res = AdvanceDirPosition(pFATFS, pState, -1);
    if (Res == ior_NOT_FOUND) break;  // the directory's first entry
    if (Res != ior_OK) return Res;
    tFATDirectoryEntry Part;
    Res = ReadDirEntry(pFATFS, pState, &Part, 0);  // step 0: the cursor stays
    if (Res != ior_OK) return Res;
    if (Part.Attribute != dea_LONG_NAME || Part.Name[0] == DeletedMark || GetLongNamePartChecksum(&Part) != Checksum)
      break;
    if (!IsSameSector(pState, &Pending)) {
      Res = FlushDirEntrySector(pFATFS, &Pending);
      if (Res != ior_OK) return Res;
      Pending = *pState;
    }
    Part.Name[0] = DeletedMark;
    Res = WriteDirEntry(pFATFS, pState, &Part, 0);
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

// ---------------------------------------------------------------- operations on an existing entry

int OnExistingEntry(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tFoundEntryWork Work, void* pArgs) {
  if (!pIORes) return 0;
  tFindDirEntryRes Found;
  tIORes Res = FindExistingEntry(pFATFS, pPath, &Found);
  if (Res == ior_OK) Res = Work(pFATFS, &Found, pArgs);
  *pIORes = Res;
  return Res == ior_OK;
}

// ---------------------------------------------------------------- unlink

// Removes a file; a directory gives ior_DIR_FOUND, what a lookup for a file
// gives.
static tIORes RemoveFile(tFATFS* pFATFS, tFindDirEntryRes* pFound, void*) {
  if (pFound->DirEntry.Attribute & dea_DIRECTORY) return ior_DIR_FOUND;
  tIORes Res = CheckEntryChangeable(pFATFS, pFound, dea_VOLUME_ID | dea_READ_ONLY);
  if (Res == ior_OK) Res = RemoveFoundEntry(pFATFS, pFound);
  return Res;
}

int FAT_unlink(tFATFS* pFATFS, tIORes* pIORes, const char* filename) {
  return OnExistingEntry(pFATFS, pIORes, filename, RemoveFile, nullptr);
}

// ---------------------------------------------------------------- access and status

static tIORes CheckAccess(tFATFS*, tFindDirEntryRes* pFound, void* pArgs) {
  const tAccessMode amode = *static_cast<const tAccessMode*>(pArgs);
  if (amode == am_F_OK) return ior_OK;
  // Reading and executing are always allowed for files and directories.
  const uint8 Forbidden = (amode & am_W_OK) ? dea_VOLUME_ID | dea_READ_ONLY : dea_VOLUME_ID;
  return (pFound->DirEntry.Attribute & Forbidden) ? ior_PROHIBITED : ior_OK;
}

int FAT_access(tFATFS* pFATFS, tIORes* pIORes, const char* filename, tAccessMode amode) {
  return OnExistingEntry(pFATFS, pIORes, filename, CheckAccess, &amode);
}

static tIORes FillStatus(tFATFS*, tFindDirEntryRes* pFound, void* pArgs) {
  auto* pStatus = static_cast<tFATFileStatus*>(pArgs);
  pStatus->DiskNo = pFound->DiskNo;
  pStatus->FileSize = pFound->DirEntry.Size;
  pStatus->Attribute = tFATDirEntryAttribute(pFound->DirEntry.Attribute);
  GetDirEntryWriteDateAndTime(&pFound->DirEntry, &pStatus->Year, &pStatus->Month, &pStatus->Day, &pStatus->Hour,
                              &pStatus->Minute, &pStatus->Second);
  return ior_OK;
}

int FAT_stat(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFileStatus* pStatus) {
  return OnExistingEntry(pFATFS, pIORes, pStatus ? path : nullptr, FillStatus, pStatus);  // no record: as no path
}

// ---------------------------------------------------------------- changes

static tIORes ChangeMode(tFATFS* pFATFS, tFindDirEntryRes* pFound, void* pArgs) {
  const tIORes Res = CheckEntryChangeable(pFATFS, pFound, 0);
  if (Res != ior_OK) return Res;
  const uint8 OldAttribute = pFound->DirEntry.Attribute;
  const uint8 NewAttribute = (*static_cast<const tModeT*>(pArgs) & mt_S_IWUSR) ? uint8(OldAttribute & ~dea_READ_ONLY)
                                                                              : uint8(OldAttribute | dea_READ_ONLY);
  if (NewAttribute == OldAttribute) return ior_OK;  // nothing to write
  pFound->DirEntry.Attribute = NewAttribute;
  return WriteDirEntry(pFATFS, &pFound->ReadDirState, &pFound->DirEntry, 0);
}

int FAT_chmod(tFATFS* pFATFS, tIORes* pIORes, const char* path, tModeT mode) {
  return OnExistingEntry(pFATFS, pIORes, path, ChangeMode, &mode);
}

// pArgs: an entry that holds the new write date and time.
static tIORes ChangeWriteTime(tFATFS* pFATFS, tFindDirEntryRes* pFound, void* pArgs) {
  const tIORes Res = CheckEntryChangeable(pFATFS, pFound, dea_READ_ONLY);
  if (Res != ior_OK) return Res;
  const auto* pStamp = static_cast<const tFATDirectoryEntry*>(pArgs);
  pFound->DirEntry.LastWriteTime = pStamp->LastWriteTime;
  pFound->DirEntry.LastWriteDate = pStamp->LastWriteDate;
  return WriteDirEntry(pFATFS, &pFound->ReadDirState, &pFound->DirEntry, 0);
}

int FAT_utime(tFATFS* pFATFS, tIORes* pIORes, const char* path, uint Year, uint Month, uint Day, uint Hour,
              uint Minute, uint Second) {
  tFATDirectoryEntry Stamp;
  SetDirEntryWriteDateAndTime(&Stamp, Year, Month, Day, Hour, Minute, Second);
  return OnExistingEntry(pFATFS, pIORes, path, ChangeWriteTime, &Stamp);
}

// ---------------------------------------------------------------- volume

static tIORes FillVolumeStatus(tFATFS* pFATFS, tFindDirEntryRes* pFound, void* pArgs) {
  auto* pStatus = static_cast<tFATFSStatus*>(pArgs);
  // A root is found without reading the disk, which may not be mounted yet.
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pFound->DiskNo];
  tIORes Res;
  if (!pDisk->IsValid && (Res = InitDisk(pFATFS, pFound->DiskNo)) != ior_OK) return Res;
  pStatus->ClusterSize = uint32(pDisk->BPB.BPB1.SectorsPerCluster) * SectorSize;
  pStatus->TotalClusterCount = pDisk->ClustersCount;
  Res = GetFreeFATEntriesCount(pFATFS, pFound->DiskNo, &pStatus->TotalFreeClusterCount);
  if (Res != ior_OK) __builtin_memset(pStatus, 0, sizeof(*pStatus));  // nothing of a failed call stays
  return Res;
}

int FAT_statvfs(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFSStatus* pStatus) {
  if (pStatus) __builtin_memset(pStatus, 0, sizeof(*pStatus));
  return OnExistingEntry(pFATFS, pIORes, pStatus ? path : nullptr, FillVolumeStatus, pStatus);  // as FAT_stat
}

}  // namespace lorvex
