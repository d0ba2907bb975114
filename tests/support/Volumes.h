// FAT volumes laid out from a few numbers: the layout, the boot sector's
// parameter block, a freshly formatted volume on a fake drive, and the raw
// FAT entries as stored (for building chains and damage behind the engine).
#pragma once

#include <cstdint>
#include <ostream>

#include "stdio/FATInt.h"
#include "tests/support/FakeDrive.h"

namespace lorvex {
// Shows a FAT type by name ("FAT12") where the tests print one: in failure
// messages and in the names of tests that take it as their parameter.
void PrintTo(tFATType Type, std::ostream* pOut);
}  // namespace lorvex

namespace testsupport {

using lorvex::tFATType;

struct VolumeLayout {
  uint32_t TotalSectors = 2880;
  uint8_t SectorsPerCluster = 1;
  uint16_t ReservedSectors = 1;
  uint8_t NumberOfFATs = 2;
  uint16_t RootEntries = 224;  // 0 on FAT32
  uint32_t SectorsPerFAT = 9;
  bool IsFAT32 = false;
  uint8_t Media = 0xF0;
  uint32_t Serial = 0x1234ABCD;
  uint32_t RootCluster = 2;       // FAT32
  uint16_t FSInfoSector = 1;      // FAT32
  uint16_t BackupBootSector = 6;  // FAT32; 0 for none
  uint32_t FSInfoFreeHint = 0xFFFFFFFF;  // FAT32: "unknown", as the engine must accept

  // FAT12/16/32 by the count of clusters, as the engine decides it.
  tFATType Type() const;
  uint32_t RootDirSectors() const { return RootEntries * 32u / 512u; }
  uint32_t FirstDataSector() const { return ReservedSectors + NumberOfFATs * SectorsPerFAT + RootDirSectors(); }
  uint32_t Clusters() const { return (TotalSectors - FirstDataSector()) / SectorsPerCluster; }
  uint32_t ClusterSize() const { return SectorsPerCluster * 512u; }
  // Volume-relative first sector of a data cluster.
  uint32_t ClusterSector(uint32_t ClusterNo) const {
    return FirstDataSector() + (ClusterNo - 2) * SectorsPerCluster;
  }
};

// A volume of exactly Clusters clusters of the given type, its FAT just long enough.
VolumeLayout LayoutWithClusters(tFATType Type, uint32_t Clusters, uint8_t SectorsPerCluster = 1);
VolumeLayout Floppy144();   // FAT12, 2880 sectors, 224 root entries, 512-byte clusters
VolumeLayout Floppy720();   // FAT12, 1440 sectors, 112 root entries, 1 KB clusters
VolumeLayout SmallFAT16();  // FAT16, 4200 clusters of 2 KB, 512 root entries
VolumeLayout SmallFAT32();  // FAT32, 66000 clusters of 512 bytes, root in cluster 2

// The parameter block a formatter writes for Layout (no hidden sectors).
lorvex::tFATBPB MakeBPB(const VolumeLayout& Layout);
// Formats Layout at StartLBA as fsck.fat finds it clean: every sector of the
// volume zeroed, the boot sector (hidden sectors = StartLBA), on FAT32 the
// FSInfo sector and the backups, and the reserved FAT entries (plus the
// root's end mark on FAT32) of every FAT copy. Grows the drive to hold it.
void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout);

// FAT entry n of FAT copy Copy as stored on the drive.
uint32_t RawFATEntry(const FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout, uint32_t n, uint32_t Copy = 0);
// Stores it in every FAT copy.
void SetRawFATEntry(FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout, uint32_t n, uint32_t Value);

}  // namespace testsupport
