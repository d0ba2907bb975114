/*
 * Builds FAT volumes and partition tables on a FakeDrive from a VolumeSpec, for tests that need
 * exact on-disk layouts. The FAT type follows from the spec's cluster count, and FormatVolume uses
 * it to write the boot sector, the FSInfo sector and its backup (FAT32 only), the reserved FAT
 * entries and an empty root directory. RawFATEntry and SetRawFATEntry read and write the packed
 * 12-, 16- or 32-bit entries directly in the drive's FAT sectors, bypassing the engine. Setting
 * writes every FAT copy, while reading looks at one chosen copy. WritePartitionTable lays down an
 * MBR or extended boot record and grows the drive to include it.
 */
#include "tests/engine/Volumes.h"

#include <cstring>

namespace enginetest {

using namespace lorvex;

tFATType VolumeSpec::Type() const {
  const uint32_t C = Clusters();
  // Cluster-count thresholds decide the type; the default 1.44 MB spec has 2847 clusters and is
  // FAT12, while 4085 clusters would already be FAT16.
  return C < 4085 ? ft_FAT12 : C < 65525 ? ft_FAT16 : ft_FAT32;
}

// The member defaults of VolumeSpec are the 1.44 MB floppy layout.
VolumeSpec Floppy144() { return VolumeSpec{}; }

// Data start is 1 + 2 × 3 + 7 = 14 sectors, so (1440 − 14) / 2 = 713 clusters, which makes it
// FAT12.
VolumeSpec Floppy720() {
  VolumeSpec S;
  S.TotalSectors = 1440;
  S.SectorsPerCluster = 2;
  S.RootEntries = 112;
  S.SectorsPerFAT = 3;
  S.Media = 0xF9;
  return S;
}

VolumeSpec SpecWithClusters(tFATType Type, uint32_t Clusters, uint8_t SectorsPerCluster) {
  VolumeSpec S;
  S.SectorsPerCluster = SectorsPerCluster;
  S.Media = 0xF8;
  S.IsFAT32 = Type == ft_FAT32;
  S.ReservedSectors = S.IsFAT32 ? 32 : 1;
  S.RootEntries = S.IsFAT32 ? 0 : Type == ft_FAT16 ? 512 : 224;
  // Every FAT also holds two reserved entries; a FAT12 entry takes 1.5 bytes, and the + 1 rounds
  // up a half byte. Example: FAT12 with 4084 clusters gives (4086 × 3 + 1) / 2 = 6129 bytes, which
  // is 12 sectors.
  const uint32_t FATBytes = Type == ft_FAT12 ? ((Clusters + 2) * 3 + 1) / 2 : (Clusters + 2) * (Type == ft_FAT16 ? 2 : 4);
  S.SectorsPerFAT = (FATBytes + 511) / 512;
  // The total is derived last because FirstDataSector depends on the FAT length and root size, so
  // Clusters() returns exactly the requested count (e.g. 1 + 24 + 14 + 4084 = 4123 sectors).
  S.TotalSectors = S.FirstDataSector() + Clusters * SectorsPerCluster;
  return S;
}

tFATBPB MakeBPB(const VolumeSpec& Spec) {
  tFATBPB B;
  // Zeroing leaves every field not set below at 0, including the unused one of the two
  // total-sector counts.
  std::memset(&B, 0, sizeof B);
  B.BPB1.BytesPerSector = 512;
  B.BPB1.SectorsPerCluster = Spec.SectorsPerCluster;
  B.BPB1.ReservedSectorsCount = Spec.ReservedSectors;
  B.BPB1.NumberOfFATs = Spec.NumberOfFATs;
  B.BPB1.RootEntriesCount = Spec.RootEntries;
  // Volumes below 65536 sectors use the 16-bit count and leave the 32-bit one 0; larger ones use
  // the 32-bit field only.
  if (Spec.TotalSectors < 65536)
    B.BPB1.TotalSectorsCount16 = uint16_t(Spec.TotalSectors);
  else
    B.BPB1.TotalSectorsCount32 = Spec.TotalSectors;
  B.BPB1.MediaType = Spec.Media;
  B.BPB1.SectorsPerTrack = 18;
  B.BPB1.HeadsPerCylinder = 2;
  // FAT32 leaves SectorsPerFAT1x at 0 and keeps its FAT length and serial in the FAT32 part of
  // BPB2; FAT12/16 use the FAT1x part.
  if (Spec.IsFAT32) {
    B.BPB2.FAT32.SectorsPerFAT32 = Spec.SectorsPerFAT;
    B.BPB2.FAT32.RootDirectoryClusterNo = Spec.RootCluster;
    B.BPB2.FAT32.FSInfoSectorNo = Spec.FSInfoSector;
    B.BPB2.FAT32.BackupBootSectorNo = Spec.BackupBootSector;
    B.BPB2.FAT32.ExtendedBootSignature = 0x29;
    B.BPB2.FAT32.VolumeSerialNumber = Spec.Serial;
  } else {
    B.BPB1.SectorsPerFAT1x = uint16_t(Spec.SectorsPerFAT);
    B.BPB2.FAT1x.ExtendedBootSignature = 0x29;
    B.BPB2.FAT1x.VolumeSerialNumber = Spec.Serial;
  }
  return B;
}

void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec) {
  // The drive is only ever grown to cover the volume, so it can hold several volumes at different
  // start sectors.
  if (Drive.SectorsCount < StartLBA + Spec.TotalSectors) Drive.SectorsCount = StartLBA + Spec.TotalSectors;
  auto& Boot = Drive.As<tFATBootSector>(StartLBA);
  std::memset(&Boot, 0, sizeof Boot);
  Boot.aJump[0] = 0xEB;
  Boot.BPB = MakeBPB(Spec);
  Boot.Signature0xAA55 = 0xAA55;
  if (Spec.IsFAT32) {
    tFAT32FSInfoSector Info;
    std::memset(&Info, 0, sizeof Info);
    Info.LeadingSignature0x41615252 = 0x41615252;
    Info.StrucSignature0x61417272 = 0x61417272;
    Info.TrailingSignature0xAA550000 = 0xAA550000;
    Info.LastKnownFreeClusterCount = 0xFFFFFFFF;
    Info.FirstClusterToCheckIfFree = Spec.FSInfoFreeHint;
    Drive.As<tFAT32FSInfoSector>(StartLBA + Spec.FSInfoSector) = Info;
    if (Spec.BackupBootSector) {
      // The backup boot sector and its FSInfo copy keep the same relative spacing: with the
      // defaults they sit at sectors 6 and 7 of the volume.
      Drive.At(StartLBA + Spec.BackupBootSector) = Drive.At(StartLBA);
      Drive.As<tFAT32FSInfoSector>(StartLBA + Spec.BackupBootSector + Spec.FSInfoSector) = Info;
    }
  }
  for (uint32_t Copy = 0; Copy < Spec.NumberOfFATs; Copy++) {
    // Drops whatever the drive held in the sectors of every FAT copy before the reserved entries
    // are written.
    for (uint32_t i = 0; i < Spec.SectorsPerFAT; i++) Drive.Sectors.erase(StartLBA + Spec.ReservedSectors + Copy * Spec.SectorsPerFAT + i);
  }
  const uint32_t Mark = Spec.Type() == ft_FAT12 ? 0xFFF : Spec.Type() == ft_FAT16 ? 0xFFFF : 0x0FFFFFFF;
  // Entry 0 carries the media byte in its low 8 bits under the type's mark: FAT12 with media 0xF0
  // gives 0xFF0.
  SetRawFATEntry(Drive, StartLBA, Spec, 0, (Mark & ~0xFFu) | Spec.Media);
  SetRawFATEntry(Drive, StartLBA, Spec, 1, Mark);
  if (Spec.IsFAT32) {
    SetRawFATEntry(Drive, StartLBA, Spec, Spec.RootCluster, Mark);
    // A FAT32 root is one cluster chain, marked as ended in the FAT with its sectors zeroed.
    for (uint32_t i = 0; i < Spec.SectorsPerCluster; i++) Drive.At(StartLBA + Spec.ClusterSector(Spec.RootCluster) + i) = Sector{};
  } else {
    for (uint32_t i = 0; i < Spec.RootDirSectors(); i++)
      Drive.At(StartLBA + Spec.ReservedSectors + Spec.NumberOfFATs * Spec.SectorsPerFAT + i) = Sector{};
  }
}

