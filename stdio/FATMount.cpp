// Mounting: discovery of BIOS drives and their partitions (FAT_Init), the
// volume mount InitDisk and the boot sector validation InitDiskFromBPB.
//
// Drive letters: A: and B: are the floppy drives 0x00 and 0x01. C: onwards are
// hard-disk partitions: first each disk's boot partition, in drive order; then,
// disk by disk, the logical partitions of the extended chain in chain order;
// then, disk by disk, the remaining primary partitions in table order.
#include "stdio/FATInt.h"

namespace lorvex {

// Extended boot records followed per disk. The chain is walked with a list of
// the table sectors already read: a link back to any of them (or to the MBR,
// which a zero start produces) ends the walk before a partition could be
// added twice. The list is small and fixed, so it also bounds the walk; 64
// records are far more than the 24 partition slots can take.
static constexpr uint MaxTableSectorsPerDisk = 64;

// ---------------------------------------------------------------- partition slots

int AddDiskPartition(tFATFS* pFATFS, uint8 BIOSDrive, const tPartitionEntry* pPartitionEntry) {
  if (pFATFS->LogicDisksCount >= PartitionSlotsCount) return 0;
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[FloppySlotsCount + pFATFS->LogicDisksCount];
  pFATFS->LogicDisksCount++;
  pDisk->Exists = 1;
  pDisk->DiskLocation.PartitionEntry = *pPartitionEntry;
  pDisk->DiskLocation.BIOSDrive = BIOSDrive;
  return 1;
}

int IsPartitionAlreadyAdded(tFATFS* pFATFS, uint8 BIOSDrive, const tPartitionEntry* pPartitionEntry) {
  for (int i = FloppySlotsCount; i < LogicDisksMax; i++) {
    const tLogicDisk* pDisk = &pFATFS->aLogicDisks[i];
    // The entry is packed, so comparing its bytes compares every field.
    if (pDisk->Exists && pDisk->DiskLocation.BIOSDrive == BIOSDrive &&
        __builtin_memcmp(&pDisk->DiskLocation.PartitionEntry, pPartitionEntry, sizeof(tPartitionEntry)) == 0)
      return 1;
  }
  return 0;
}

void DummyMessageLog(tFATFS*, const char*, ...) {}

// ---------------------------------------------------------------- partition discovery

// Reads a partition table sector; 1 when it was read and carries the signature.
static int ReadTableSector(tFATFS* pFATFS, uint Drive, uint32 LBA, tPartitionSector* pSector) {
  return pFATFS->pReadSectorLBA(pFATFS, nullptr, Drive, LBA, 1, pSector) == ior_OK &&
         pSector->Signature0xAA55 == BootSignature;
}

// 1 for a BIOS drive that is a hard disk and exists.
static int IsHardDisk(tFATFS* pFATFS, uint Drive) { return Drive >= 0x80 && pFATFS->pDoesDriveExist(pFATFS, Drive); }

// One pass over a disk's partition tables (see the top of the file):
// pass 1 takes the boot partition from the MBR, the active primary FAT
// partition, else the first one; pass 2 the logical partitions of the
// extended chain, in chain order; pass 3 every primary FAT partition of the
// MBR not taken yet, in table order. Starts in an extended boot record are
// relative to the record itself, links to the next record relative to the
// first extended partition. Returns 0 when the partition slots are full.
// (Here and in its helpers the BIOS drive number is held widened.)
static int AddPartitions(tFATFS* pFATFS, uint Drive, int Pass) {
  if (!IsHardDisk(pFATFS, Drive)) return 1;
  tPartitionSector Table;
  uint32 aVisited[MaxTableSectorsPerDisk];
  uint VisitedCount = 0;
  uint32 TableLBA = 0;
  uint32 FirstExtendedLBA = 0;  // 0 while the MBR is the current table
  for (;;) {
    for (uint i = 0; i < VisitedCount; i++)
      if (aVisited[i] == TableLBA) return 1;  // a loop in the chain
    if (VisitedCount == MaxTableSectorsPerDisk) return 1;
    aVisited[VisitedCount++] = TableLBA;

    if (!ReadTableSector(pFATFS, Drive, TableLBA, &Table)) return 1;
    const tPartitionEntry* pLink = nullptr;  // the first extended entry
    // Pass 1: the first primary FAT partition until an active one turns up.
    const tPartitionEntry* pBoot = nullptr;
    for (tPartitionEntry& Entry : Table.aPartitions) {
      if (IsExtendedPartition(Entry.PartitionType) && !pLink) pLink = &Entry;
      if (!IsPrimaryPartition(Entry.PartitionType)) continue;
      if (FirstExtendedLBA != 0) {  // pass 2 in an extended boot record
        Entry.StartSectorLBA += TableLBA;  // made absolute in the sector's copy
        if (!AddDiskPartition(pFATFS, Drive, &Entry)) return 0;
      } else if (Pass == 1) {
        if (!pBoot || (Entry.PartitionStatus == 0x80 && pBoot->PartitionStatus != 0x80)) pBoot = &Entry;
      } else if (Pass == 3 && !IsPartitionAlreadyAdded(pFATFS, Drive, &Entry) &&
                 !AddDiskPartition(pFATFS, Drive, &Entry)) {
        return 0;
      }
    }
    if (Pass != 2) return pBoot ? AddDiskPartition(pFATFS, Drive, pBoot) : 1;  // the MBR is all
    if (!pLink) return 1;
    // At the MBR, FirstExtendedLBA is still 0 and the link absolute.
    TableLBA = FirstExtendedLBA + pLink->StartSectorLBA;
    if (FirstExtendedLBA == 0) FirstExtendedLBA = TableLBA;
  }
}

static void DiscoverPartitions(tFATFS* pFATFS, const uint8* pDrives, uint DrivesCount) {
  for (int Pass = 1; Pass <= 3; Pass++)
    for (uint i = 0; i < DrivesCount; i++)
      if (!AddPartitions(pFATFS, pDrives[i], Pass)) return;  // all partition slots taken
}

// ---------------------------------------------------------------- FAT_Init

int FAT_Init(tFATFS* pFATFS, const uint8* pBIOSDrivesToScan, uint NumberOfBIOSDrivesToScan,
             tpDoesDriveExistFxn pDoesDriveExist, tpReadSectorLBAFxn pReadSectorLBA,
             tpWriteSectorLBAFxn pWriteSectorLBA, tpGetDateAndTime pGetDateAndTime,
             tpIsFloppyTooLongUnaccessed pIsFloppyTooLongUnaccessed,
             tpOpenFileSearchFxn pOpenFileSearch, tpMessageLogFxn pMessageLog,
             int FATBootDiskHint) {
  if (!pFATFS || !pDoesDriveExist || !pReadSectorLBA || !pWriteSectorLBA || !pGetDateAndTime ||
      !pIsFloppyTooLongUnaccessed || !pOpenFileSearch || NumberOfBIOSDrivesToScan == 0 ||
      !pBIOSDrivesToScan)
    return 0;
  for (uint i = 1; i < NumberOfBIOSDrivesToScan; i++)
    if (pBIOSDrivesToScan[i - 1] >= pBIOSDrivesToScan[i]) return 0;

  // An instance that is already mounted is simply started afresh: whether it
  // holds unwritten changes cannot be told from memory that may never have
  // been initialised, so flushing them is the caller's job (FAT_Flush).
  __builtin_memset(pFATFS, 0, sizeof(*pFATFS));
  pFATFS->pDoesDriveExist = pDoesDriveExist;
  pFATFS->pReadSectorLBA = pReadSectorLBA;
  pFATFS->pWriteSectorLBA = pWriteSectorLBA;
  pFATFS->pGetDateAndTime = pGetDateAndTime;
  pFATFS->pIsFloppyTooLongUnaccessed = pIsFloppyTooLongUnaccessed;
  pFATFS->pOpenFileSearch = pOpenFileSearch;
  pFATFS->pMessageLog = pMessageLog ? pMessageLog : DummyMessageLog;

  DiscoverPartitions(pFATFS, pBIOSDrivesToScan, NumberOfBIOSDrivesToScan);

  // The floppy slots: everything else of theirs is zero already. The list
  // is ascending, so the floppy drives in it come first.
  static_assert(FloppySlotsCount == 2);
  pFATFS->aLogicDisks[0].IsFloppy = 1;
  pFATFS->aLogicDisks[1].IsFloppy = 1;
  pFATFS->aLogicDisks[1].DiskLocation.BIOSDrive = 1;
  for (uint i = 0; i < NumberOfBIOSDrivesToScan && pBIOSDrivesToScan[i] < FloppySlotsCount; i++) {
    tLogicDisk* pDisk = &pFATFS->aLogicDisks[pBIOSDrivesToScan[i]];
    pDisk->Exists = pDoesDriveExist(pFATFS, pBIOSDrivesToScan[i]);
    pFATFS->LogicDisksCount += pDisk->Exists;
  }
  // The current disk: the hint when it exists, else the first disk that does.
  int CurrentDiskNo = -1;
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
    if (!pDisk->Exists) continue;
    if (CurrentDiskNo < 0 || DiskNo == FATBootDiskHint) CurrentDiskNo = DiskNo;
    // Floppies are mounted on first access. A partition that fails here
    // keeps its drive letter and is tried again on every access.
    if (!pDisk->IsFloppy) (void)InitDisk(pFATFS, uint8(DiskNo));
  }
  pFATFS->CurrentLogicDiskNo = CurrentDiskNo;

