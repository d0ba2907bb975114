// Host build of the BIOS disk services: the floppy drives are the image files
// FDDA.IMG (A:) and FDDB.IMG (B:) in the current directory, and the boot
// sector is their first 512 bytes.
//
// For tests, BOOTABLE_FAULTS makes transfers fail as a drive would: a list
// such as "read:1,write:2" fails the first read and the first two writes with
// status 80h (time-out, drive not ready). Only this file reads it.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dosrt/biosdisk.h"

namespace dosrt {

// ---- status codes the BIOS reports for what can go wrong with an image ----

constexpr uint8_t kWriteProtected = 0x03;  // the image is read-only
constexpr uint8_t kSectorNotFound = 0x04;  // the image is shorter than a sector
constexpr uint8_t kControllerFailure = 0x20;  // any other I/O error
constexpr uint8_t kTimeOut = 0x80;  // no image: no disk in the drive

enum tTransfer { tr_Read, tr_Write };

// ---- injected faults -------------------------------------------------------

// Returns how many transfers of kind `pKind` ("read" or "write") are to fail,
// as BOOTABLE_FAULTS says; 0 when it does not name that kind.
static unsigned InjectedFaultCount(const char* pKind) {
  const char* pList = getenv("BOOTABLE_FAULTS");
  size_t kindLength = strlen(pKind);
  for (const char* p = pList; p != nullptr && *p != '\0';) {
    if (strncmp(p, pKind, kindLength) == 0 && p[kindLength] == ':')
      return static_cast<unsigned>(strtoul(p + kindLength + 1, nullptr, 10));
    p = strchr(p, ',');
    if (p != nullptr) ++p;
  }
  return 0;
}

// Returns true when this transfer is one of the injected failures.
static bool InjectFault(tTransfer transfer) {
  static unsigned aDone[2];
  static const char* const aKind[2] = {"read", "write"};
  return aDone[transfer]++ < InjectedFaultCount(aKind[transfer]);
}

// ---- transfers -------------------------------------------------------------

static const char* ImageName(uint8_t drive) { return drive == 0 ? "FDDA.IMG" : "FDDB.IMG"; }

static bool Transfer(tTransfer transfer, uint8_t drive, uint8_t* pSector, uint8_t& status) {
  if (drive > 1 || InjectFault(transfer)) {
    status = kTimeOut;
    return false;
  }
  int fd = open(ImageName(drive), (transfer == tr_Read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    status = errno == EACCES || errno == EROFS ? kWriteProtected : kTimeOut;
    return false;
  }
  ssize_t done = transfer == tr_Read ? pread(fd, pSector, kSectorSize, 0)
                                     : pwrite(fd, pSector, kSectorSize, 0);
  bool closed = close(fd) == 0;
  if (done == static_cast<ssize_t>(kSectorSize) && closed) return true;
  status = done >= 0 && done < static_cast<ssize_t>(kSectorSize) ? kSectorNotFound
                                                                  : kControllerFailure;
  return false;
}

bool BiosReadBootSector(uint8_t drive, uint8_t* pSector, uint8_t& status) {
  return Transfer(tr_Read, drive, pSector, status);
}

bool BiosWriteBootSector(uint8_t drive, const uint8_t* pSector, uint8_t& status) {
  // pwrite only reads the buffer; Transfer shares one signature for both ways.
  return Transfer(tr_Write, drive, const_cast<uint8_t*>(pSector), status);
}

// Each transfer opens the image afresh, so there is no drive state to reset.
void BiosResetDisks() {}

}  // namespace dosrt