// Byte offset of entry n in a FAT copy and its width in bits.
static uint32_t EntryOffset(const VolumeSpec& Spec, uint32_t n) {
  // FAT12 entries take 1.5 bytes each, so entry 5 starts at byte 7 and shares that byte with entry
  // 4.
  switch (Spec.Type()) {
    case ft_FAT12: return n * 3 / 2;
    case ft_FAT16: return n * 2;
    default: return n * 4;
  }
}

static uint8_t& FATByte(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t Copy, uint32_t Offset) {
  // Offset / 512 selects the sector within the FAT copy, so an entry can span a sector boundary.
  return Drive.At(StartLBA + Spec.ReservedSectors + Copy * Spec.SectorsPerFAT + Offset / 512)[Offset % 512];
}

uint32_t RawFATEntry(const FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Copy) {
  const uint32_t Offset = EntryOffset(Spec, n);
  auto Byte = [&](uint32_t i) -> uint32_t {
    const uint32_t O = Offset + i;
    // Uses Get on the const drive, which reads without the mutable access that At gives.
    return Drive.Get(StartLBA + Spec.ReservedSectors + Copy * Spec.SectorsPerFAT + O / 512)[O % 512];
  };
  switch (Spec.Type()) {
    case ft_FAT12: {
      const uint32_t W = Byte(0) | Byte(1) << 8;
      // Odd FAT12 entries sit in the upper 12 bits of their 16-bit word and even ones in the lower
      // 12: entry 1 starts at byte 1 and is the word shifted right by 4.
      return (n & 1) ? W >> 4 : W & 0xFFF;
    }
    case ft_FAT16: return Byte(0) | Byte(1) << 8;
    // All four bytes are returned as stored, with nothing masked off above 28 bits.
    default: return Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
  }
}

