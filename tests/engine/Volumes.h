// Small synthetic disks for the engine tests: FAT volumes laid out from a
// few numbers, and partition tables (MBR and extended boot records).
#pragma once

#include "tests/engine/FakeDisks.h"

namespace enginetest {

using lorvex::tFATType;

struct VolumeSpec {
  uint32_t TotalSectors = 2880;
  uint8_t SectorsPerCluster = 1;
  uint16_t ReservedSectors = 1;
  uint8_t NumberOfFATs = 2;
  uint16_t RootEntries = 224;
  uint32_t SectorsPerFAT = 9;
  bool IsFAT32 = false;
  uint8_t Media = 0xF0;
  uint32_t Serial = 0x1234ABCD;
  uint32_t RootCluster = 2;      // FAT32
  uint16_t FSInfoSector = 1;     // FAT32
  uint16_t BackupBootSector = 6; // FAT32
  uint32_t FSInfoFreeHint = 0xFFFFFFFF;

  tFATType Type() const;
  uint32_t RootDirSectors() const { return RootEntries * 32u / 512u; }
  uint32_t FirstDataSector() const { return ReservedSectors + NumberOfFATs * SectorsPerFAT + RootDirSectors(); }
  uint32_t Clusters() const { return (TotalSectors - FirstDataSector()) / SectorsPerCluster; }
  uint32_t ClusterSector(uint32_t ClusterNo) const {
    return FirstDataSector() + (ClusterNo - 2) * SectorsPerCluster;
  }
};

VolumeSpec Floppy144();  // 2880 sectors, 224 root entries, 9 sectors per FAT
VolumeSpec Floppy720();  // 1440 sectors, 112 root entries, 2 sectors per cluster
// A volume of exactly Clusters clusters of the given type, its FAT just long enough.
VolumeSpec SpecWithClusters(tFATType Type, uint32_t Clusters, uint8_t SectorsPerCluster = 1);

lorvex::tFATBPB MakeBPB(const VolumeSpec& Spec);
// Writes boot sector, FSInfo and backup (FAT32), and the reserved FAT entries
// (plus the root's end mark on FAT32) of every FAT copy at StartLBA.
void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec);

// FAT entry n of FAT copy Copy as stored on the drive.
uint32_t RawFATEntry(const FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Copy = 0);
// Sets it on the drive (for building chains and damage).
void SetRawFATEntry(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Value);

struct PartitionSpec {
  uint8_t Type = 0;
  uint32_t Start = 0;
  uint32_t Count = 0;
  uint8_t Status = 0;
};
// A partition table sector (MBR or extended boot record) with up to four entries.
void WritePartitionTable(FakeDrive& Drive, uint32_t LBA, const std::vector<PartitionSpec>& Entries);

}  // namespace enginetest
