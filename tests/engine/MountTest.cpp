// FAT_Init (drives, partitions, drive letters, current disk), InitDisk and
// the boot sector validation.
#include <cstring>
#include <functional>

#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

// One discovered partition: its drive and its start sector. Equal slots and the printing operator
// let whole lists be compared and shown by EXPECT_EQ.
struct Slot {
  uint8_t Drive;
  uint32_t Start;
};

// Collects the partitions in drive-letter order. It starts at the third logic disk, past the two
// floppy slots, and stops at the first logic disk that does not exist, so a gap ends the list.
std::vector<Slot> PartitionSlots(const tFATFS* FS) {
  std::vector<Slot> Slots;
  for (int i = 2; i < LogicDisksMax && FS->aLogicDisks[i].Exists; i++)
    Slots.push_back({FS->aLogicDisks[i].DiskLocation.BIOSDrive, FS->aLogicDisks[i].DiskLocation.PartitionEntry.StartSectorLBA});
  return Slots;
}

bool operator==(const Slot& A, const Slot& B) { return A.Drive == B.Drive && A.Start == B.Start; }
std::ostream& operator<<(std::ostream& os, const Slot& S) {
  return os << "{0x" << std::hex << int(S.Drive) << std::dec << ", " << S.Start << "}";
}

class MountTest : public EngineTest {};

// The expected order has three passes. The first pass takes one primary per drive: the active one,
// else the first primary (0x80 at 30000, 0x81 at 5000). The second pass takes every logical
// partition, drive by drive (1063 and 6063, then 200 + 10 = 210). The last pass takes the
// remaining primaries (100, then 9000).
TEST_F(MountTest, DriveLettersFollowDiscoveryOrder) {
  (void)P.Drives[0x00];
  (void)P.Drives[0x01];
  FakeDrive& D0 = P.Drives[0x80];
  D0.SectorsCount = 60000;
  // The third entry carries the active flag, which is why 30000 is taken before 100.
  WritePartitionTable(D0, 0, {{0x06, 100, 500, 0}, {0x05, 1000, 20000, 0}, {0x06, 30000, 1000, 0x80}});
  WritePartitionTable(D0, 1000, {{0x06, 63, 4000}, {0x05, 5000, 3000}});  // logical at 1063, next record at 6000
  // This record lies 5000 sectors past the extended start at 1000, and its logical partition lies
  // 63 sectors past the record.
  WritePartitionTable(D0, 6000, {{0x0B, 63, 2000}});
  FakeDrive& D1 = P.Drives[0x81];
  D1.SectorsCount = 20000;
  WritePartitionTable(D1, 0, {{0x0F, 200, 1000}, {0x0E, 5000, 100}, {0x01, 9000, 100}});
  WritePartitionTable(D1, 200, {{0x04, 10, 500}});

  EXPECT_EQ(P.Mount(FS, {0x00, 0x01, 0x80, 0x81}), 1);
  const std::vector<Slot> Expected = {{0x80, 30000}, {0x81, 5000}, {0x80, 1063}, {0x80, 6063},
                                      {0x81, 210},   {0x80, 100},  {0x81, 9000}};
  EXPECT_EQ(PartitionSlots(FS), Expected);
  EXPECT_EQ(FS->LogicDisksCount, 9);  // both floppies and seven partitions
  EXPECT_TRUE(FS->aLogicDisks[0].Exists && FS->aLogicDisks[1].Exists);
  EXPECT_TRUE(FS->aLogicDisks[0].IsFloppy && !FS->aLogicDisks[2].IsFloppy);
  EXPECT_EQ(FS->aLogicDisks[1].DiskLocation.BIOSDrive, 0x01);
  EXPECT_EQ(P.CountReadsOf(0x80, 6000), 1u);  // once, in the logical pass
  // Floppies are not read at mount time; the partitions hold no volumes.
  EXPECT_EQ(P.CountReadsOf(0x00, 0) + P.CountReadsOf(0x01, 0), 0u);
  // None of the partitions holds a volume, so no logic disk is valid after mount.
  for (int i = 0; i < LogicDisksMax; i++) EXPECT_FALSE(FS->aLogicDisks[i].IsValid) << i;
  EXPECT_EQ(FS->CurrentLogicDiskNo, 0);
}

