// The BIOS disk services bootable uses on the boot sector of a floppy drive
// (cylinder 0, head 0, sector 1). The DOS build calls interrupt 13h; the host
// build works on the drives' image files, FDDA.IMG for A: and FDDB.IMG for B:
// in the current directory.
#pragma once

#include <stdint.h>

namespace dosrt {

constexpr unsigned kSectorSize = 512;

// Reads (function 02h) or writes (function 03h) the boot sector of floppy
// drive `drive` (0 is A:, 1 is B:). Returns true on success; on failure stores
// the BIOS status code (AH) in `status`.
[[nodiscard]] bool BiosReadBootSector(uint8_t drive, uint8_t* pSector, uint8_t& status);
[[nodiscard]] bool BiosWriteBootSector(uint8_t drive, const uint8_t* pSector, uint8_t& status);

// Resets the disk system (function 00h, DL = 0).
void BiosResetDisks();

}  // namespace dosrt
