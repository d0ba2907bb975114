// FAT windows: the cache callbacks of the four FAT slots. A window is three
// consecutive sectors of the FAT starting at a multiple of 3 (fewer at the end
// of the FAT), read from the first FAT copy that can be read and written back
// to every copy: a write-back counts as done only when all copies took it.
#include "stdio/FATInt.h"

namespace lorvex {

static tFATImage* ImageOf(const tCacheEntry* pCacheEntry) { return static_cast<tFATImage*>(pCacheEntry->pAttachedData); }

// Sectors of the window at FirstSectorNo, which lies inside the FAT copy.
static uint8 GetWindowSectorsCount(const tLogicDisk* pDisk, uint32 FirstSectorNo) {
  const uint32 Left = pDisk->SectorsPerFAT - FirstSectorNo;
  return uint8(Left < FATWindowSectors ? Left : FATWindowSectors);
}

// Reads (pTransfer DiskReadSectorLBA) the window at FirstSectorNo of
// DiskNo's FAT into pImage's buffer from the first FAT copy that can be read
// (ior_ERR_IO when none can), or writes it (DiskWriteSectorLBA) to every copy
// (the first failure is the one reported). A copy that fails counts in
// FATErrorsCount; ior_ERR_MEDIA_CHANGED ends the transfer at once; a window
// outside the FAT copy is never transferred (ior_FS_DAMAGED).
static tIORes TransferWindow(tDiskTransferFxn pTransfer, tFATImage* pImage, int DiskNo, uint32 FirstSectorNo) {
  const int IsWrite = pTransfer == DiskWriteSectorLBA;
  tFATFS* pFATFS = pImage->pFATFS;
  tLogicDisk* pDisk = &pFATFS->aLogicDisks[DiskNo];
  if (FirstSectorNo >= pDisk->SectorsPerFAT) return ior_FS_DAMAGED;
  // A read stays so only for a disk without FAT copies, which validation excludes.
  tIORes Res = IsWrite ? ior_OK : ior_MEMORY_CORRUPTED;
  for (uint32 Copy = 0; Copy < pDisk->NumberOfFATs; Copy++) {
    const uint32 LBA = pDisk->FAT1LBA + FirstSectorNo + Copy * pDisk->SectorsPerFAT;
    const tIORes CopyRes =
        pTransfer(pFATFS, uint8(DiskNo), LBA, GetWindowSectorsCount(pDisk, FirstSectorNo), pImage->a3FATSectors);
    if (CopyRes == ior_ERR_MEDIA_CHANGED) return CopyRes;
    if (CopyRes == ior_OK) {
      if (!IsWrite) return ior_OK;
    } else {
      pDisk->FATErrorsCount++;  // a read tries the next copy
      if (!IsWrite) Res = ior_ERR_IO;
      else if (Res == ior_OK) Res = CopyRes;  // the first failure is the one reported
    }
  }
  return Res;
}

// 1 when pImage holds the window of pKey.
static int HoldsWindow(const tFATImage* pImage, const tFATImageReuseInfo* pKey) {
  return pImage->DiskNo == pKey->DiskNo && pImage->FirstLoadedFATSectorNo == pKey->FirstFATSectorNeededNo;
}

// 1 when a slot other than pCacheEntry already holds the window of pKey. That
// happens only when the twin's medium check failed for a reason other than a
// change of medium; a second copy of a window could then be changed and
// written back over the first one's changes, so it is never loaded.
static int HasValidTwin(tCacheEntry* pCacheEntry, const tFATImageReuseInfo* pKey) {
  for (const tCacheEntry& Other : ImageOf(pCacheEntry)->pFATFS->aFATCacheEntries)
    if (&Other != pCacheEntry && Other.IsValid && HoldsWindow(ImageOf(&Other), pKey)) return 1;
  return 0;
}

int FATImageIsReusable(tCacheEntry* pCacheEntry, void* pReuseInfo) {
  const tFATImage* pImage = ImageOf(pCacheEntry);
  if (!HoldsWindow(pImage, static_cast<const tFATImageReuseInfo*>(pReuseInfo))) return 0;
  return IsCachedMediumUnchanged(pImage->pFATFS, uint8(pImage->DiskNo));
}

int FATImageRefill(tCacheEntry* pCacheEntry, void* pReuseInfo) {
  if (pCacheEntry->IsValid && FATImageIsReusable(pCacheEntry, pReuseInfo)) return 1;
  tFATImage* pImage = ImageOf(pCacheEntry);
  const auto* pKey = static_cast<const tFATImageReuseInfo*>(pReuseInfo);
  const tIORes Res = HasValidTwin(pCacheEntry, pKey)
                         ? ior_ERR_IO
                         : TransferWindow(DiskReadSectorLBA, pImage, pKey->DiskNo, pKey->FirstFATSectorNeededNo);
  if (Res == ior_OK) {
    pImage->DiskNo = pKey->DiskNo;
    pImage->FirstLoadedFATSectorNo = pKey->FirstFATSectorNeededNo;
  }
  Cache_SetErrorCode(pCacheEntry, Res);
  return Res == ior_OK;
}

int FATImageFlush(tCacheEntry* pCacheEntry) {
  if (!pCacheEntry->IsDirty) return 1;
  tFATImage* pImage = ImageOf(pCacheEntry);

  // Done only when every copy took the window. A window counted as written
  // while copy 1 (the one it is read back from) missed it would later be
  // read back old, and the clusters it allocated handed out a second time;
  // so it stays dirty, the caller sees the failure and the next flush tries
  // again. The other copies are still written: as much as possible reaches
  // the disk.
  const tIORes Res = TransferWindow(DiskWriteSectorLBA, pImage, pImage->DiskNo, pImage->FirstLoadedFATSectorNo);
  Cache_SetErrorCode(pCacheEntry, Res);
  if (Res == ior_OK) Cache_ResetIsDirty(pCacheEntry);
  return Res == ior_OK;
}

int IsAnyFATWindowDirty(tFATFS* pFATFS, int DiskNo) {
  for (int i = 0; i < FATCacheSlotsCount; i++) {
    const tCacheEntry* pSlot = &pFATFS->aFATCacheEntries[i];
    if (pSlot->IsValid && pSlot->IsDirty && pFATFS->aFATImages[i].DiskNo == DiskNo) return 1;  // slot i owns image i
  }
  return 0;
}

tIORes FlushFATWindowsOfDisk(tFATFS* pFATFS, int DiskNo) {
  tIORes Res = ior_OK;
  for (tCacheEntry& Slot : pFATFS->aFATCacheEntries) {
    if (!Slot.IsValid || ImageOf(&Slot)->DiskNo != DiskNo) continue;  // FATImageFlush skips a clean one
    if (!FATImageFlush(&Slot) && Res == ior_OK) Res = tIORes(Cache_GetErrorCode(&Slot));
  }
  return Res;
}

}  // namespace lorvex
