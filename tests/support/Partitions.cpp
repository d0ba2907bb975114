/*
 * Builds partition table sectors on a fake drive and, from one of them, the tests' usual hard
 * disk: a table at LBA 0 whose one entry covers a volume formatted at PartitionStart.
 */
#include "tests/support/Partitions.h"

#include <cstring>

namespace testsupport {

using namespace lorvex;

void WritePartitionTable(FakeDrive& Drive, uint32_t LBA, const std::vector<PartitionRow>& Entries) {
  auto& Table = Drive.As<tPartitionSector>(LBA);
  std::memset(&Table, 0, sizeof Table);
  // Rows past the fourth are ignored, and unused slots stay zero from the memset.
  for (size_t i = 0; i < Entries.size() && i < 4; i++) {
    Table.aPartitions[i].PartitionStatus = Entries[i].Status;
    Table.aPartitions[i].PartitionType = Entries[i].Type;
    Table.aPartitions[i].StartSectorLBA = Entries[i].Start;
    Table.aPartitions[i].SectorsCount = Entries[i].Count;
  }
  Table.Signature0xAA55 = 0xAA55;
  if (Drive.SectorsCount <= LBA) Drive.SectorsCount = LBA + 1;
}

void FormatHardDisk(FakeDrive& Drive, const VolumeLayout& Layout) {
  const uint8_t Type = Layout.IsFAT32 ? 0x0C : 0x06;
  WritePartitionTable(Drive, 0, {{Type, PartitionStart, Layout.TotalSectors, 0x80}});
  FormatVolume(Drive, PartitionStart, Layout);
}

}  // namespace testsupport
