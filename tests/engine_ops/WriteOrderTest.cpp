// The order in which changes reach the disk, and failed writes: a crash at
// any write leaves at most lost clusters (fsck.fat -n finds nothing worse),
// and a FAT copy that missed its write is never taken as written.
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

using WriteOrderTest = OpsTest;

TEST_F(WriteOrderTest, ANewFilesEntryReachesTheDiskAfterItsClusters) {
  const size_t CrashPoints = CrashAtEveryWrite([&] { Mount(Floppy144()); },
                                               [&] {
                                                 // Whole sectors go out three to a write:
                                                 // the data takes four writes.
                                                 WriteFile("NEW", Pattern(4000));
                                                 (void)Mkdir("DIR");  // fails after the crash
                                               });
  EXPECT_GE(CrashPoints, 8u);  // the data, the new directory's cluster, the root and both FAT copies
}

// Deleting, truncating and creating in one flush: the entries that stop
// naming clusters reach the disk before the FAT frees them, while new
// entries (here reusing the freed clusters) reach it after the FAT.
TEST_F(WriteOrderTest, AnEntryLeavesTheDiskBeforeItsClustersAreFreed) {
  const auto Prepare = [&] {
    Mount(Floppy144());
    WriteFile("OLD", Pattern(3000));
    WriteFile("TRUNC", Pattern(2000));
    ASSERT_TRUE(Mkdir("GONE"));
    ASSERT_EQ(FAT_Flush(FS), 1);
  };
  CrashAtEveryWrite(Prepare, [&] {
    if (!FAT_unlink(FS, &R, "OLD")) return;
    if (!Rmdir("GONE")) return;
    FS->aLogicDisks[0].FirstClusterToCheckIfFree = 2;  // the next file takes the freed clusters
    WriteFile("NEW", Pattern(2500));
    WriteFile("TRUNC", Pattern(100));  // "w" frees the old chain
  });
}

// An append links the file's last cluster, in FAT window 0, to new clusters
// in window 1 (FAT12 windows hold 1024 entries).
TEST_F(WriteOrderTest, AChainGrowingIntoTheNextFATWindowNeverRunsIntoAFreeCluster) {
  const auto Prepare = [&] {
    Mount(Floppy144());
    WriteFile("A", Pattern(512));  // cluster 2
    ASSERT_EQ(FAT_Flush(FS), 1);
    FS->aLogicDisks[0].FirstClusterToCheckIfFree = 1100;
  };
  CrashAtEveryWrite(Prepare, [&] {
    tFATFile File{};
    if (!FAT_fopen(FS, &R, &File, "A", "rb+")) return;
    if (FAT_fseek(FS, &R, &File, 512)) (void)FAT_fwrite(FS, &R, Pattern(2000).data(), 1, 2000, &File);
    (void)FAT_fclose(FS, &R, &File);
  });
  // And without a crash the chain is as before the reordering.
  P.Drives.clear();
  Prepare();
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "A", "rb+"));
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, 512));
  ASSERT_EQ(FAT_fwrite(FS, &R, Pattern(2000, 512).data(), 1, 2000, &File), 2000u);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(Chain(0, 2), (std::vector<uint32_t>{2, 1100, 1101, 1102, 1103}));
  EXPECT_EQ(ReadFile("A"), Pattern(2512));
  ExpectFsckClean();
}

// The cluster a full directory grows into held another directory's entries
// before: the directory takes it only once it is cleared on the disk.
TEST_F(WriteOrderTest, ADirectoryGrowsOnlyIntoAClearedCluster) {
  const auto Prepare = [&] {
    Mount(Floppy144());
    ASSERT_TRUE(Mkdir("D"));
    for (int i = 0; i < 14; i++) WriteFile(("D\\F" + std::to_string(i)).c_str(), {});  // fills D's cluster
    const uint32_t Next = FS->aLogicDisks[0].FirstClusterToCheckIfFree;
    P.Drives[0x00].At(FloppyLayout_.ClusterSector(Next)).fill('A');  // stale entries
    ASSERT_EQ(FAT_Flush(FS), 1);
  };
  CrashAtEveryWrite(Prepare, [&] { WriteFile("D\\LAST", Pattern(10)); });
  EXPECT_EQ(List("D").size(), 2u + 14 + 1);
}

// The first FAT copy is the one read back: when its write fails the window
// is not taken as written, so clusters in use are never handed out again.
TEST_F(WriteOrderTest, AFATCopyThatMissedItsWriteIsWrittenAgain) {
  Mount(Floppy144());
  WriteFile("A.BIN", Pattern(3000));
  int Failures = 1;
  P.FailTransfer = [&](const Transfer& T) { return T.IsWrite && T.LBA == 1 && Failures-- > 0; };  // FAT 1, window 0
  EXPECT_EQ(FAT_Flush(FS), 0);
  EXPECT_EQ(FAT_Flush(FS), 1);
  Remount();
  WriteFile("B.BIN", Pattern(3000, 7));
  EXPECT_EQ(ReadFile("A.BIN"), Pattern(3000));
  EXPECT_EQ(ReadFile("B.BIN"), Pattern(3000, 7));
  ExpectFsckClean();
}

}  // namespace
}  // namespace opstest