  // The memset left every cache slot as Cache_InitEntry does (not valid,
  // clean, no history, no error code): each only needs its image attached.
  static_assert(FATCacheSlotsCount == DirCacheSlotsCount);
  for (int i = 0; i < FATCacheSlotsCount; i++) {
    pFATFS->aFATImages[i].pFATFS = pFATFS;
    pFATFS->aFATCacheEntries[i].pAttachedData = &pFATFS->aFATImages[i];
    pFATFS->aDirImages[i].pFATFS = pFATFS;
    pFATFS->aDirCacheEntries[i].pAttachedData = &pFATFS->aDirImages[i];
  }
  return CurrentDiskNo >= 0;
}

// ---------------------------------------------------------------- validation

static int IsPowerOfTwo(uint32 Value) { return Value != 0 && (Value & (Value - 1)) == 0; }

// The FAT32-only rules of a parameter block.
static int IsFAT32LayoutAcceptable(const tFATBPB* pBPB) {
  const tFATBPB2FAT32& F = pBPB->BPB2.FAT32;
  const uint32 Reserved = pBPB->BPB1.ReservedSectorsCount;
  if (F.ExtendedBootSignature != 0x29 || F.SectorsPerFAT32 == 0 || F.SectorsPerFAT32 > 0x200000 ||
      F.FSVersion != 0 || (F.ExtendedFlags & 0x80) != 0)
    return 0;
  if (F.RootDirectoryClusterNo < 2 || F.RootDirectoryClusterNo > 0x0FFFFFF6) return 0;
  if (F.FSInfoSectorNo == 0 || F.FSInfoSectorNo >= Reserved) return 0;
  if (F.BackupBootSectorNo != 0 &&
      (F.BackupBootSectorNo <= F.FSInfoSectorNo || uint32(F.BackupBootSectorNo) + F.FSInfoSectorNo >= Reserved))
    return 0;
  return 1;
}

