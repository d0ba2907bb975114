// File copy (see fcpy.h).
#include "fcpy.h"

#include "stdio/files.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"

namespace lorvex {

namespace {

// 1 when pFile's position is at its end. A stream with a failed read
// answers no (feof would say yes: it reports the end whenever it fails).
int IsAtEnd(FILE* pFile) {
  const long Position = ftell(pFile);
  return Position >= 0 && Position == _fsize(pFile);
}

// Copies the rest of pSrc to pDst: 1 when all of it arrived. A read that
// returns nothing before the end of the source is a read error, not the end.
int CopyData(FILE* pSrc, FILE* pDst, void* pBuf, size_t BufSize) {
  for (;;) {
    const size_t Read = fread(pBuf, 1, BufSize, pSrc);
    if (Read == 0) return IsAtEnd(pSrc);
    if (fwrite(pBuf, 1, Read, pDst) < Read) return 0;
  }
}

// The source's write time and read-only state onto the copy; best effort,
// as a copy whose data arrived is a copy.
void CopyAttributes(const char* src, const char* dst) {
  struct stat Stat;
  if (stat(src, &Stat) != 0) return;
  const utimbuf Times = {Stat.st_atime, Stat.st_mtime};
  (void)utime(dst, &Times);
  if (!(Stat.st_mode & S_IWUSR)) (void)chmod(dst, 0);
}

}  // namespace

int fcpy(const char* src, const char* dst, void* pBuf, size_t BufSize) {
  if (BufSize == 0) {
    errno = ENOMEM;
    return -1;
  }
  void* pAllocated = nullptr;
  if (!pBuf) {
    pBuf = pAllocated = malloc(BufSize);
    if (!pBuf) {
      errno = ENOMEM;
      return -1;
    }
  }
  int IsOk = 0, Error = 0;
  // The destination is opened (and so truncated) only once the source is
  // open: a source that cannot be read must not cost an existing file.
  FILE* pSrc = fopen(src, "rb");
  FILE* pDst = pSrc ? fopen(dst, "wb") : nullptr;
  const int IsDstOpened = pDst != nullptr;
  if (pSrc && pDst) {
    IsOk = CopyData(pSrc, pDst, pBuf, BufSize);
    // A destination whose last data cannot be written back is no copy.
    if (fclose(pDst) != 0) IsOk = 0;
    Error = errno;  // the copy's failure, not the clean-up's
    (void)fclose(pSrc);  // nothing was written through it
    pSrc = pDst = nullptr;
    // Only a whole copy gets the attributes: a read-only partial copy could
    // not be deleted below.
    if (IsOk) CopyAttributes(src, dst);
  } else {
    Error = errno;
  }
  if (pSrc) (void)fclose(pSrc);
  if (!IsOk && IsDstOpened) (void)unlink(dst);
  if (!IsOk) errno = Error;
  free(pAllocated);
  return IsOk ? 0 : -1;
}

}  // namespace lorvex
