// Disk image files standing in for BIOS drives: opening a set, looking a
// drive's image up, closing the set.
#include "host/diskimage.h"

#include <stdlib.h>

namespace lorvex {

// Offsets of large images must not be cut to 32 bits.
static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed for images of 2 GiB and more");

tBIOSDriveAndImageFile* pBIOSDriveAndImageFile = nullptr;
uint BIOSDriveAndImageFileCount = 0;

off_t fsize(FILE* File) {
  if (!File) return -1;
  const off_t Here = ftello(File);
  if (Here < 0) return -1;
  if (fseeko(File, 0, SEEK_END) != 0) return -1;
  const off_t Size = ftello(File);
  if (Size < 0) return -1;
  if (fseeko(File, Here, SEEK_SET) != 0) return -1;
  return Size;
}

// Opens one image into *pImage; 1 when it opened and its size is known.
static int OpenImageFile(tBIOSDriveAndImageFile* pImage, const tBIOSDriveAndImageFileName* pName) {
  pImage->BIOSDrive = pName->BIOSDrive;
  pImage->pFile = pName->pFileName ? fopen(pName->pFileName, "r+b") : nullptr;
  pImage->SectorsCount = 0;
  if (!pImage->pFile) return 0;
  const off_t Size = fsize(pImage->pFile);
  if (Size < 0) return 0;
  // Sectors past 2^32 - 1 cannot be named by the engine.
  const off_t Sectors = Size / 512;
  pImage->SectorsCount = Sectors > off_t(0xFFFFFFFF) ? 0xFFFFFFFF : uint32(Sectors);
  return 1;
}

int OpenImageFiles(const tBIOSDriveAndImageFileName* pImages, uint Count) {
  if (!pImages || Count == 0 || BIOSDriveAndImageFileCount != 0) return 0;
  pBIOSDriveAndImageFile = static_cast<tBIOSDriveAndImageFile*>(calloc(Count, sizeof(tBIOSDriveAndImageFile)));
  if (!pBIOSDriveAndImageFile) return 0;
  BIOSDriveAndImageFileCount = Count;
  int IsOk = 1;
  for (uint i = 0; i < Count; i++)  // every entry is attempted, whatever failed before
    if (!OpenImageFile(&pBIOSDriveAndImageFile[i], &pImages[i])) IsOk = 0;
  if (!IsOk) (void)CloseImageFiles();  // nothing was written
  return IsOk;
}

int CloseImageFiles() {
  if (BIOSDriveAndImageFileCount == 0 || !pBIOSDriveAndImageFile) return 1;
  // Every write went into the file when it was made (host/biosdisk.cpp);
  // the close is the host's last chance to report a failure of one.
  int IsOk = 1;
  for (uint i = 0; i < BIOSDriveAndImageFileCount; i++)
    if (pBIOSDriveAndImageFile[i].pFile) {
      if (fclose(pBIOSDriveAndImageFile[i].pFile) != 0) IsOk = 0;
      pBIOSDriveAndImageFile[i].pFile = nullptr;
    }
  BIOSDriveAndImageFileCount = 0;
  free(pBIOSDriveAndImageFile);
  pBIOSDriveAndImageFile = nullptr;
  return IsOk;
}

tAttachResult AttachImageFile(uint8 Drive, const char* pFileName) {
  if (!(Drive <= 0x01 || (Drive >= 0x80 && Drive <= 0x83))) return iar_BAD_DRIVE;
  if (GetImage(Drive)) return iar_DRIVE_TAKEN;
  tBIOSDriveAndImageFile Image = {Drive, pFileName ? fopen(pFileName, "r+b") : nullptr, 0};
  if (!Image.pFile) return iar_CANNOT_OPEN;
  const off_t Size = fsize(Image.pFile);
  tAttachResult Result = iar_OK;
  if (Size <= 0) Result = Size == 0 ? iar_EMPTY : iar_CANNOT_OPEN;
  else if (Size % 512 != 0) Result = iar_NOT_SECTORS;
  tBIOSDriveAndImageFile* pGrown = nullptr;
  if (Result == iar_OK) {
    pGrown = static_cast<tBIOSDriveAndImageFile*>(
        realloc(pBIOSDriveAndImageFile, (BIOSDriveAndImageFileCount + 1) * sizeof(tBIOSDriveAndImageFile)));
    if (!pGrown) Result = iar_NO_MEM;
  }
  if (Result != iar_OK) {
    (void)fclose(Image.pFile);  // nothing was written to it
    return Result;
  }
  const off_t Sectors = Size / 512;
  Image.SectorsCount = Sectors > off_t(0xFFFFFFFF) ? 0xFFFFFFFF : uint32(Sectors);
  pBIOSDriveAndImageFile = pGrown;
  pBIOSDriveAndImageFile[BIOSDriveAndImageFileCount++] = Image;
  return iar_OK;
}

const char* AttachResultText(tAttachResult Result) {
  switch (Result) {
    case iar_OK: return "attached";
    case iar_BAD_DRIVE: return "no such BIOS drive";
    case iar_DRIVE_TAKEN: return "the drive already has an image";
    case iar_CANNOT_OPEN: return "cannot be opened for reading and writing";
    case iar_EMPTY: return "is empty, not a disk image";
    case iar_NOT_SECTORS: return "is not a whole number of 512-byte sectors, not a disk image";
    case iar_NO_MEM: return "out of memory";
  }
  return "unknown error";
}

tBIOSDriveAndImageFile* GetImage(uint8 Drive) {
  if (!pBIOSDriveAndImageFile || BIOSDriveAndImageFileCount == 0) return nullptr;
  for (uint i = 0; i < BIOSDriveAndImageFileCount; i++)
    if (pBIOSDriveAndImageFile[i].BIOSDrive == Drive) return &pBIOSDriveAndImageFile[i];
  return nullptr;
}

}  // namespace lorvex