// Every rule a parameter block must meet before its geometry is used. (Out
// of line: apart, it and InitDiskFromBPB each keep their values in registers.)
[[gnu::noinline]] static int IsBPBAcceptable(const tFATBPB* pBPB) {
  const tFATBPB1& B = pBPB->BPB1;
  if (B.BytesPerSector != SectorSize) return 0;
  // With 512-byte sectors, a cluster of at most 32 KiB.
  if (B.SectorsPerCluster > 64 || !IsPowerOfTwo(B.SectorsPerCluster)) return 0;
  if (B.ReservedSectorsCount == 0) return 0;
  if (B.NumberOfFATs != 1 && B.NumberOfFATs != 2) return 0;
  if (B.RootEntriesCount % (SectorSize / 32) != 0) return 0;  // whole sectors of 32-byte entries
  if ((B.TotalSectorsCount16 != 0) == (B.TotalSectorsCount32 != 0)) return 0;
  if (B.MediaType != 0xF0 && B.MediaType < 0xF8) return 0;

  // A fixed root directory and a 16-bit FAT size make the FAT12/16 layout;
  // neither, with a 32-bit FAT size, the FAT32 one.
  const int IsFAT32Layout = B.RootEntriesCount == 0;
  if (!IsFAT32Layout) {
    if (B.SectorsPerFAT1x == 0 || B.SectorsPerFAT1x > 256 || pBPB->BPB2.FAT1x.ExtendedBootSignature != 0x29) return 0;
  } else if (B.SectorsPerFAT1x != 0 || !IsFAT32LayoutAcceptable(pBPB)) {
    return 0;
  }

  // Overhead and data area; no term can wrap with the limits checked above.
  const uint32 Overhead = GetFirstDataSectorLBA(pBPB);
  const uint32 Total = GetTotalSectorsCount(pBPB);
  if (Total <= Overhead) return 0;
  const uint32 DataSectors = Total - Overhead;
  // Bytes compared with sectors on purpose: a volume needs 512 clusters.
  if (DataSectors < SectorSize * B.SectorsPerCluster) return 0;
  if (IsFAT32Layout && pBPB->BPB2.FAT32.RootDirectoryClusterNo - 2 >= DataSectors / B.SectorsPerCluster) return 0;
  return 1;
}

// Bytes a FAT copy needs to hold entries 0 to ClustersCount + 1 (no product
// can wrap: a countable data area has fewer than 2^25 clusters).
static uint32 GetNeededFATBytes(tFATType FATType, uint32 ClustersCount) {
  static constexpr uint8 aNibblesPerEntry[] = {0, 3, 4, 8};  // by tFATType
  return ((ClustersCount + 2) * aNibblesPerEntry[FATType] + 1) / 2;
}

