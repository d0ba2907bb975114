// Partition tables on fake drives: MBRs and extended boot records from a
// list of entries, and the usual hard disk of the tests (one primary
// partition holding one volume).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/FakeDrive.h"
#include "tests/support/Volumes.h"

namespace testsupport {

// Where the one partition of a hard disk made by FormatHardDisk starts.
inline constexpr uint32_t PartitionStart = 63;

struct PartitionRow {
  uint8_t Type = 0;
  uint32_t Start = 0;
  uint32_t Count = 0;
  uint8_t Status = 0;  // 0x80: active
};

// A partition table sector (MBR or extended boot record) at LBA with up to
// four entries; grows the drive to hold it.
void WritePartitionTable(FakeDrive& Drive, uint32_t LBA, const std::vector<PartitionRow>& Entries);

// An MBR with one active primary partition at PartitionStart (type 0x0C for
// FAT32, else 0x06) and Layout formatted in it.
void FormatHardDisk(FakeDrive& Drive, const VolumeLayout& Layout);

}  // namespace testsupport
