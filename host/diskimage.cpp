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
  if (!IsOk) CloseImageFiles();
  return IsOk;
}

void CloseImageFiles() {
  if (BIOSDriveAndImageFileCount == 0 || !pBIOSDriveAndImageFile) return;
  // Every write was flushed when it was made (host/biosdisk.cpp), so a
  // failing close loses nothing that was reported as written.
  for (uint i = 0; i < BIOSDriveAndImageFileCount; i++)
    if (pBIOSDriveAndImageFile[i].pFile) {
      (void)fclose(pBIOSDriveAndImageFile[i].pFile);
      pBIOSDriveAndImageFile[i].pFile = nullptr;
    }
  BIOSDriveAndImageFileCount = 0;
  free(pBIOSDriveAndImageFile);
  pBIOSDriveAndImageFile = nullptr;
}

tBIOSDriveAndImageFile* GetImage(uint8 Drive) {
  if (!pBIOSDriveAndImageFile || BIOSDriveAndImageFileCount == 0) return nullptr;
  for (uint i = 0; i < BIOSDriveAndImageFileCount; i++)
    if (pBIOSDriveAndImageFile[i].BIOSDrive == Drive) return &pBIOSDriveAndImageFile[i];
  return nullptr;
}

}  // namespace lorvex
