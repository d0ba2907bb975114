// FAT_Flush: FSInfo sectors of FAT32 volumes, then directory sectors, then
// FAT windows.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

class FlushTest : public EngineTest {
 protected:
  tFAT32FSInfoSector& FSInfo(uint32_t Sector = 1) { return D().As<tFAT32FSInfoSector>(VolumeStart + Sector); }
  // Dirties one directory sector (root, entry 0) and one FAT window.
  void DirtyBoth() {
    tReadDirState C;
    InitReadDirState(FS, &C, DiskNo, 0);
    tFATDirectoryEntry E{};
    E.Name[0] = 'A';
    ASSERT_EQ(WriteDirEntry(FS, &C, &E, 0), ior_OK);
    ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x123), ior_OK);
  }
};

TEST_F(FlushTest, FSInfoReceivesTheLowestFreeClusterAndTheFreeCount) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  RawChain({3, 4, 5, 6});
  FAT_OnMediaHasChanged(FS, Drive);
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 9, Mark()), ior_OK);  // counted although not yet on disk
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(FSInfo().FirstClusterToCheckIfFree, 7u);
  EXPECT_EQ(FSInfo().LastKnownFreeClusterCount, 70000u - 6);
  EXPECT_EQ(FSInfo().LeadingSignature0x41615252, 0x41615252u);
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 8u);
  EXPECT_EQ(D().Get(VolumeStart + 1), D().Get(VolumeStart + 6 + 1));  // the backup FSInfo sector
  EXPECT_EQ(Raw(9), 0x0FFFFFFFu);
}

TEST_F(FlushTest, FullFAT32VolumeStoresUnknownAndStillSucceeds) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  for (uint32_t Copy = 0; Copy < 2; Copy++)
    for (uint32_t i = 0; i < Layout.SectorsPerFAT; i++)
      D().At(VolumeStart + Layout.ReservedSectors + Copy * Layout.SectorsPerFAT + i).fill(0xFF);
  FAT_OnMediaHasChanged(FS, Drive);
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(FSInfo().FirstClusterToCheckIfFree, 0xFFFFFFFFu);
  EXPECT_EQ(FSInfo().LastKnownFreeClusterCount, 0u);
}

TEST_F(FlushTest, DamagedFSInfoFailsTheFlushButNotTheWriteBack) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x123), ior_OK);
  FSInfo().TrailingSignature0xAA550000 = 0;
  EXPECT_EQ(FAT_Flush(FS), 0);
  EXPECT_EQ(Raw(100), 0x123u);
  EXPECT_EQ(FSInfo().FirstClusterToCheckIfFree, 0xFFFFFFFFu);  // untouched
}

TEST_F(FlushTest, NoFSInfoOnFAT12And16AndDirectoriesGoFirst) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));
  DirtyBoth();
  P.Log.clear();
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountReads(), 0u);
  ASSERT_EQ(P.Log.size(), 3u);  // the root sector, then the window to both FAT copies
  EXPECT_EQ(P.Log[0].LBA, VolumeStart + Layout.ReservedSectors + 2 * Layout.SectorsPerFAT);
  EXPECT_EQ(P.Log[1].LBA, VolumeStart + Layout.ReservedSectors);
  EXPECT_EQ(P.Log[2].LBA, VolumeStart + Layout.ReservedSectors + Layout.SectorsPerFAT);
  P.Log.clear();
  EXPECT_EQ(FAT_Flush(FS), 1);  // everything clean now
  EXPECT_TRUE(P.Log.empty());
  EXPECT_EQ(FAT_Done(FS), 1);
}

TEST_F(FlushTest, FlushGoesOnAfterAFailure) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));
  DirtyBoth();
  P.FailingWrites.insert({Drive, VolumeStart + Layout.ReservedSectors + 2 * Layout.SectorsPerFAT});  // the root sector
  EXPECT_EQ(FAT_Flush(FS), 0);
  EXPECT_EQ(Raw(100), 0x123u);
  EXPECT_TRUE(FS->aDirCacheEntries[0].IsDirty);
  EXPECT_EQ(FS->aDirCacheEntries[0].ErrorCode, ior_ERR_IO);
}

