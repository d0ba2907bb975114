// Sector access inside a mounted volume: bounds, mounting on first use, the
// floppy change test, failure counting and the reaction to a changed medium.
//
// A read is checked for a changed floppy after its transfer, a write before
// it: data meant for the old medium never reaches a medium that the check
// recognises as new.
#include "stdio/FATInt.h"

namespace lorvex {

// ---------------------------------------------------------------- helpers

tIORes MountDisk(tFATFS* pFATFS, uint8 DiskNo) {
  const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  // InitDisk returns ior_OK exactly when it leaves the disk valid.
  tIORes Res = ior_OK;
  for (uint Attempt = 0; Attempt < MaxInitDiskAttempts && !pDisk->IsValid; Attempt++) Res = InitDisk(pFATFS, DiskNo);
  return Res;
}

void StampFloppyAccess(tFATFS* pFATFS, tLogicDisk* pDisk) {
  if (pDisk->IsFloppy) (void)pFATFS->pIsFloppyTooLongUnaccessed(pFATFS, 0, &pDisk->LastAccessTime);  // stamp only
}

// Counts a failed transfer, or restamps a floppy's access time after a good
// one. (Out of line: the PC build's inlined copies cost more than the calls.)
[[gnu::noinline]] static void RecordTransfer(tFATFS* pFATFS, tLogicDisk* pDisk, tIORes Res) {
  if (Res != ior_OK)
    pDisk->MiscErrorsCount++;
  else
    StampFloppyAccess(pFATFS, pDisk);
}

// Forgets what is cached of the disk's medium and mounts the new one.
static void OnDiskMediaChanged(tFATFS* pFATFS, const tLogicDisk* pDisk) {
  FAT_OnMediaHasChanged(pFATFS, pDisk->DiskLocation.BIOSDrive);
}

// CheckFloppyChange, reacting to a changed medium: ior_ERR_MEDIA_CHANGED
// then, else ior_OK (a check that fails otherwise counts as no change here).
static tIORes CheckFloppyKept(tFATFS* pFATFS, uint8 DiskNo) {
  if (CheckFloppyChange(pFATFS, DiskNo) != ior_ERR_MEDIA_CHANGED) return ior_OK;
  OnDiskMediaChanged(pFATFS, &pFATFS->aLogicDisks[DiskNo]);
  return ior_ERR_MEDIA_CHANGED;
}

int IsCachedMediumUnchanged(tFATFS* pFATFS, uint8 DiskNo) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  const tIORes Res = CheckFloppyChange(pFATFS, DiskNo);
  if (Res == ior_OK) return 1;
  if (Res == ior_ERR_MEDIA_CHANGED) OnDiskMediaChanged(pFATFS, pDisk);
  pDisk->MiscErrorsCount++;
  return 0;
}

// ---------------------------------------------------------------- transfers

// ior_FS_DAMAGED when SectorCount sectors from LBA do not all lie in the volume.
static tIORes CheckVolumeBounds(const tLogicDisk* pDisk, uint32 LBA, uint SectorCount) {
  const uint32 Total = GetTotalSectorsCount(&pDisk->BPB);
  if (LBA >= Total || Total - LBA < SectorCount) return ior_FS_DAMAGED;
  return ior_OK;
}

