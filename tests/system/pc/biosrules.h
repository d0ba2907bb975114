// The rules of the BIOS disk services, shown against the real BIOS with the
// interrupt 13h hook (int13hook.h) making calls fail. Each check prints one
// line that the system test reads from the screen.
#pragma once

#include "stdio/FAT.h"

namespace biosrules {

// The window AlignBuf picks in a bounce area that straddles a 64 KiB
// physical boundary: it must start at the boundary, and a floppy read into
// it must succeed, while a read into the area's start is refused by the
// BIOS. Uses free memory at 6FF9Ch-7039Bh: for booted programs only.
void CheckBounceWindow();

// Retries, resets and the media change on floppy drive 0 and hard disk 80h;
// CHS reads of the hard disk when its extension check fails, with the
// geometry of pVolume's parameter block and with the drive's own (function
// 08h). pVolume is a mounted volume of drive 80h whose first sectors are
// not all zero.
void CheckRetriesAndGeometry(const lorvex::tLogicDisk* pVolume);

// What BIOS_GetDriveType says of drives 00h, 01h, 80h and 81h, with
// function 15h and with function 15h failing (08h decides then).
void CheckDriveTypes();

// The text of the three results a transfer gives.
const char* ResultName(lorvex::tIORes Res);

}  // namespace biosrules