// The free count is counted once per mount and then follows every change of
// an entry from or to free. After any run of allocations and frees, with FAT
// windows evicted and reloaded all along (the chains spread over the whole
// FAT), FSInfo gets exactly what a full count of the FAT gives, and the
// lowest free cluster; a flush with nothing changed since the last one
// reads no FAT sector.
TEST_F(FlushTest, FreeCountStaysInStepWithAFullCount) {
  constexpr uint32_t Clusters = 70000;
  MountHardDisk(LayoutWithClusters(ft_FAT32, Clusters));
  const uint32_t FATStart = VolumeStart + Layout.ReservedSectors;
  const auto IsFATRead = [&](const Transfer& T) {
    return !T.IsWrite && T.LBA + T.Count > FATStart && T.LBA < FATStart + 2 * Layout.SectorsPerFAT;
  };
  const auto ExpectFSInfoAsAFullCount = [&] {
    ASSERT_EQ(FAT_Flush(FS), 1);
    uint32_t Free = 0, Lowest = 0;
    for (uint32_t n = 2; n < Clusters + 2; n++)
      if ((Raw(n) & 0x0FFFFFFF) == 0 && Free++ == 0) Lowest = n;
    EXPECT_EQ(FSInfo().LastKnownFreeClusterCount, Free);
    EXPECT_EQ(FSInfo().FirstClusterToCheckIfFree, Lowest);
    EXPECT_EQ(D().Get(VolumeStart + 1), D().Get(VolumeStart + 6 + 1));  // and the backup
  };

  std::mt19937 Random(11);
  std::vector<uint32_t> Chains;  // first clusters
  for (int Step = 1; Step <= 2000; Step++) {
    const uint32_t What = Random() % 8;
    const size_t Which = Chains.empty() ? 0 : Random() % Chains.size();
    tIORes Res;
    if (What < 3 || Chains.empty()) {
      Disk().FirstClusterToCheckIfFree = 2 + Random() % Clusters;  // new chains anywhere
      uint32_t First = 0;
      Res = GrowClusterChain(FS, DiskNo, &First, nullptr, 1 + Random() % 30);
      if (Res == ior_OK) Chains.push_back(First);
    } else if (What < 5) {
      Res = GrowClusterChain(FS, DiskNo, &Chains[Which], nullptr, 1 + Random() % 10);
    } else if (What < 7) {
      const uint32_t Keep = Random() % 3 == 0 ? 0 : Random() % 10;
      Res = TruncateClusterChain(FS, DiskNo, Chains[Which], Keep);
      if (Keep == 0) Chains.erase(Chains.begin() + long(Which));
    } else {
      // A free cluster marked bad, or a bad mark made free again.
      const uint32_t n = 2 + Random() % Clusters;
      const uint32_t Value = Get(n);
      if (Value == 0 || Value == 0x0FFFFFF7) Res = SetFATEntry(FS, DiskNo, n, Value == 0 ? 0x0FFFFFF7 : 0);
      else Res = ior_OK;
    }
    ASSERT_TRUE(Res == ior_OK || Res == ior_NO_SPACE) << Res;
    if (Step % 250 == 0) ExpectFSInfoAsAFullCount();
  }

  P.Log.clear();
  ExpectFSInfoAsAFullCount();
  EXPECT_EQ(std::count_if(P.Log.begin(), P.Log.end(), IsFATRead), 0);

  // A mount counts afresh, and finds the same.
  uint32_t Kept = 0, Counted = 0;
  ASSERT_EQ(GetFreeFATEntriesCount(FS, DiskNo, &Kept), ior_OK);
  FAT_OnMediaHasChanged(FS, Drive);
  ASSERT_EQ(GetFreeFATEntriesCount(FS, DiskNo, &Counted), ior_OK);
  EXPECT_EQ(Kept, Counted);
}

TEST(FlushNull, NoInstanceFails) {
  EXPECT_EQ(FAT_Flush(nullptr), 0);
  EXPECT_EQ(FAT_Done(nullptr), 0);
}

}  // namespace
}  // namespace enginetest
