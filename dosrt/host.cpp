// Host build of the file services: POSIX file descriptors. Directories are
// refused like DOS refuses them, so both builds answer the same way.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dosrt/files.h"

namespace dosrt {

const char aLineEnd[] = "\n";

tHandle FileOpen(const char* pName, tOpenMode mode) {
  int flags = mode == om_Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  int fd = open(pName, flags | O_CLOEXEC, 0666);
  if (fd < 0) return kNoHandle;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return kNoHandle;
  }
  return fd;
}

int FileRead(tHandle handle, void* pData, unsigned count) {
  ssize_t got;
  do got = read(handle, pData, count);
  while (got < 0 && errno == EINTR);
  return got < 0 ? -1 : static_cast<int>(got);
}

int FileWrite(tHandle handle, const void* pData, unsigned count) {
  ssize_t written;
  do written = write(handle, pData, count);
  while (written < 0 && errno == EINTR);
  // A full disk reads as a short write, as under DOS.
  if (written < 0 && errno == ENOSPC) return 0;
  return written < 0 ? -1 : static_cast<int>(written);
}

bool FileSeek(tHandle handle, int32_t offset, tSeekOrigin origin, uint32_t& position) {
  static const int aWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t at = lseek(handle, offset, aWhence[origin]);
  if (at < 0 || at > static_cast<off_t>(UINT32_MAX)) return false;
  position = static_cast<uint32_t>(at);
  return true;
}

bool FileClose(tHandle handle) { return close(handle) == 0; }

void Exit(int code) { exit(code); }

}  // namespace dosrt