// The instance is filled with 0xA5 and snapshotted. Each bad call must return 0 without writing a
// byte. The bad calls are: drives out of order, a drive twice, a zero count, a null list, and a
// missing floppy-idle callback.
TEST_F(MountTest, BadArgumentsLeaveTheInstanceUntouched) {
  (void)P.Drives[0x80];
  std::memset(FS, 0xA5, sizeof *FS);
  const std::vector<uint8_t> Before(reinterpret_cast<uint8_t*>(FS), reinterpret_cast<uint8_t*>(FS) + sizeof *FS);
  const uint8_t Unordered[] = {0x80, 0x00};
  const uint8_t Doubled[] = {0x80, 0x80};
  const uint8_t Good[] = {0x80};
  auto Init = [&](const uint8_t* pList, uint Count, bool DropCallback) {
    tFATFS Probe;  // callbacks come from a real mount of a scratch instance
    P.Mount(&Probe, {0x80});
    return FAT_Init(FS, pList, Count, Probe.pDoesDriveExist, Probe.pReadSectorLBA, Probe.pWriteSectorLBA,
                    Probe.pGetDateAndTime, DropCallback ? nullptr : Probe.pIsFloppyTooLongUnaccessed,
                    Probe.pOpenFileSearch, nullptr, 0);
  };
  EXPECT_EQ(Init(Unordered, 2, false), 0);
  EXPECT_EQ(Init(Doubled, 2, false), 0);
  EXPECT_EQ(Init(Good, 0, false), 0);
  EXPECT_EQ(Init(nullptr, 1, false), 0);
  EXPECT_EQ(Init(Good, 1, true), 0);
  EXPECT_EQ(std::memcmp(Before.data(), FS, sizeof *FS), 0);
}

TEST_F(MountTest, CurrentDiskFromHintElseLowestExisting) {
  (void)P.Drives[0x00];
  FakeDrive& D = P.Drives[0x80];
  WritePartitionTable(D, 0, {{0x06, 63, 100, 0x80}});
  // In the last case drive 0x01 has no fake drive, so no disk exists. The mount then returns 0 and
  // the current disk is -1.
  const struct {
    std::vector<uint8_t> Drives;
    int Hint;
    int Expected;
  } Cases[] = {
      {{0x00, 0x80}, 2, 2}, {{0x00, 0x80}, 30, 0}, {{0x00, 0x80}, 1, 0}, {{0x00, 0x80}, -1, 0},
      {{0x80}, 0, 2},       {{0x01}, 0, -1},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(P.Mount(FS, C.Drives, C.Hint), C.Expected >= 0 ? 1 : 0);
    EXPECT_EQ(FS->CurrentLogicDiskNo, C.Expected) << "hint " << C.Hint;
  }
}

// Drive 0x05 is neither a floppy number nor 0x80 or above. It is skipped without a single
// transfer, and with no disk left the mount fails.
TEST_F(MountTest, DriveNumbersBetweenFloppiesAndHardDisksAreIgnored) {
  P.Drives[0x05].SectorsCount = 100;
  WritePartitionTable(P.Drives[0x05], 0, {{0x06, 10, 50, 0x80}});
  EXPECT_EQ(P.Mount(FS, {0x05}), 0);
  EXPECT_EQ(FS->LogicDisksCount, 0);
  EXPECT_TRUE(P.Log.empty());
}

