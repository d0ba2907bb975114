// FAT_Flush: FSInfo sectors of FAT32 volumes, then directory sectors, then
// FAT windows.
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

TEST(FlushNull, NoInstanceFails) {
  EXPECT_EQ(FAT_Flush(nullptr), 0);
  EXPECT_EQ(FAT_Done(nullptr), 0);
}

}  // namespace
}  // namespace enginetest
