// Open files: the mode strings, opening (and creating or truncating) a file
// into a caller-owned record, the open-file match, flushing and closing, the
// position and size queries, and the medium guard of the write path.
//
// A record that meets a permanent error (I/O failure, exchanged medium,
// damaged chain) refuses every further operation with that code; closing
// still marks it closed.
#include "stdio/FATOpsUtil.h"

namespace lorvex {

// Searched in this order, compared exactly. "b" and "t" change nothing: the
// engine does no text translation. There are no append modes.
const tTypeAndString aFileOpenModeTypeAndString[FileOpenModesCount] = {
    {fom_FAIL_IF_NOT_EXIST, "r"},
    {fom_FAIL_IF_NOT_EXIST, "rb"},
    {fom_FAIL_IF_NOT_EXIST, "rt"},
    {fom_FAIL_IF_NOT_EXIST | fom_OPEN_FOR_WRITE, "r+"},
    {fom_FAIL_IF_NOT_EXIST | fom_OPEN_FOR_WRITE, "rb+"},
    {fom_FAIL_IF_NOT_EXIST | fom_OPEN_FOR_WRITE, "rt+"},
    {fom_FAIL_IF_NOT_EXIST | fom_OPEN_FOR_WRITE, "r+b"},
    {fom_FAIL_IF_NOT_EXIST | fom_OPEN_FOR_WRITE, "r+t"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "w"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "wb"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "wt"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "w+"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "wb+"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "wt+"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "w+b"},
    {fom_CREATE_IF_NOT_EXIST | fom_TRUNCATE_IF_EXIST | fom_OPEN_FOR_WRITE, "w+t"},
};

static int IsSameString(const char* a, const char* b) {
  while (*a != 0 && *a == *b) a++, b++;
  return *a == *b;
}

// The flags of a mode string; 0 when it is not in the table.
static uint8 FindOpenMode(const char* mode) {
  for (const tTypeAndString& Row : aFileOpenModeTypeAndString)
    if (IsSameString(Row.pString, mode)) return Row.Type;
  return 0;
}

// Stores the result and gives the int result of an operation.
static int Finish(tIORes* pIORes, tIORes Res) {
  *pIORes = Res;
  return Res == ior_OK;
}

[[gnu::noinline]] tIORes CheckFileArgs(const tFATFS* pFATFS, const tFATFile* pFATFile) {
  if (!pFATFS || !pFATFile) return ior_INVALID_ARGUMENT;
  return CheckFileUsable(pFATFile);
}

// ---------------------------------------------------------------- record state

tIORes CheckFileMedium(tFATFS* pFATFS, const tFATFile* pFATFile) {
  if (pFATFile->DiskNo < 0 || pFATFile->DiskNo >= LogicDisksMax) return ior_MEMORY_CORRUPTED;
  const uint8 DiskNo = uint8(pFATFile->DiskNo);
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  // A disk that cannot be mounted holds no volume of ours (a change was
  // noticed and the remount failed): nothing may be written there.
  if (EnsureDiskValid(pFATFS, DiskNo) != ior_OK) return ior_ERR_MEDIA_CHANGED;
  // An exchange not noticed yet is looked for now, before anything is
  // written; other failures of the test are left to the transfer itself.
  if (CheckFloppyChange(pFATFS, DiskNo) == ior_ERR_MEDIA_CHANGED) {
    FAT_OnMediaHasChanged(pFATFS, pDisk->DiskLocation.BIOSDrive);
    return ior_ERR_MEDIA_CHANGED;
  }
  return pFATFile->VolumeSerialNumber == pDisk->VolumeSerialNumber ? ior_OK : ior_ERR_MEDIA_CHANGED;
}

tIORes FlushFileBuffer(tFATFS* pFATFS, tFATFile* pFATFile) {
  tIORes Res = ior_OK;
  if (pFATFile->BufferedDataState == fbds_VALID_UNFLUSHED) {
    Res = CheckFileMedium(pFATFS, pFATFile);
    if (Res == ior_OK) {
      const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pFATFile->DiskNo];
      // Clusters 0 and 1 wrap round to numbers far above any cluster count:
      // one comparison tests that the cluster lies in 2 to ClustersCount + 1.
      if (pFATFile->CurrentClusterNo - 2 >= pDisk->ClustersCount ||
          pFATFile->CurrentSectorNo >= pDisk->BPB.BPB1.SectorsPerCluster)
        Res = ior_MEMORY_CORRUPTED;  // the buffer's position never leaves the chain
      else
        Res = DiskWriteSectorLBA(pFATFS, uint8(pFATFile->DiskNo), GetCurrentSectorLBA(pFATFS, pFATFile), 1,
                                 pFATFile->aSector);
    }
    if (Res == ior_OK) pFATFile->BufferedDataState = fbds_VALID;
  }
  return RecordFileResult(pFATFile, Res);
}

// ---------------------------------------------------------------- open-file search