void InitDiskFromBPB(tFATFS* pFATFS, tLogicDisk* pLogicDisk, const tFATBPB* pBPB) {
  pLogicDisk->IsValid = 0;
  pLogicDisk->FATErrorsCount = 0;
  pLogicDisk->MiscErrorsCount = 0;
  pLogicDisk->BPB = *pBPB;
  const tFATBPB* pOwn = &pLogicDisk->BPB;
  if (!IsBPBAcceptable(pOwn)) return;

  pLogicDisk->VolumeSerialNumber = GetVolumeSerialNumber(pOwn);
  pLogicDisk->FATType = GetFATType(pOwn);
  // The type follows from the cluster count; the layout must agree with it.
  // This also refuses data areas too large to count (they count as FAT12).
  if ((pLogicDisk->FATType == ft_FAT32) != (pOwn->BPB1.RootEntriesCount == 0)) return;

  pLogicDisk->FAT1LBA = pOwn->BPB1.ReservedSectorsCount;
  pLogicDisk->SectorsPerFAT = GetSectorsPerFAT(pOwn);
  pLogicDisk->NumberOfFATs = pOwn->BPB1.NumberOfFATs;
  pLogicDisk->RootDirectoryLBA = GetRootDirFirstSectorLBA(pOwn);
  pLogicDisk->DataAreaLBA = GetFirstDataSectorLBA(pOwn);
  pLogicDisk->DataSectorsCount = GetDataSectorsCount(pOwn);
  pLogicDisk->ClustersCount = GetClustersCount(pOwn);
  // A FAT copy too short for the clusters would put the windows of the last
  // clusters into the next copy or the root directory: refuse the volume, as
  // fsck.fat does, so that no FAT access can leave its copy.
  if (pLogicDisk->SectorsPerFAT * SectorSize < GetNeededFATBytes(pLogicDisk->FATType, pLogicDisk->ClustersCount))
    return;
  pLogicDisk->CurrentDirClusterNo = GetRootDirClusterNo(pOwn);
  pLogicDisk->LastKnownFreeClusterCount = UnknownClusterNo;
  pLogicDisk->FirstClusterToCheckIfFree = UnknownClusterNo;
  pLogicDisk->FirstClusterThatMayBeFree = 2;

  if (!pLogicDisk->IsFloppy) pLogicDisk->LastAccessTime = 0;
  StampFloppyAccess(pFATFS, pLogicDisk);
  pLogicDisk->IsValid = 1;
}

// ---------------------------------------------------------------- InitDisk

tIORes TransferVolumeSector(tFATFS* pFATFS, const tLogicDisk* pDisk, tpReadSectorLBAFxn pTransfer, uint32 SectorNo,
                            void* pSector) {
  return pTransfer(pFATFS, nullptr, pDisk->DiskLocation.BIOSDrive,
                   pDisk->DiskLocation.PartitionEntry.StartSectorLBA + SectorNo, 1, pSector);
}

// (Kept whole: a separate copy of the range test costs more than it saves.)
[[gnu::noinline]] tIORes InitDisk(tFATFS* pFATFS, uint8 DiskNo) {
  if (DiskNo >= LogicDisksMax) return ior_INVALID_ARGUMENT;
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  pDisk->IsValid = 0;

  // One sector buffer serves both reads: the parameter block is copied into
  // the disk record before the FSInfo sector is read.
  union {
    tFATBootSector Boot;
    tFAT32FSInfoSector FSInfo;
  } Sector;
  tIORes Res = TransferVolumeSector(pFATFS, pDisk, pFATFS->pReadSectorLBA, 0, &Sector);
  if (Res != ior_OK) return Res;
  if (Sector.Boot.Signature0xAA55 != BootSignature) return ior_FS_DAMAGED;
  InitDiskFromBPB(pFATFS, pDisk, &Sector.Boot.BPB);
  if (!pDisk->IsValid) return ior_FS_DAMAGED;
  if (pDisk->FATType != ft_FAT32) return ior_OK;

  Res = TransferVolumeSector(pFATFS, pDisk, pFATFS->pReadSectorLBA, pDisk->BPB.BPB2.FAT32.FSInfoSectorNo, &Sector);
  if (Res != ior_OK) {
    pDisk->IsValid = 0;
    return Res;
  }
  if (!IsFSInfoSectorValid(&Sector.FSInfo)) {
    pDisk->IsValid = 0;
    return ior_FS_DAMAGED;
  }
  // The stored free count is not trusted; it is counted when first asked for.
  pDisk->FirstClusterToCheckIfFree = Sector.FSInfo.FirstClusterToCheckIfFree;
  return ior_OK;
}

}  // namespace lorvex