// Each chain would loop without a stop. In the first case the record links to offset 0, which is
// itself. In the second, 1000 leads to 3000 and back to 1000, and only the 0x06 at 3063 counts,
// since 0x83 is no FAT type. In the third, an extended entry points back at the partition table.
TEST_F(MountTest, LoopingExtendedChainsEnd) {
  const struct {
    const char* Name;
    std::function<void(FakeDrive&)> Build;
    size_t Partitions;
  } Cases[] = {
      {"record linking to itself",
       [](FakeDrive& D) {
         WritePartitionTable(D, 0, {{0x05, 1000, 5000}});
         WritePartitionTable(D, 1000, {{0x06, 63, 100}, {0x05, 0, 5000}});
       },
       1},
      {"record linking back to the first",
       [](FakeDrive& D) {
         WritePartitionTable(D, 0, {{0x05, 1000, 5000}});
         WritePartitionTable(D, 1000, {{0x83, 63, 100}, {0x05, 2000, 100}});
         WritePartitionTable(D, 3000, {{0x06, 63, 100}, {0x05, 0, 100}});
       },
       1},
      {"extended partition at sector 0",
       [](FakeDrive& D) { WritePartitionTable(D, 0, {{0x06, 63, 100}, {0x0F, 0, 5000}}); },
       1},
  };
  for (const auto& C : Cases) {
    // Each case starts from a fresh drive image.
    P.Drives.clear();
    P.Drives[0x80].SectorsCount = 10000;
    C.Build(P.Drives[0x80]);
    P.Mount(FS, {0x80});
    EXPECT_EQ(PartitionSlots(FS).size(), C.Partitions) << C.Name;
  }
}

TEST_F(MountTest, AtMost24PartitionsAreTaken) {
  FakeDrive& D = P.Drives[0x80];
  D.SectorsCount = 100000;
  WritePartitionTable(D, 0, {{0x06, 63, 100, 0x80}, {0x05, 1000, 90000}});
  for (uint32_t i = 0; i < 30; i++)
    WritePartitionTable(D, 1000 + 1000 * i, {{0x06, 10, 100}, {0x05, 1000 * (i + 1), 1000}});
  P.Drives[0x81].SectorsCount = 1000;
  WritePartitionTable(P.Drives[0x81], 0, {{0x06, 63, 100, 0x80}});
  EXPECT_EQ(P.Mount(FS, {0x80, 0x81}), 1);
  const std::vector<Slot> Slots = PartitionSlots(FS);
  ASSERT_EQ(Slots.size(), 24u);
  EXPECT_EQ(Slots[0], (Slot{0x80, 63}));
  EXPECT_EQ(Slots[1], (Slot{0x81, 63}));
  EXPECT_EQ(Slots[23], (Slot{0x80, 1000 + 1000 * 21 + 10}));
  EXPECT_EQ(FS->LogicDisksCount, 24);
}

TEST_F(MountTest, HardDiskVolumesAreMountedAtInit) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000, 4));
  EXPECT_EQ(Disk().FATType, ft_FAT16);
  EXPECT_EQ(Disk().ClustersCount, 5000u);
  // The LBAs are relative to the volume. One reserved sector puts FAT 1 at 1, and the root follows
  // both FAT copies.
  EXPECT_EQ(Disk().FAT1LBA, 1u);
  EXPECT_EQ(Disk().RootDirectoryLBA, 1u + 2 * Layout.SectorsPerFAT);
  EXPECT_EQ(Disk().DataAreaLBA, Layout.FirstDataSector());
  EXPECT_EQ(Disk().CurrentDirClusterNo, 0u);
  EXPECT_EQ(Disk().VolumeSerialNumber, Layout.Serial);
  // A FAT16 volume has no FSInfo, so there is no hint of a free cluster.
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 0xFFFFFFFFu);
  EXPECT_EQ(Disk().LastAccessTime, 0u);
}

TEST_F(MountTest, FAT32TakesTheFreeHintFromFSInfo) {
  VolumeLayout S = LayoutWithClusters(ft_FAT32, 70000);
  S.FSInfoFreeHint = 1234;
  MountHardDisk(S);
  EXPECT_EQ(Disk().FATType, ft_FAT32);
  // On FAT32 the current directory starts at the root cluster, not at 0.
  EXPECT_EQ(Disk().CurrentDirClusterNo, 2u);
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 1234u);
}

