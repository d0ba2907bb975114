// Pure helpers over the on-disk records: geometry, FAT type, entry classes,
// packed fields.
#include <gtest/gtest.h>

#include "tests/support/Volumes.h"

namespace enginetest {
namespace {

using namespace lorvex;
using namespace testsupport;

// Root starts at 1 + 2 × 9 = 19. Its 14 sectors put data at 33, and 2880 − 33 = 2847 data sectors
// give one cluster each. Cluster 2 is the first data sector, and a FAT12 root has cluster number
// 0.
TEST(Geometry, FloppyOf144MB) {
  const tFATBPB B = MakeBPB(Floppy144());
  EXPECT_EQ(GetRootDirSectorsCount(&B), 14);
  EXPECT_EQ(GetSectorsPerFAT(&B), 9u);
  EXPECT_EQ(GetFirstFATSectorLBA(&B), 1u);
  EXPECT_EQ(GetFirstDataSectorLBA(&B), 33u);
  EXPECT_EQ(GetDataSectorsCount(&B), 2847u);
  EXPECT_EQ(GetClustersCount(&B), 2847u);
  EXPECT_EQ(GetFATType(&B), ft_FAT12);
  EXPECT_EQ(GetClusterLBA(&B, 2), 33u);
  EXPECT_EQ(GetRootDirFirstSectorLBA(&B), 19u);
  EXPECT_EQ(GetRootDirClusterNo(&B), 0u);
  EXPECT_EQ(GetVolumeSerialNumber(&B), 0x1234ABCDu);
}

// Both type boundaries are tested from both sides: 4084/4085 and 65524/65525.
TEST(Geometry, TypeFollowsClusterCount) {
  const struct {
    tFATType Layout;
    uint32_t Clusters;
    tFATType Expected;
  } Cases[] = {
      {ft_FAT12, 4084, ft_FAT12}, {ft_FAT16, 4085, ft_FAT16},
      {ft_FAT16, 65524, ft_FAT16}, {ft_FAT32, 65525, ft_FAT32},
  };
  for (const auto& C : Cases) {
    const tFATBPB B = MakeBPB(LayoutWithClusters(C.Layout, C.Clusters));
    EXPECT_EQ(GetClustersCount(&B), C.Clusters);
    EXPECT_EQ(GetFATType(&B), C.Expected) << C.Clusters;
  }
}

// With no clusters counted, the type falls back to FAT12.
TEST(Geometry, DataAreaTooLargeToCountGivesNoClusters) {
  VolumeLayout S = LayoutWithClusters(ft_FAT32, 70000);
  S.TotalSectors = S.FirstDataSector() + (1u << 25);
  const tFATBPB B = MakeBPB(S);
  EXPECT_EQ(GetClustersCount(&B), 0u);
  EXPECT_EQ(GetFATType(&B), ft_FAT12);
}

// Zero divisors yield zero counts instead of a division fault.
TEST(Geometry, DegenerateFieldsNeverFault) {
  tFATBPB B = MakeBPB(Floppy144());
  B.BPB1.SectorsPerCluster = 0;  // as an unchecked boot sector may hold
  EXPECT_EQ(GetClustersCount(&B), 0u);
  EXPECT_EQ(GetFATType(&B), ft_FAT12);
  EXPECT_EQ(GetVolumeSerialNumber(&B), 0x1234ABCDu);
  B = MakeBPB(Floppy144());
  B.BPB1.BytesPerSector = 0;
  EXPECT_EQ(GetRootDirSectorsCount(&B), 0);
  EXPECT_EQ(GetClustersCount(&B), 0u);
  tFATBPB Zero{};
  EXPECT_EQ(GetClustersCount(&Zero), 0u);
  EXPECT_EQ(GetRootDirSectorsCount(&Zero), 0);
}

TEST(Geometry, RootDirCluster) {
  const tFATBPB F16 = MakeBPB(LayoutWithClusters(ft_FAT16, 5000));
  const tFATBPB F32 = MakeBPB(LayoutWithClusters(ft_FAT32, 70000));
  // Cluster 0 stands for the root on both types. FAT32 also accepts its real root cluster, 2.
  EXPECT_EQ(IsRootDirCluster(&F16, 0), 1);
  EXPECT_EQ(IsRootDirCluster(&F16, 2), 0);
  EXPECT_EQ(IsRootDirCluster(&F32, 0), 1);
  EXPECT_EQ(IsRootDirCluster(&F32, 2), 1);
  EXPECT_EQ(IsRootDirCluster(&F32, 3), 0);
  EXPECT_EQ(GetRootDirClusterNo(&F32), 2u);
  EXPECT_EQ(GetRootDirFirstSectorLBA(&F32), GetFirstDataSectorLBA(&F32));
}

// The classification looks only at the type's width. FAT32 ignores the top four bits, so
// 0xF0000000 is free. FAT12 ignores bits above 12, so 0x1FF8 is a last mark. On FAT16, 0xFF8 is an
// ordinary link. Unknown types classify as bad and have no last mark.
TEST(FATEntries, Classification) {
  const struct {
    tFATType Type;
    uint32_t Value;
    tFATEntryType Expected;
  } Cases[] = {
      {ft_FAT32, 0xF0000000, fet_FREE_CLUSTER},  {ft_FAT32, 0x1FFFFFF8, fet_LAST_CLUSTER},
      {ft_FAT32, 0x0FFFFFF7, fet_BAD_CLUSTER},   {ft_FAT32, 0x0FFFFFF6, fet_CLUSTER},
      {ft_FAT12, 0xFF7, fet_BAD_CLUSTER},        {ft_FAT12, 0x1FF8, fet_LAST_CLUSTER},
      {ft_FAT12, 0xFF8, fet_LAST_CLUSTER},       {ft_FAT12, 0x1000, fet_FREE_CLUSTER},
      {ft_FAT16, 1, fet_CLUSTER},                {ft_FAT16, 0xFFF7, fet_BAD_CLUSTER},
      {ft_FAT16, 0xFFFF, fet_LAST_CLUSTER},      {ft_FAT16, 0xFF8, fet_CLUSTER},
      {ft_UNKNOWN, 5, fet_BAD_CLUSTER},          {tFATType(7), 0, fet_BAD_CLUSTER},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(GetFATEntryType(C.Type, C.Value), C.Expected) << int(C.Type) << " " << std::hex << C.Value;
  EXPECT_EQ(GetLastClusterMarkValue(ft_FAT12), 0xFFFu);
  EXPECT_EQ(GetLastClusterMarkValue(ft_FAT16), 0xFFFFu);
  EXPECT_EQ(GetLastClusterMarkValue(ft_FAT32), 0x0FFFFFFFu);
  EXPECT_EQ(GetLastClusterMarkValue(ft_UNKNOWN), 0u);
}

TEST(DirEntryFields, DateTimeAndFirstCluster) {
  tFATDirectoryEntry E{};
  SetDirEntryWriteDateAndTime(&E, 2004, 2, 29, 13, 45, 59);
  // Worked values: (2004 − 1980) << 9 | 2 << 5 | 29 = 0x305D, and 13 << 11 | 45 << 5 | 59 / 2 =
  // 0x6DBD. The seconds are stored in two-second steps, so 59 reads back as 58.
  EXPECT_EQ(E.LastWriteDate, 0x305D);
  EXPECT_EQ(E.LastWriteTime, 0x6DBD);
  uint Y, Mo, D, H, Mi, S;
  GetDirEntryWriteDateAndTime(&E, &Y, &Mo, &D, &H, &Mi, &S);
  EXPECT_EQ((std::array<uint, 6>{Y, Mo, D, H, Mi, S}), (std::array<uint, 6>{2004, 2, 29, 13, 45, 58}));

  SetDirEntryFirstClusterNo(&E, 0x0012ABCD);
  EXPECT_EQ(E.FirstClusterHiWord, 0x0012);
  EXPECT_EQ(E.FirstClusterLoWord, 0xABCD);
  EXPECT_EQ(GetDirEntryFirstClusterNo(&E), 0x0012ABCDu);
}

TEST(ResultCodes, PermanentErrors) {
  for (int Code = ior_OK; Code <= ior_MEMORY_CORRUPTED; Code++)
    EXPECT_EQ(IsPermanentError(tIORes(Code)), Code >= ior_ERR_IO ? 1 : 0) << Code;
}

TEST(Partitions, TypeCodes) {
  for (int Type = 0; Type < 256; Type++) {
    // The FAT primary type codes. Only 0x05 and 0x0F count as extended.
    const bool Primary = Type == 0x01 || Type == 0x04 || Type == 0x06 || Type == 0x0B || Type == 0x0C || Type == 0x0E;
    EXPECT_EQ(IsPrimaryPartition(uint8(Type)), Primary ? 1 : 0) << Type;
    EXPECT_EQ(IsExtendedPartition(uint8(Type)), Type == 0x05 || Type == 0x0F ? 1 : 0) << Type;
  }
}

}  // namespace
}  // namespace enginetest
