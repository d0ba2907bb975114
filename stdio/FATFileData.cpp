// File data: absolute positioning through the file's one-sector buffer
// (walking the cluster chain forward from the current cluster where it can),
// growth of a file by whole clusters, and reading and writing.
//
// Bytes that cover whole sectors go straight between the caller's memory and
// the disk, in transfers of up to three consecutive sectors; the rest of a
// read or write goes through the buffer. A sector that a write covers
// completely is therefore never read first (a deliberate change: it used to
// be read before being overwritten, newly allocated ones too); a sector
// written in part is still read first, and a failure of that read fails the
// write. A write that ends inside a sector leaves that sector in the buffer
// until the next flush, positioning into another sector, or close.
#include "stdio/FATOpsInt.h"

namespace lorvex {

inline constexpr uint32 MaxFileSize = 0xFFFFFFFF;

// Never inlined here either: most paths of this file record an outcome.
[[gnu::noinline]] tIORes RecordFileResult(tFATFile* pFATFile, tIORes Res) {
  pFATFile->ErrorCode = Res;
  pFATFile->IsPermanentError = IsPermanentError(Res);
  return Res;
}

static void SetPosition(tFATFile* pFATFile, uint32 Position) {
  pFATFile->FilePosition = Position;
  pFATFile->SectorPosition = uint16(Position % SectorSize);
}

// 1 when the file's position and Position lie in the same sector: they
// differ in the offset bits at most.
static int IsInPositionSector(const tFATFile* pFATFile, uint32 Position) {
  return (pFATFile->FilePosition ^ Position) < SectorSize;
}

// 1 for a cluster in 2 to ClustersCount + 1: 0 and 1 wrap round to numbers
// far above any cluster count.
static int IsDataCluster(const tLogicDisk* pDisk, uint32 ClusterNo) {
  return ClusterNo - 2 < pDisk->ClustersCount;
}

// Clusters of BytesPerCluster bytes that Size bytes occupy (no overflow near 4 GiB).
static uint32 ClustersFor(uint32 Size, uint32 BytesPerCluster) {
  return Size / BytesPerCluster + (Size % BytesPerCluster != 0);
}

// ---------------------------------------------------------------- growth

// The body of GrowFile, which records its outcome. Its callers grow a file
// only past its end: FileGrowthAmount is never 0.
static tIORes GrowFileUnrecorded(tFATFS* pFATFS, tFATFile* pFATFile, uint32 FileGrowthAmount) {
  if (FileGrowthAmount > MaxFileSize - pFATFile->FileSize) return ior_ARGUMENT_OUT_OF_RANGE;
  // Growth allocates clusters and writes the entry: only on the file's own volume.
  tIORes Res = CheckFileMedium(pFATFS, pFATFile);
  if (Res != ior_OK) return Res;
  const uint8 DiskNo = uint8(pFATFile->DiskNo);
  const uint32 SectorsPerCluster = pFATFS->aLogicDisks[DiskNo].BPB.BPB1.SectorsPerCluster;
  if (SectorsPerCluster == 0) return ior_MEMORY_CORRUPTED;
  const uint32 BytesPerCluster = SectorsPerCluster * SectorSize;
  const uint32 NewSize = pFATFile->FileSize + FileGrowthAmount;
  const uint32 ClustersToAdd = ClustersFor(NewSize, BytesPerCluster) - ClustersFor(pFATFile->FileSize, BytesPerCluster);

  // The walk to the chain's end starts at the end the last growth recorded.
  // A file without a cluster gets a new chain, whose first cluster comes
  // back in Start.
  const int HadNoCluster = pFATFile->FirstClusterNo == 0;
  uint32 Start = pFATFile->LastClusterNo != 0 ? pFATFile->LastClusterNo : pFATFile->FirstClusterNo;
  uint32 NewLastClusterNo = pFATFile->LastClusterNo;
  if (ClustersToAdd > 0) {
    Res = GrowClusterChain(pFATFS, DiskNo, &Start, &NewLastClusterNo, ClustersToAdd);
    if (Res != ior_OK) return Res;  // ior_NO_SPACE: nothing stays allocated
  }

  tFATDirectoryEntry Entry = pFATFile->DirectoryEntry;
  Entry.Size = NewSize;
  if (HadNoCluster) SetDirEntryFirstClusterNo(&Entry, Start);
  Res = WriteDirEntry(pFATFS, &pFATFile->ReadDirState, &Entry, 0);
  if (Res != ior_OK) return Res;  // the record keeps its old size

  if (HadNoCluster) {
    pFATFile->FirstClusterNo = pFATFile->CurrentClusterNo = Start;
    pFATFile->CurrentSectorNo = 0;
  }
  pFATFile->DirectoryEntry = Entry;
  pFATFile->FileSize = NewSize;
  pFATFile->LastClusterNo = NewLastClusterNo;
  return ior_OK;
}

tIORes GrowFile(tFATFS* pFATFS, tFATFile* pFATFile, uint32 FileGrowthAmount) {
  return RecordFileResult(pFATFile, GrowFileUnrecorded(pFATFS, pFATFile, FileGrowthAmount));
}

// ---------------------------------------------------------------- positioning

[[gnu::noinline]] uint32 GetCurrentSectorLBA(const tFATFS* pFATFS, const tFATFile* pFATFile) {
  return GetClusterLBA(&pFATFS->aLogicDisks[pFATFile->DiskNo].BPB, pFATFile->CurrentClusterNo) +
         pFATFile->CurrentSectorNo;
}

// Finds the sector of Position (inside the file's chain): walks the chain to
// its cluster, from the current cluster when that lies on the way, and makes
// that cluster the current one (GetCurrentSectorLBA then gives the sector's
// address). The buffer is not touched: the caller loads it or has emptied it.
static tIORes LocateSector(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[pFATFile->DiskNo];
  const uint32 SectorsPerCluster = pDisk->BPB.BPB1.SectorsPerCluster;
  if (SectorsPerCluster == 0) return ior_MEMORY_CORRUPTED;
  const uint32 SectorIndex = Position / SectorSize;
  const uint32 ClusterOrdinalNo = SectorIndex / SectorsPerCluster;

  uint32 ClusterNo = pFATFile->FirstClusterNo;
  uint32 OrdinalNo = 0;
  if (pFATFile->CurClusterOrdinalNo != 0 && pFATFile->CurClusterOrdinalNo <= ClusterOrdinalNo) {
    ClusterNo = pFATFile->CurrentClusterNo;
    OrdinalNo = pFATFile->CurClusterOrdinalNo;
  }
  // A chain shorter than the size, one that leaves the volume's clusters, or
  // one that runs into a cycle (a damaged size may ask for millions of
  // steps) is damage.
  uint32 CycleMark = ClusterNo;
  for (uint32 Step = 1;; OrdinalNo++, Step++) {
    if (!IsDataCluster(pDisk, ClusterNo)) return ior_FS_DAMAGED;
    if (OrdinalNo == ClusterOrdinalNo) break;  // it starts at or below it
    uint32 NextClusterNo;
    const tIORes Res = GetFATEntry(pFATFS, uint8(pFATFile->DiskNo), ClusterNo, &NextClusterNo);
    if (Res != ior_OK) return Res;
    if (GetFATEntryType(pDisk->FATType, NextClusterNo) != fet_CLUSTER ||
        IsChainCycleAt(&CycleMark, Step, NextClusterNo))
      return ior_FS_DAMAGED;
    ClusterNo = NextClusterNo;
  }
  pFATFile->CurrentClusterNo = ClusterNo;
  pFATFile->CurrentSectorNo = SectorIndex % SectorsPerCluster;
  pFATFile->CurClusterOrdinalNo = ClusterOrdinalNo;
  return ior_OK;
}

// Loads the sector of Position (inside the file) into the buffer.
static tIORes LoadSectorAt(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position) {
  tIORes Res = LocateSector(pFATFS, pFATFile, Position);
  if (Res == ior_OK)
    Res = DiskReadSectorLBA(pFATFS, uint8(pFATFile->DiskNo), GetCurrentSectorLBA(pFATFS, pFATFile), 1,
                            pFATFile->aSector);
  pFATFile->BufferedDataState = Res == ior_OK ? fbds_VALID : fbds_INVALID;
  if (Res == ior_OK) SetPosition(pFATFile, Position);
  return Res;
}

// ior_OK when the file's volume is the one mounted on its disk (the test
// that opens every positioning and transfer); ior_ERR_MEDIA_CHANGED when
// another volume has been mounted there since the file was opened. A disk
// left unmounted by an exchange whose remount failed still carries the old
// serial number: it is mounted first (its next transfer would mount it
// anyway), so the number compared is that of the medium in the drive, and
// nothing of another volume is read as the file's. The callers record the
// outcome.
static tIORes CheckFileVolume(tFATFS* pFATFS, tFATFile* pFATFile) {
  if (pFATFile->DiskNo < 0 || pFATFile->DiskNo >= LogicDisksMax) return ior_MEMORY_CORRUPTED;
  tIORes Res = EnsureDiskValid(pFATFS, uint8(pFATFile->DiskNo));
  if (Res == ior_OK && pFATFile->VolumeSerialNumber != pFATFS->aLogicDisks[pFATFile->DiskNo].VolumeSerialNumber)
    Res = ior_ERR_MEDIA_CHANGED;
  return Res;
}

// Moves the position on to Position; ior_OK is recorded. Leaving the
// buffered sector writes it back when it holds changes and empties the
// buffer; nothing is read (what comes next may cover the next sector whole).
static tIORes AdvancePosition(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position) {
  if (!IsInPositionSector(pFATFile, Position)) {
    const tIORes Res = FlushFileBuffer(pFATFS, pFATFile);
    if (Res != ior_OK) return Res;
    pFATFile->BufferedDataState = fbds_INVALID;
  }
  SetPosition(pFATFile, Position);
  return RecordFileResult(pFATFile, ior_OK);
}

// The body of SeekFile, which records its outcome (again, for the steps
// that have recorded it already).
static tIORes SeekFileUnrecorded(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position) {
  tIORes Res = CheckFileVolume(pFATFS, pFATFile);
  if (Res != ior_OK) return Res;

  if (Position > pFATFile->FileSize) {
    if (!(pFATFile->OpenMode & fom_OPEN_FOR_WRITE)) return ior_ARGUMENT_OUT_OF_RANGE;
    // A buffered sector that the position leaves is written before the
    // growth; it stays in the buffer when the growth fails.
    if (!IsInPositionSector(pFATFile, Position) && (Res = FlushFileBuffer(pFATFS, pFATFile)) != ior_OK) return Res;
    Res = GrowFile(pFATFS, pFATFile, Position - pFATFile->FileSize);
    if (Res != ior_OK) return Res;
    pFATFile->IsTimeUpdateNeeded = 1;  // Position is the end of the file now
  }

  // Nothing is read at the end of the file (it may lie in a cluster the file
  // does not have yet; new clusters are not cleared), nor when the buffer
  // holds the position's sector.
  if (Position == pFATFile->FileSize ||
      (pFATFile->BufferedDataState != fbds_INVALID && IsInPositionSector(pFATFile, Position)))
    return AdvancePosition(pFATFS, pFATFile, Position);
  if ((Res = FlushFileBuffer(pFATFS, pFATFile)) != ior_OK) return Res;
  return LoadSectorAt(pFATFS, pFATFile, Position);
}

tIORes SeekFile(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position) {
  return RecordFileResult(pFATFile, SeekFileUnrecorded(pFATFS, pFATFile, Position));
}

// ---------------------------------------------------------------- read and write

// Bytes of n items of size; ior_ARGUMENT_OUT_OF_RANGE when the product overflows.
static tIORes ItemBytes(size_t size, size_t n, size_t* pBytes) {
  return __builtin_mul_overflow(size, n, pBytes) ? ior_ARGUMENT_OUT_OF_RANGE : ior_OK;
}

static size_t ChunkInSector(const tFATFile* pFATFile, size_t BytesLeft) {
  const size_t Room = SectorSize - pFATFile->SectorPosition;
  return BytesLeft < Room ? BytesLeft : Room;
}

// Moves the whole sectors of the Bytes bytes at pBytes from *pDone on
// straight between them and the file's disk, from the file's position (at
// the start of a sector, which the buffer does not hold) on: write (IsWrite)
// or read. Each transfer takes up to three sectors that follow each other on
// the disk, also across the end of a cluster. The position and *pDone move
// past each transfer that succeeded (a write marks the file for a new write
// time). The sectors lie inside the file's chain (a write has grown the file
// first).
static tIORes MoveWholeSectors(tFATFS* pFATFS, tFATFile* pFATFile, int IsWrite, uint8* pBytes, size_t Bytes,
                               size_t* pDone) {
  tIORes Res = CheckFileVolume(pFATFS, pFATFile);
  uint32 LBA = 0, RunLBA = 0, RunCount = 0;  // the transfer being gathered
  while (Res == ior_OK) {
    const uint32 SectorsLeft = (Bytes - *pDone) / SectorSize;
    if (SectorsLeft == 0) break;
    // Gathers the transfer up to the first sector that does not follow on
    // the disk, which is located before the transfer moves and starts the
    // next one. A damaged chain still lets the sectors gathered before it
    // move, as they would have one by one.
    while (RunCount < SectorsLeft) {
      Res = LocateSector(pFATFS, pFATFile, pFATFile->FilePosition + RunCount * SectorSize);
      if (Res != ior_OK) break;
      LBA = GetCurrentSectorLBA(pFATFS, pFATFile);
      if (RunCount == 0) RunLBA = LBA;
      else if (RunCount == MaxSectorsPerTransfer || LBA != RunLBA + RunCount) break;
      RunCount++;
    }
    if (RunCount == 0) break;
    uint8* pRunBytes = pBytes + *pDone;
    tIORes MoveRes;
    if (IsWrite) {
      // Only onto the file's own volume, as for the buffer.
      MoveRes = CheckFileMedium(pFATFS, pFATFile);
      if (MoveRes == ior_OK)
        MoveRes = DiskWriteSectorLBA(pFATFS, uint8(pFATFile->DiskNo), RunLBA, uint8(RunCount), pRunBytes);
    } else {
      MoveRes = DiskReadSectorLBA(pFATFS, uint8(pFATFile->DiskNo), RunLBA, uint8(RunCount), pRunBytes);
    }
    if (MoveRes != ior_OK) return RecordFileResult(pFATFile, MoveRes);
    SetPosition(pFATFile, pFATFile->FilePosition + RunCount * SectorSize);
    pFATFile->IsTimeUpdateNeeded |= IsWrite;  // IsWrite is 0 or 1
    *pDone += RunCount * SectorSize;
    // The sector that ended the transfer (when the loop goes on) starts the
    // next one.
    RunLBA = LBA;
    RunCount = 1;
  }
  return RecordFileResult(pFATFile, Res);
}

// Reads (IsWrite 0) or writes Bytes bytes at the file's position, which has
// room for them, to or from pBytes; *pDone receives the bytes moved. Whole
// sectors that the buffer does not hold go straight to or from the disk; a
// part of a sector goes through the buffer, loaded first. Afterwards the
// buffer holds the position's sector when that lies inside the file, as
// after every positioning.
static tIORes MoveFileBytes(tFATFS* pFATFS, tFATFile* pFATFile, int IsWrite, uint8* pBytes, size_t Bytes,
                            size_t* pDone) {
  size_t Done = 0;
  tIORes Res = ior_OK;  // set before the loop can end; initialised for the compiler
  for (;;) {
    if (pFATFile->BufferedDataState == fbds_INVALID) {
      // Whole sectors the buffer does not hold move straight (none when
      // less than a sector is left).
      if (pFATFile->SectorPosition == 0 &&
          (Res = MoveWholeSectors(pFATFS, pFATFile, IsWrite, pBytes, Bytes, &Done)) != ior_OK)
        break;
    } else if (Done == Bytes) {
      break;  // the buffer holds the position's sector already
    }
    // Loads the position's sector (after the last byte too, when the buffer
    // does not hold it).
    Res = SeekFile(pFATFS, pFATFile, pFATFile->FilePosition);
    if (Res != ior_OK || Done == Bytes) break;
    const size_t Chunk = ChunkInSector(pFATFile, Bytes - Done);
    uint8* pInBuffer = pFATFile->aSector + pFATFile->SectorPosition;
    uint8* pInCaller = pBytes + Done;
    if (IsWrite) pFATFile->BufferedDataState = fbds_VALID_UNFLUSHED;
    pFATFile->IsTimeUpdateNeeded |= IsWrite;
    __builtin_memcpy(IsWrite ? pInBuffer : pInCaller, IsWrite ? pInCaller : pInBuffer, Chunk);
    Done += Chunk;
    Res = AdvancePosition(pFATFS, pFATFile, pFATFile->FilePosition + uint32(Chunk));
    if (Res != ior_OK) break;
  }
  *pDone = Done;
  return Res;
}

// The body of FAT_fread (IsWrite 0) and FAT_fwrite: moves whole items
// between pBytes and the file at its position.
// The record is passed third, where a register carries it.
static size_t MoveItems(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint8* pBytes, size_t size, size_t n,
                        int IsWrite) {
  if (!pIORes) return 0;
  tIORes Res = pBytes ? CheckFileArgs(pFATFS, pFATFile) : ior_INVALID_ARGUMENT;
  // Only a writing open may write: two reading opens of one file are allowed
  // because neither changes it, and a write through one of them would go
  // unseen by the other (its size and chain would be stale, and the close of
  // either could undo the other's growth). A read-only entry refuses writing
  // in any case.
  if (IsWrite && Res == ior_OK &&
      (!(pFATFile->OpenMode & fom_OPEN_FOR_WRITE) || (pFATFile->DirectoryEntry.Attribute & dea_READ_ONLY)))
    Res = ior_PROHIBITED;
  size_t Bytes = 0;
  if (Res == ior_OK) Res = ItemBytes(size, n, &Bytes);
  if (Res != ior_OK) {
    *pIORes = Res;
    return 0;
  }
  // Whole items only: a read stops at the end of the file; a file cannot
  // pass 4 GiB - 1, so a write moves the items that fit.
  const uint32 Room = (IsWrite ? MaxFileSize : pFATFile->FileSize) - pFATFile->FilePosition;
  int IsWriteCut = 0;
  if (Bytes > Room) {
    Bytes = Room - Room % size;
    IsWriteCut = IsWrite;
  }
  if (Bytes == 0) {
    // The end of a file is no error for a read.
    *pIORes = IsWriteCut ? ior_ARGUMENT_OUT_OF_RANGE : RecordFileResult(pFATFile, ior_OK);
    return 0;
  }

  // All clusters at once, before any data is copied: a full volume leaves
  // the file as it was.
  const uint32 End = pFATFile->FilePosition + uint32(Bytes);
  if (IsWrite && End > pFATFile->FileSize) {
    Res = GrowFile(pFATFS, pFATFile, End - pFATFile->FileSize);
    if (Res != ior_OK) {
      *pIORes = Res;
      return 0;
    }
  }

  size_t Done = 0;
  Res = MoveFileBytes(pFATFS, pFATFile, IsWrite, pBytes, Bytes, &Done);
  if (Res == ior_OK && IsWriteCut) Res = RecordFileResult(pFATFile, ior_ARGUMENT_OUT_OF_RANGE);
  *pIORes = Res;
  return Done / size;
}

size_t FAT_fread(tFATFS* pFATFS, tIORes* pIORes, void* ptr, size_t size, size_t n, tFATFile* pFATFile) {
  return MoveItems(pFATFS, pIORes, pFATFile, static_cast<uint8*>(ptr), size, n, 0);
}

size_t FAT_fwrite(tFATFS* pFATFS, tIORes* pIORes, const void* ptr, size_t size, size_t n, tFATFile* pFATFile) {
  // The caller's bytes are only read: the cast serves the one mover of both ways.
  return MoveItems(pFATFS, pIORes, pFATFile, static_cast<uint8*>(const_cast<void*>(ptr)), size, n, 1);
}

}  // namespace lorvex