// Each case flips one byte of a signature on a freshly mounted image. The boot sector signature
// sits at 510, and the FSInfo signatures at 0, 484 and 510 of volume sector 1.
TEST_F(MountTest, DamagedSignaturesRefuseTheVolume) {
  const VolumeLayout S = LayoutWithClusters(ft_FAT32, 70000);
  const struct {
    const char* Name;
    uint32_t Sector;  // volume-relative
    uint32_t Offset;
  } Cases[] = {
      {"boot sector signature", 0, 510},
      {"FSInfo leading signature", 1, 0},
      {"FSInfo structure signature", 1, 484},
      {"FSInfo trailing signature", 1, 510},
  };
  for (const auto& C : Cases) {
    P.Drives.clear();
    MountHardDisk(S);
    D().At(VolumeStart + C.Sector)[C.Offset] ^= 0xFF;
    EXPECT_EQ(InitDisk(FS, DiskNo), ior_FS_DAMAGED) << C.Name;
    EXPECT_FALSE(Disk().IsValid) << C.Name;
  }
}

TEST_F(MountTest, UnreadableBootSectorGivesTheReadError) {
  MountHardDisk(Floppy144());
  // A read failure passes through as ior_ERR_IO, not as a damaged volume.
  P.FailingReads.insert({0x80, PartitionStart});
  EXPECT_EQ(InitDisk(FS, DiskNo), ior_ERR_IO);
  EXPECT_FALSE(Disk().IsValid);
}

// ---------------------------------------------------------------- validation

struct BPBCase {
  const char* Name;
  std::function<void(tFATBPB&)> Change;
  bool Accepted;
};

// Builds a parameter block from the layout, applies one change, and validates it into a zeroed
// logic disk. The block must be copied into the disk whether it is accepted or refused.
void ExpectValidation(tFATFS* FS, const VolumeLayout& Base, const std::vector<BPBCase>& Cases) {
  for (const auto& C : Cases) {
    tFATBPB B = MakeBPB(Base);
    C.Change(B);
    tLogicDisk Disk{};
    InitDiskFromBPB(FS, &Disk, &B);
    EXPECT_EQ(Disk.IsValid, C.Accepted ? 1 : 0) << C.Name;
    EXPECT_EQ(std::memcmp(&Disk.BPB, &B, sizeof B), 0) << C.Name;  // copied either way
  }
}

TEST_F(MountTest, ParameterBlockRulesForFAT12And16) {
  MountHardDisk(Floppy144());
  ExpectValidation(FS, Floppy144(), {
      {"1.44 MB floppy", [](tFATBPB&) {}, true},
      {"1024 bytes per sector", [](tFATBPB& B) { B.BPB1.BytesPerSector = 1024; }, false},
      {"3 sectors per cluster", [](tFATBPB& B) { B.BPB1.SectorsPerCluster = 3; }, false},
      {"0 sectors per cluster", [](tFATBPB& B) { B.BPB1.SectorsPerCluster = 0; }, false},
      {"no reserved sector", [](tFATBPB& B) { B.BPB1.ReservedSectorsCount = 0; }, false},
      {"3 FATs", [](tFATBPB& B) { B.BPB1.NumberOfFATs = 3; }, false},
      {"17 root entries", [](tFATBPB& B) { B.BPB1.RootEntriesCount = 17; }, false},
      {"media 0xF5", [](tFATBPB& B) { B.BPB1.MediaType = 0xF5; }, false},
      {"both total sector fields", [](tFATBPB& B) { B.BPB1.TotalSectorsCount32 = 2880; }, false},
      {"no total sector field", [](tFATBPB& B) { B.BPB1.TotalSectorsCount16 = 0; }, false},
      {"no extended boot signature", [](tFATBPB& B) { B.BPB2.FAT1x.ExtendedBootSignature = 0x28; }, false},
      {"root entries without FAT size", [](tFATBPB& B) { B.BPB1.SectorsPerFAT1x = 0; }, false},
      {"FAT too short for its clusters", [](tFATBPB& B) { B.BPB1.SectorsPerFAT1x = 8; B.BPB1.TotalSectorsCount16 = 2878; }, false},
      {"no data area", [](tFATBPB& B) { B.BPB1.TotalSectorsCount16 = 33; }, false},
      {"fewer than 512 clusters", [](tFATBPB& B) { B.BPB1.TotalSectorsCount16 = 33 + 511; }, false},
      {"exactly 512 clusters", [](tFATBPB& B) { B.BPB1.TotalSectorsCount16 = 33 + 512; }, true},
  });
  // A 360 KB layout derived from the 720 KB one, which is refused while its parent is accepted.
  VolumeLayout Floppy360 = Floppy720();
  Floppy360.TotalSectors = 720;
  Floppy360.SectorsPerFAT = 2;
  Floppy360.Media = 0xFD;
  ExpectValidation(FS, Floppy720(), {{"720 KB floppy", [](tFATBPB&) {}, true}});
  ExpectValidation(FS, Floppy360, {{"360 KB floppy", [](tFATBPB&) {}, false}});
  ExpectValidation(FS, LayoutWithClusters(ft_FAT16, 65524),
                   {{"largest FAT16", [](tFATBPB&) {}, true},
                    {"FAT16 with 257 sectors per FAT", [](tFATBPB& B) { B.BPB1.SectorsPerFAT1x = 257; }, false}});
}

