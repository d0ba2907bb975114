// Directory streams (see stdio/mydirent.h).
#include "stdio/mydirent.h"

#include "stdio/FATOps.h"
#include "stdio/mystdio.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"

namespace lorvex {

// A name that is null or empty fails here with EINVAL, before any memory is taken.
DIR* opendir(const char* dirname) {
  if (!stdio_IsReadyForName(dirname)) return nullptr;
  DIR* pDir = static_cast<DIR*>(malloc(sizeof(DIR)));
  if (!pDir) {
    errno = ENOMEM;
    return nullptr;
  }
  tIORes Res = ior_OK;
  // The engine fills the record's cursor in place. When it fails, the record is freed and the
  // caller gets null, and errno is set from Res.
  if (!FAT_opendir(&stdio_FATFS, &Res, dirname, &pDir->ReadDirState)) {
    free(pDir);
    pDir = nullptr;
  }
  (void)stdio_Result(Res);  // errno on failure
  return pDir;
}

dirent* readdir(DIR* dir) {
  if (!stdio_IsReadyFor(dir)) return nullptr;
  tIORes Res = ior_OK;
  tFATDirectoryEntry DirEntry = {};
  (void)FAT_readdir(&stdio_FATFS, &Res, &dir->ReadDirState, &DirEntry);  // only the code decides
  (void)DirEntryNameToASCIIZ(&DirEntry, dir->Entry.d_name);
  // The end is tested before stdio_Result, which would map ior_NO_MORE_FILES to EFAULT and set
  // errno.
  if (Res == ior_NO_MORE_FILES) return nullptr;
  return stdio_Result(Res) == 0 ? &dir->Entry : nullptr;
}

void rewinddir(DIR* dir) {
  if (!stdio_IsReadyFor(dir)) return;
  tIORes Res = ior_OK;
  (void)FAT_rewinddir(&stdio_FATFS, &Res, &dir->ReadDirState);
  (void)stdio_Result(Res);  // errno on failure
}

int closedir(DIR* dir) {
  if (!stdio_IsReadyFor(dir)) return -1;
  tIORes Res = ior_OK;
  (void)FAT_closedir(&stdio_FATFS, &Res, &dir->ReadDirState);
  // The record is freed even when the engine fails, so dir is gone even when the result is -1.
  free(dir);
  return stdio_Result(Res);
}

}  // namespace lorvex
