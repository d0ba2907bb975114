// Directory streams (see stdio/mydirent.h).
#include "stdio/mydirent.h"

#include "stdio/FATOps.h"
#include "stdio/mystdio.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"

namespace lorvex {

DIR* opendir(const char* dirname) {
  if (!stdio_IsFATFSInit) return nullptr;
  if (!dirname || !*dirname) {
    errno = EINVAL;
    return nullptr;
  }
  DIR* pDir = static_cast<DIR*>(malloc(sizeof(DIR)));
  if (!pDir) {
    errno = ENOMEM;
    return nullptr;
  }
  tIORes Res = ior_OK;
  if (!FAT_opendir(&stdio_FATFS, &Res, dirname, &pDir->ReadDirState)) {
    free(pDir);
    pDir = nullptr;
  }
  if (Res != ior_OK) errno = stdio_Err2ErrNo(Res);
  return pDir;
}

dirent* readdir(DIR* dir) {
  if (!stdio_IsFATFSInit) return nullptr;
  if (!dir) {
    errno = EINVAL;
    return nullptr;
  }
  tIORes Res = ior_OK;
  tFATDirectoryEntry DirEntry = {};
  (void)FAT_readdir(&stdio_FATFS, &Res, &dir->ReadDirState, &DirEntry);  // only the code decides
  (void)DirEntryNameToASCIIZ(&DirEntry, dir->Entry.d_name);
  if (Res == ior_NO_MORE_FILES) return nullptr;
  if (Res == ior_OK) return &dir->Entry;
  errno = stdio_Err2ErrNo(Res);
  return nullptr;
}

void rewinddir(DIR* dir) {
  if (!stdio_IsFATFSInit) return;
  if (!dir) {
    errno = EINVAL;
    return;
  }
  tIORes Res = ior_OK;
  (void)FAT_rewinddir(&stdio_FATFS, &Res, &dir->ReadDirState);
  if (Res != ior_OK) errno = stdio_Err2ErrNo(Res);
}

int closedir(DIR* dir) {
  if (!stdio_IsFATFSInit) return -1;
  if (!dir) {
    errno = EINVAL;
    return -1;
  }
  tIORes Res = ior_OK;
  (void)FAT_closedir(&stdio_FATFS, &Res, &dir->ReadDirState);
  free(dir);
  if (Res == ior_OK) return 0;
  errno = stdio_Err2ErrNo(Res);
  return -1;
}

}  // namespace lorvex