TEST_F(MountTest, ParameterBlockRulesForFAT32) {
  MountHardDisk(Floppy144());
  const VolumeLayout F32 = LayoutWithClusters(ft_FAT32, 70000);
  ExpectValidation(FS, F32, {
      {"FAT32 volume", [](tFATBPB&) {}, true},
      {"FSVersion 1", [](tFATBPB& B) { B.BPB2.FAT32.FSVersion = 1; }, false},
      {"one active FAT", [](tFATBPB& B) { B.BPB2.FAT32.ExtendedFlags = 0x80; }, false},
      {"root cluster 1", [](tFATBPB& B) { B.BPB2.FAT32.RootDirectoryClusterNo = 1; }, false},
      {"root cluster beyond the data", [](tFATBPB& B) { B.BPB2.FAT32.RootDirectoryClusterNo = 70002; }, false},
      {"last root cluster", [](tFATBPB& B) { B.BPB2.FAT32.RootDirectoryClusterNo = 70001; }, true},
      {"FSInfo at 0", [](tFATBPB& B) { B.BPB2.FAT32.FSInfoSectorNo = 0; }, false},
      {"FSInfo beyond reserved", [](tFATBPB& B) { B.BPB2.FAT32.FSInfoSectorNo = 32; }, false},
      {"backup below FSInfo", [](tFATBPB& B) { B.BPB2.FAT32.BackupBootSectorNo = 1; }, false},
      {"backup FSInfo beyond reserved", [](tFATBPB& B) { B.BPB2.FAT32.BackupBootSectorNo = 31; }, false},
      {"no backup", [](tFATBPB& B) { B.BPB2.FAT32.BackupBootSectorNo = 0; }, true},
      {"no extended boot signature", [](tFATBPB& B) { B.BPB2.FAT32.ExtendedBootSignature = 0; }, false},
      {"FAT too short", [](tFATBPB& B) { B.BPB2.FAT32.SectorsPerFAT32 -= 1; B.BPB1.TotalSectorsCount32 -= 2; }, false},
  });
  // The cluster count decides the type. 50000 clusters counts as FAT16, which contradicts a FAT32
  // block, and 70000 clusters contradicts a FAT16 block.
  ExpectValidation(FS, LayoutWithClusters(ft_FAT32, 50000),
                   {{"FAT32 layout with 50000 clusters", [](tFATBPB&) {}, false}});
  ExpectValidation(FS, LayoutWithClusters(ft_FAT16, 70000),
                   {{"FAT16 layout with 70000 clusters", [](tFATBPB&) {}, false}});
  VolumeLayout Huge = F32;
  // 2^25 data sectors count as no clusters at all, so the volume is refused.
  Huge.TotalSectors = Huge.FirstDataSector() + (1u << 25);
  ExpectValidation(FS, Huge, {{"data area too large to count", [](tFATBPB&) {}, false}});
}

}  // namespace
}  // namespace enginetest
