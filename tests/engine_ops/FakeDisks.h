// In-memory BIOS drives behind the engine's platform callbacks, FAT volumes
// formatted from a few numbers, and an open-file table for the engine's
// open-file search. One platform is live at a time (the callbacks reach it
// through a global), which is all a single-threaded test needs.
#pragma once

#include <array>
#include <set>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "stdio/FATOpsInt.h"

namespace opstest {

using Sector = std::array<uint8_t, 512>;

// A drive of SectorsCount sectors; sectors never written read as zeros, so a
// FAT32 volume costs only what is written to it.
struct FakeDrive {
  uint32_t SectorsCount = 0;
  std::unordered_map<uint32_t, Sector> Sectors;

  Sector Get(uint32_t LBA) const;
  Sector& At(uint32_t LBA) { return Sectors[LBA]; }
  bool operator==(const FakeDrive& Other) const;  // same contents, zero sectors and absent ones alike
};

enum class FatKind { FAT12, FAT16, FAT32 };

struct VolumeSpec {
  FatKind Kind = FatKind::FAT12;
  uint32_t TotalSectors = 2880;
  uint8_t SectorsPerCluster = 1;
  uint16_t RootEntries = 224;  // ignored on FAT32
  uint32_t Serial = 0x4C560041;
  uint8_t Media = 0xF0;

  uint16_t ReservedSectors() const { return Kind == FatKind::FAT32 ? 32 : 1; }
  uint32_t RootDirSectors() const { return Kind == FatKind::FAT32 ? 0 : RootEntries * 32u / 512u; }
  uint32_t SectorsPerFAT() const;  // the smallest FAT that covers every cluster
  uint32_t FirstDataSector() const { return ReservedSectors() + 2 * SectorsPerFAT() + RootDirSectors(); }
  uint32_t Clusters() const { return (TotalSectors - FirstDataSector()) / SectorsPerCluster; }
  uint32_t ClusterSize() const { return SectorsPerCluster * 512u; }
};

VolumeSpec Floppy144();           // FAT12, 2880 sectors, 224 root entries, 512-byte clusters
VolumeSpec Floppy720();           // FAT12, 1440 sectors, 112 root entries, 1 KB clusters
VolumeSpec SmallFAT16();          // FAT16, 4200 clusters of 2 KB, 512 root entries
VolumeSpec SmallFAT32();          // FAT32, 66000 clusters of 512 bytes, root in cluster 2
// Writes boot sector (and on FAT32 FSInfo and backups, and the root's end
// mark) and the reserved FAT entries of both FAT copies at StartLBA.
void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec);

struct FakePlatform {
  std::unordered_map<uint8_t, FakeDrive> Drives;
  std::unordered_map<uint8_t, size_t> WritesCount;  // write callback calls per drive
  std::set<std::pair<uint8_t, uint32_t>> FailingReads;  // (drive, sector): reads give ior_ERR_IO
  int IdleAnswer = 0;                               // what the floppy idle test answers
  std::vector<lorvex::tFATFile*> OpenFiles;         // searched by the open-file search
  std::function<void()> OnOpenFileSearch;           // a test's hook into the middle of an operation
  unsigned Clock[6] = {2004, 2, 29, 13, 45, 58};    // year, month, day, hour, minute, second

  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // FAT_Init over the drives present (ascending BIOS numbers); A: or C: current.
  int Mount(lorvex::tFATFS* pFATFS, int BootDiskHint);
};

// Writes the drive into a sparse image file and runs "fsck.fat -n" on the
// volume at StartLBA. Returns fsck's output; *pIsClean tells its verdict.
std::string CheckWithFsck(const FakeDrive& Drive, uint32_t StartLBA, uint32_t SectorsCount, bool* pIsClean);

}  // namespace opstest