int FAT_OpenFilesMatch(tFATFS* pFATFS, tFATFile* pFATFile, tReadDirState* pReadDirState) {
  (void)pFATFS;  // the predicate needs only the two positions
  // A closed record uses no entry, whatever its stale cursor says (a host may
  // list a record before it is opened, or after it was closed).
  if (!pFATFile || !pReadDirState || !pFATFile->IsOpen) return 0;
  const tReadDirState* pOwn = &pFATFile->ReadDirState;
  if (pOwn->DiskNo != pReadDirState->DiskNo || pOwn->CurrentClusterNo != pReadDirState->CurrentClusterNo ||
      pOwn->CurrentSectorNo != pReadDirState->CurrentSectorNo)
    return 0;
  return pOwn->SectorPosition == pReadDirState->SectorPosition;
}

tFATFile* FindOpenFile(tFATFS* pFATFS, tReadDirState* pReadDirState) {
  if (!pFATFS->pOpenFileSearch) return nullptr;
  return pFATFS->pOpenFileSearch(pFATFS, pReadDirState, FAT_OpenFilesMatch);
}

// ---------------------------------------------------------------- open

// Empties a found file for a "w" mode: its entry first (size 0, no cluster,
// the write time now), then its chain. Written the other way round, a failed
// entry write would leave the entry naming clusters already back in the
// free pool, to be handed out again while the entry still owns them; for
// the same reason the entry reaches the disk before the chain is freed.
static tIORes TruncateFoundFile(tFATFS* pFATFS, tFindDirEntryRes* pFound) {
  const uint32 FirstClusterNo = FirstClusterOf(&pFound->DirEntry);
  StampWriteTime(pFATFS, &pFound->DirEntry);
  SetDirEntryFirstClusterNo(&pFound->DirEntry, 0);
  pFound->DirEntry.Size = 0;
  const tIORes Res = WriteDirEntryThrough(pFATFS, &pFound->ReadDirState, &pFound->DirEntry);
  if (Res != ior_OK) return Res;
  return TruncateClusterChain(pFATFS, pFound->DiskNo, FirstClusterNo, 0);
}

// Adds the missing last component of the lookup as an empty archive file.
static tIORes CreateFoundFile(tFATFS* pFATFS, tFindDirEntryRes* pFound) {
  if (!pFound->pLastNamePart) return ior_MEMORY_CORRUPTED;
  tFATDirectoryEntry* pEntry = &pFound->DirEntry;
  *pEntry = tFATDirectoryEntry{};  // no cluster, size 0, no creation or access date
  if (!_8Dot3NameToDirEntryName(pFound->pLastNamePart, pEntry, 0)) return ior_BAD_NAME;
  pEntry->Attribute = dea_ARCHIVE;
  StampWriteTime(pFATFS, pEntry);
  // The lookup's walk found where the entry goes, and nothing has changed
  // the directory since: no second walk.
  pFound->ReadDirState = pFound->FreeSlotState;
  return PlaceNewDirEntry(pFATFS, pFound->DiskNo, pEntry, &pFound->ReadDirState, pFound->IsBehindFreeSlot);
}

// Resolves and prepares the file for opening with the mode flags: checks
// the sharing rules, creates or truncates. ior_OK with pFound describing
// the file's entry.
static tIORes PrepareFileEntry(tFATFS* pFATFS, const char* filename, uint8 OpenMode, tFindDirEntryRes* pFound) {
  const tIORes Res = FindDirectoryEntry(pFATFS, filename, pFound);
  if (Res == ior_NOT_FOUND) return (OpenMode & fom_FAIL_IF_NOT_EXIST) ? ior_NOT_FOUND : CreateFoundFile(pFATFS, pFound);
  if (Res != ior_FILE_FOUND) return Res;  // a directory gives ior_DIR_FOUND

  const uint8 Attribute = pFound->DirEntry.Attribute;
  if (Attribute & dea_VOLUME_ID) return ior_PROHIBITED;
  if ((Attribute & dea_READ_ONLY) && (OpenMode & fom_OPEN_FOR_WRITE)) return ior_PROHIBITED;
  // Only readers share a file.
  const tFATFile* pOther = FindOpenFile(pFATFS, &pFound->ReadDirState);
  if (pOther && !(OpenMode == fom_FAIL_IF_NOT_EXIST && pOther->OpenMode == fom_FAIL_IF_NOT_EXIST))
    return ior_PROHIBITED;
  if (OpenMode & fom_TRUNCATE_IF_EXIST) return TruncateFoundFile(pFATFS, pFound);
  return ior_OK;
}

