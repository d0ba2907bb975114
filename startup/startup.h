// How the program was started, as the start-up code found it.
#pragma once

namespace lorvex {

// 1 when our boot sector loaded the program (it halts after main), 0 when
// DOS started it (it returns to DOS after main).
extern int IsLoadedByBootsector;

// The drive the program came from: 0 = A:, 1 = B:, 2 = C:, ...; -1 when not
// known. Booted: the BIOS drive the boot sector records in its parameter
// block (80h and up count from C:). DOS: the drive letter of the program's
// own path.
extern int FATBootDiskHint;

}  // namespace lorvex
