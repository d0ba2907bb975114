// File functions by path: deletion, directories, the current directory and
// drive, and the entry queries (see stdio/files.h).
#include "stdio/files.h"
#include "stdio/mystdio.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"
#include "time/time.h"

namespace lorvex {

namespace {

// The drive count of _dos_setdrive when the engine stores none.
constexpr uint NoDriveCount = 0xFFFFFFFF;

using tPathOp = int (*)(tFATFS* pFATFS, tIORes* pIORes, const char* pPath);

// An engine request on a given, non-empty path that reports through its
// code alone: 0, or -1 with errno.
int OnPath(const char* path, tPathOp Op) {
  if (!stdio_IsReadyForName(path)) return -1;
  tIORes Res = ior_OK;
  (void)Op(&stdio_FATFS, &Res, path);  // the code tells
  return stdio_Result(Res);
}

}  // namespace

// ---------------------------------------------------------------- deletion and directories

int unlink(const char* filename) { return OnPath(filename, FAT_unlink); }

int remove(const char* filename) { return unlink(filename); }

int mkdir(const char* path) {
  return OnPath(path, [](tFATFS* pFATFS, tIORes* pIORes, const char* pPath) {
    return FAT_mkdir(pFATFS, pIORes, pPath, mt_S_IWUSR);
  });
}

int rmdir(const char* path) { return OnPath(path, FAT_rmdir); }

int chdir(const char* dirname) {
  return OnPath(dirname, [](tFATFS* pFATFS, tIORes* pIORes, const char* pPath) {
    return FAT_chdir(pFATFS, pIORes, pPath, 0);  // never the current drive
  });
}

char* getcwd(char* buffer, size_t max) {
  if (!stdio_IsFATFSInit) return nullptr;
  if (max == 0) {
    errno = EINVAL;
    return nullptr;
  }
  char* pAllocated = nullptr;
  if (!buffer) {
    buffer = pAllocated = static_cast<char*>(malloc(max));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  }
  tIORes Res = ior_OK;
  char* pPath = FAT_getcwd(&stdio_FATFS, &Res, buffer, max);
  if (!pPath) free(pAllocated);
  (void)stdio_Result(Res);  // errno on failure
  return pPath;
}

// ---------------------------------------------------------------- drives

void _dos_getdrive(uint* drive) {
  if (!stdio_IsFATFSInit) return;
  tIORes Res = ior_OK;
  FAT_dos_getdrive(&stdio_FATFS, &Res, drive);
  (void)stdio_Result(Res);  // errno on failure
}

void _dos_setdrive(uint drive, uint* ndrives) {
  if (!stdio_IsFATFSInit) return;
  tIORes Res = ior_OK;
  FAT_dos_setdrive(&stdio_FATFS, &Res, drive, ndrives);
  (void)stdio_Result(Res);  // errno on failure
}

// Nothing mounted: there is no drive to report, -1.
int getdisk() {
  if (!stdio_IsFATFSInit) return -1;
  uint Drive = 1;
  _dos_getdrive(&Drive);
  return int(Drive) - 1;
}

// Nothing mounted, or disk -1 (drive number 0, for which the engine counts
// no drives): -1, as there is no count to return.
int setdisk(int disk) {
  if (!stdio_IsFATFSInit) return -1;
  uint Count = NoDriveCount;
  _dos_setdrive(uint(disk + 1), &Count);
  return Count == NoDriveCount ? -1 : int(Count);
}

// ---------------------------------------------------------------- entry queries

int access(const char* filename, int amode) {
  if (!stdio_IsFATFSInit) return -1;
  tAccessMode Mode = am_F_OK;
  if (amode & 1) Mode = am_X_OK;
  else if (amode & 2) Mode = am_W_OK;
  else if (amode & 4) Mode = am_R_OK;
  tIORes Res = ior_OK;
  (void)FAT_access(&stdio_FATFS, &Res, filename, Mode);
  return stdio_Result(Res);
}

// A missing statbuf has nowhere to put the answer: EINVAL.
int stat(const char* path, struct stat* statbuf) {
  if (!stdio_IsReadyFor(statbuf)) return -1;
  char* pBytes = reinterpret_cast<char*>(statbuf);
  for (size_t i = 0; i < sizeof *statbuf; i++) pBytes[i] = 0;
  tIORes Res = ior_OK;
  tFATFileStatus Status;
  (void)FAT_stat(&stdio_FATFS, &Res, path, &Status);  // the code tells
  if (Res != ior_OK) return stdio_Result(Res);

  if (Status.Attribute & dea_DIRECTORY)
    statbuf->st_mode = S_IFDIR | S_IRUSR | S_IXUSR;
  else if (Status.Attribute & dea_VOLUME_ID)
    statbuf->st_mode = 0;
  else
    statbuf->st_mode = S_IFREG | S_IRUSR | ((Status.Attribute & dea_READ_ONLY) ? 0 : S_IWUSR);
  statbuf->st_dev = statbuf->st_rdev = Status.DiskNo;
  statbuf->st_nlink = 1;
  statbuf->st_size = Status.FileSize;

  struct tm Time = {};
  Time.tm_year = int(Status.Year) - 1900;
  Time.tm_mon = int(Status.Month) - 1;
  Time.tm_mday = int(Status.Day);
  Time.tm_hour = int(Status.Hour);
  Time.tm_min = int(Status.Minute);
  Time.tm_sec = int(Status.Second);
  statbuf->st_atime = statbuf->st_mtime = statbuf->st_ctime = mktime(&Time);
  return 0;
}

int chmod(const char* path, int amode) {
  if (!stdio_IsFATFSInit) return -1;
  tIORes Res = ior_OK;
  (void)FAT_chmod(&stdio_FATFS, &Res, path, (amode & S_IWUSR) ? mt_S_IWUSR : 0);
  return stdio_Result(Res);
}

// A missing times would mean "now" elsewhere; here it is refused (EINVAL),
// as the engine has no such request. So is a time the calendar cannot break
// down ((time_t)-1, past 2038): it would reach the entry as a garbled date.
int utime(const char* path, const struct utimbuf* times) {
  if (!stdio_IsReadyFor(times)) return -1;
  const time_t ModTime = times->modtime;
  const struct tm* pTime = localtime(&ModTime);
  if (pTime->tm_mday == 0) {  // every field 0: not a date
    errno = EINVAL;
    return -1;
  }
  tIORes Res = ior_OK;
  (void)FAT_utime(&stdio_FATFS, &Res, path, uint(pTime->tm_year + 1900), uint(pTime->tm_mon + 1),
                  uint(pTime->tm_mday), uint(pTime->tm_hour), uint(pTime->tm_min), uint(pTime->tm_sec));
  return stdio_Result(Res);
}

}  // namespace lorvex