// The body of FAT_fopen: its result code.
static tIORes OpenFile(tFATFS* pFATFS, tFATFile* pFATFile, const char* filename, const char* mode) {
  if (!pFATFS || !filename || !mode) return ior_INVALID_ARGUMENT;
  if (!pFATFile) return ior_NO_MEM;  // no record could be had
  const uint8 OpenMode = FindOpenMode(mode);
  if (OpenMode == 0) return ior_INVALID_ARGUMENT;
  pFATFile->OpenMode = tFileOpenMode(OpenMode);

  tFindDirEntryRes Found;
  tIORes Res = PrepareFileEntry(pFATFS, filename, OpenMode, &Found);
  if (Res != ior_OK) return Res;

  // The mode, set above, and the fields before it are all set here. Every
  // field after it but the few set here starts at zero: no position, no
  // buffered sector, no cluster walked to yet, no error.
  __builtin_memset(&pFATFile->BufferedDataState, 0,
                   offsetof(tFATFile, aSector) - offsetof(tFATFile, BufferedDataState));
  pFATFile->IsOpen = 1;
  pFATFile->DiskNo = Found.DiskNo;
  pFATFile->VolumeSerialNumber = pFATFS->aLogicDisks[Found.DiskNo].VolumeSerialNumber;
  pFATFile->FileSize = Found.DirEntry.Size;
  pFATFile->FirstClusterNo = FirstClusterOf(&Found.DirEntry);
  pFATFile->DirClusterNo = Found.DirClusterNo;
  pFATFile->ReadDirState = Found.ReadDirState;
  pFATFile->DirectoryEntry = Found.DirEntry;

  Res = SeekFile(pFATFS, pFATFile, 0);  // reads the first sector of a non-empty file
  if (Res != ior_OK) pFATFile->IsOpen = 0;  // a failed open never counts as an open file
  return Res;
}

tFATFile* FAT_fopen(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, const char* filename, const char* mode) {
  if (!pIORes) return nullptr;
  *pIORes = OpenFile(pFATFS, pFATFile, filename, mode);
  return *pIORes == ior_OK ? pFATFile : nullptr;
}

// ---------------------------------------------------------------- flush and close

// FAT_fflush (IsSeek 0) and FAT_fseek: flushes the buffer or moves the
// position to Position.
[[gnu::noinline]] static int FlushOrSeek(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, int IsSeek,
                                         uint32 Position) {
  if (!pIORes) return 0;
  tIORes Res = CheckFileArgs(pFATFS, pFATFile);
  if (Res == ior_OK) Res = IsSeek ? SeekFile(pFATFS, pFATFile, Position) : FlushFileBuffer(pFATFS, pFATFile);
  return Finish(pIORes, Res);
}

int FAT_fflush(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile) {
  return FlushOrSeek(pFATFS, pIORes, pFATFile, 0, 0);
}

int FAT_fclose(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile) {
  if (!pIORes) return 0;
  // A missing or closed record gets ior_INVALID_ARGUMENT there.
  int IsOk = FAT_fflush(pFATFS, pIORes, pFATFile);
  if (!pFATFS || !pFATFile) return IsOk;
  // A closed record fails the flush and is only marked closed again.
  if (IsOk && pFATFile->IsTimeUpdateNeeded) {
    // The entry goes through the file's own cursor, and only onto the file's
    // own volume.
    tIORes Res = CheckFileMedium(pFATFS, pFATFile);
    if (Res == ior_OK) {
      StampWriteTime(pFATFS, &pFATFile->DirectoryEntry);
      Res = WriteDirEntry(pFATFS, &pFATFile->ReadDirState, &pFATFile->DirectoryEntry, 0);
    }
    IsOk = Finish(pIORes, RecordFileResult(pFATFile, Res));
  }
  pFATFile->IsOpen = 0;  // closed whatever happened
  return IsOk;
}

// ---------------------------------------------------------------- queries

// FAT_ftell and FAT_fsize: reports the record's field *pField in *pValue.
static int ReportFileValue(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32* pValue,
                           uint32 tFATFile::*pField) {
  if (pValue) *pValue = 0;
  if (!pIORes) return 0;
  tIORes Res = pValue ? CheckFileArgs(pFATFS, pFATFile) : ior_INVALID_ARGUMENT;
  if (Res == ior_OK) {
    *pValue = pFATFile->*pField;
    Res = RecordFileResult(pFATFile, ior_OK);
  }
  return Finish(pIORes, Res);
}

int FAT_ftell(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32* pPosition) {
  return ReportFileValue(pFATFS, pIORes, pFATFile, pPosition, &tFATFile::FilePosition);
}

int FAT_fsize(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32* pSize) {
  return ReportFileValue(pFATFS, pIORes, pFATFile, pSize, &tFATFile::FileSize);
}

int FAT_feof(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, int* pIsEOF) {
  if (!pIORes) return 0;
  uint32 Position;
  const int IsOk = FAT_ftell(pFATFS, pIORes, pFATFile, &Position);
  if (!pIsEOF) return 0;
  *pIsEOF = !IsOk || Position >= pFATFile->FileSize;
  return IsOk;
}

// ---------------------------------------------------------------- positioning

int FAT_fseek(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32 Position) {
  return FlushOrSeek(pFATFS, pIORes, pFATFile, 1, Position);
}

void FAT_rewind(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile) {
  (void)FAT_fseek(pFATFS, pIORes, pFATFile, 0);  // the code tells the outcome
}

}  // namespace lorvex