// Reads (IsWrite 0) or writes sectors of a volume, as described with
// DiskReadSectorLBA and DiskWriteSectorLBA. (SectorCount, a uint8 there, is
// widened once by the callers rather than at each use.)
static tIORes TransferSectors(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint SectorCount, void* pBuf, int IsWrite) {
  if (DiskNo >= LogicDisksMax) return ior_INVALID_ARGUMENT;
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  // A write never mounts (a valid disk is not mounted again): nothing
  // reaches a medium that has not been validated since it was found changed.
  if (IsWrite && !pDisk->IsValid) return ior_ERR_MEDIA_CHANGED;
  tIORes Res = EnsureDiskValid(pFATFS, DiskNo);
  if (Res != ior_OK) return Res;
  if (IsWrite) Res = CheckFloppyKept(pFATFS, DiskNo);
  if (Res == ior_OK) {
    Res = CheckVolumeBounds(pDisk, LBA, SectorCount);
    if (Res != ior_OK) return Res;
    const tpReadSectorLBAFxn pTransfer = IsWrite ? pFATFS->pWriteSectorLBA : pFATFS->pReadSectorLBA;
    Res = pTransfer(pFATFS, &pDisk->BPB, pDisk->DiskLocation.BIOSDrive,
                    pDisk->DiskLocation.PartitionEntry.StartSectorLBA + LBA, uint8(SectorCount), pBuf);
    if (Res == ior_ERR_MEDIA_CHANGED)
      OnDiskMediaChanged(pFATFS, pDisk);
    else if (!IsWrite && CheckFloppyKept(pFATFS, DiskNo) != ior_OK)
      Res = ior_ERR_MEDIA_CHANGED;  // the data just read may come from the new medium: never use it
  }
  RecordTransfer(pFATFS, pDisk, Res);
  return Res;
}

tIORes DiskReadSectorLBA(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return TransferSectors(pFATFS, DiskNo, LBA, SectorCount, pBuf, 0);
}

tIORes DiskWriteSectorLBA(tFATFS* pFATFS, uint8 DiskNo, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return TransferSectors(pFATFS, DiskNo, LBA, SectorCount, pBuf, 1);
}

// ---------------------------------------------------------------- medium change

// The test of a floppy left idle: ior_OK when its boot sector carries the
// mounted serial number (the access time is stamped anew). Kept apart from
// CheckFloppyChange, whose usual answers need no sector buffer.
[[gnu::noinline]] static tIORes CheckFloppySerialNumber(tFATFS* pFATFS, tLogicDisk* pDisk) {
  // Only the serial numbers are compared; the sector read is not validated,
  // which the geometry helpers tolerate (see GetClustersCount).
  tFATBootSector BootSector;
  const tIORes Res = pFATFS->pReadSectorLBA(pFATFS, &pDisk->BPB, pDisk->DiskLocation.BIOSDrive, 0, 1, &BootSector);
  if (Res != ior_OK) return Res;
  if (GetVolumeSerialNumber(&BootSector.BPB) != GetVolumeSerialNumber(&pDisk->BPB)) return ior_ERR_MEDIA_CHANGED;
  StampFloppyAccess(pFATFS, pDisk);
  return ior_OK;
}

tIORes CheckFloppyChange(tFATFS* pFATFS, uint8 DiskNo) {
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  if (!pDisk->IsFloppy) return ior_OK;
  if (!pFATFS->pIsFloppyTooLongUnaccessed(pFATFS, pDisk->LastAccessTime, nullptr)) return ior_OK;
  return CheckFloppySerialNumber(pFATFS, pDisk);
}

void FAT_OnMediaHasChanged(tFATFS* pFATFS, uint8 BIOSDrive) {
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    const tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
    if (!pDisk->Exists || pDisk->DiskLocation.BIOSDrive != BIOSDrive) continue;
    // Its slots are dropped unwritten (each slot's image names its disk).
    static_assert(FATCacheSlotsCount == DirCacheSlotsCount);
    for (int i = 0; i < FATCacheSlotsCount; i++) {
      tCacheEntry* pFATSlot = &pFATFS->aFATCacheEntries[i];
      tCacheEntry* pDirSlot = &pFATFS->aDirCacheEntries[i];
      if (static_cast<const tFATImage*>(pFATSlot->pAttachedData)->DiskNo == DiskNo) Cache_ResetIsValid(pFATSlot);
      if (static_cast<const tDirImage*>(pDirSlot->pAttachedData)->DiskNo == DiskNo) Cache_ResetIsValid(pDirSlot);
    }
    // A failed mount leaves the disk not valid: the next read tries again,
    // the next write is refused.
    (void)InitDisk(pFATFS, uint8(DiskNo));
  }
}

}  // namespace lorvex