void SetRawFATEntry(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Value) {
  const uint32_t Offset = EntryOffset(Spec, n);
  // The same value goes into every FAT copy, so the copies stay equal.
  for (uint32_t Copy = 0; Copy < Spec.NumberOfFATs; Copy++) {
    auto Byte = [&](uint32_t i) -> uint8_t& { return FATByte(Drive, StartLBA, Spec, Copy, Offset + i); };
    switch (Spec.Type()) {
      case ft_FAT12: {
        uint32_t W = Byte(0) | Byte(1) << 8;
        // Keeps the neighbour's nibble that shares the word: the low 4 bits belong to entry n − 1
        // when n is odd, and the high 4 bits belong to entry n + 1 when n is even.
        W = (n & 1) ? (W & 0x000F) | (Value & 0xFFF) << 4 : (W & 0xF000) | (Value & 0xFFF);
        Byte(0) = uint8_t(W), Byte(1) = uint8_t(W >> 8);
        break;
      }
      case ft_FAT16: Byte(0) = uint8_t(Value), Byte(1) = uint8_t(Value >> 8); break;
      default:
        for (uint32_t i = 0; i < 4; i++) Byte(i) = uint8_t(Value >> (8 * i));
        break;
    }
  }
}

void WritePartitionTable(FakeDrive& Drive, uint32_t LBA, const std::vector<PartitionSpec>& Entries) {
  auto& Table = Drive.As<tPartitionSector>(LBA);
  std::memset(&Table, 0, sizeof Table);
  // Only the first four specs are written, and zeroing the sector first leaves unused slots empty.
  for (size_t i = 0; i < Entries.size() && i < 4; i++) {
    Table.aPartitions[i].PartitionStatus = Entries[i].Status;
    Table.aPartitions[i].PartitionType = Entries[i].Type;
    Table.aPartitions[i].StartSectorLBA = Entries[i].Start;
    Table.aPartitions[i].SectorsCount = Entries[i].Count;
  }
  Table.Signature0xAA55 = 0xAA55;
  // The drive is extended to include the table sector when it ends at or before LBA.
  if (Drive.SectorsCount <= LBA) Drive.SectorsCount = LBA + 1;
}

}  // namespace enginetest
