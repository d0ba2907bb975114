// A disk image file as the engine's BIOS hard disk 0x80, for the benchmark.
//
// Two ways to reach the file: plain pread/pwrite callbacks (the least a
// caller of the engine has to pay for a transfer), or the host's BIOS disk
// services over image files (host/biosdisk.h), as the host programs use it.
// Either way every transfer the engine asks for is counted.
#pragma once

#include <stdint.h>

#include "stdio/FAT.h"

namespace lorvex {

enum tBenchDriveKind : uint8 {
  bdk_PLAIN,    // pread/pwrite on the image file
  bdk_BACKEND,  // the host image backend
};

// Transfers the engine asked for since the drive was opened.
struct tTransferCounts {
  uint64_t ReadCalls;
  uint64_t ReadSectors;
  uint64_t WriteCalls;
  uint64_t WriteSectors;
};

// Opens pImage as drive 0x80 the given way and clears the counts. Returns
// 1, or 0 when the file cannot be opened for reading and writing.
int OpenBenchDrive(tBenchDriveKind Kind, const char* pImage);

// Closes the image. Returns 1, or 0 when the close reported an error.
int CloseBenchDrive();

// Mounts pFATFS over the open drive (FAT_Init with this file's callbacks):
// FAT_Init's result.
int MountBenchDrive(tFATFS* pFATFS);

// The counts so far.
tTransferCounts GetTransferCounts();

// SectorCount sectors at sector LBA of the open drive, moved as the engine's
// sector callbacks move them (and counted): ior_OK or ior_ERR_IO.
tIORes ReadBenchDrive(uint32 LBA, uint8 SectorCount, void* pBuf);
tIORes WriteBenchDrive(uint32 LBA, uint8 SectorCount, const void* pBuf);

}  // namespace lorvex
