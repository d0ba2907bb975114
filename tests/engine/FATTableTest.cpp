// FAT windows and FAT table operations: entry encodings across sector and
// window boundaries, FAT copies, free-cluster search and count, chains.
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

// Tests the engine's FAT layer. GetFATEntry and SetFATEntry read and change entries through a
// small cache of FAT windows of up to three sectors, FAT_Flush writes dirty windows to every FAT
// copy, and the free-cluster and chain functions build on those lookups. Tests set raw entries on
// the fake drive, call FAT_OnMediaHasChanged so the engine drops windows it had read, and compare
// the engine's answers with the raw FAT after a flush. The fake platform's transfer log and
// failure switches show which sectors each step reads or writes, and how failed reads, failed
// writes and medium checks are handled.
class FATTableTest : public EngineTest {
 protected:
  // Counts reads that touch sector FATSector of copy Copy. Copies follow the reserved sectors one
  // after another, each SectorsPerFAT long.
  size_t FATReadsOf(uint32_t FATSector, uint32_t Copy = 0) {
    return P.CountReadsOf(Drive, VolumeStart + Layout.ReservedSectors + Copy * Layout.SectorsPerFAT + FATSector);
  }
};

// ---------------------------------------------------------------- entries

TEST_F(FATTableTest, FAT12EntriesAcrossSectorAndWindowBoundaries) {
  MountFloppy(Floppy144());
  // 4 and 5 share byte 7; 341 and 342 share the bytes 511 and 512 (two
  // sectors); 1023 ends window 0 at byte 1534, 1024 starts window 3.
  const struct {
    uint32_t Entry, Value;
  } Cases[] = {{4, 0xABC}, {5, 0x123}, {340, 0x0F0}, {341, 0xDEF}, {342, 0x456}, {1022, 0x777}, {1023, 0xFED}, {1024, 0x321}};
  // Every case is set before any is read, so each write must keep the bits of a neighbour sharing
  // its byte.
  for (const auto& C : Cases) ASSERT_EQ(SetFATEntry(FS, DiskNo, C.Entry, C.Value), ior_OK);
  for (const auto& C : Cases) EXPECT_EQ(Get(C.Entry), C.Value) << C.Entry;
  ASSERT_EQ(FAT_Flush(FS), 1);
  // The flush writes each value to both FAT copies.
  for (const auto& C : Cases) {
    EXPECT_EQ(Raw(C.Entry, 0), C.Value) << C.Entry;
    EXPECT_EQ(Raw(C.Entry, 1), C.Value) << C.Entry;
  }
  // Entries next to the changed ones keep their values: entry 0 its reserved value, and 3 and 6
  // zero.
  EXPECT_EQ(Raw(0), 0xFF0u);  // neighbours of the changed entries kept
  EXPECT_EQ(Raw(3), 0u);
  EXPECT_EQ(Raw(6), 0u);
}

TEST_F(FATTableTest, EntriesOfEachTypeAtWindowEdges) {
  const struct {
    tFATType Type;
    uint32_t Entry;
    uint32_t WindowSector;  // FAT sector the entry lies in
  } Cases[] = {{ft_FAT16, 767, 2}, {ft_FAT16, 768, 3}, {ft_FAT32, 383, 2}, {ft_FAT32, 384, 3}};
  for (const auto& C : Cases) {
    // Each case starts from empty drives and an empty log.
    P.Drives.clear();
    P.Log.clear();
    MountHardDisk(LayoutWithClusters(C.Type, C.Type == ft_FAT16 ? 5000 : 70000));
    // FAT16 entries take 2 bytes and FAT32 entries 4. So 767 * 2 = 1534 lies in FAT sector 2 and
    // 768 * 2 = 1536 in sector 3, and for FAT32 383 * 4 = 1532 and 384 * 4 = 1536.
    ASSERT_EQ(SetFATEntry(FS, DiskNo, C.Entry, 0x1234), ior_OK);
    ASSERT_EQ(FAT_Flush(FS), 1);
    EXPECT_EQ(Raw(C.Entry), 0x1234u);
    // The neighbour across the pair, odd + 1 or even - 1, must stay zero; for these entries it
    // lies in the adjacent sector.
    EXPECT_EQ(Raw(C.Entry + (C.Entry % 2 ? 1 : -1)), 0u);
    // Exactly one write touches the entry's sector, so its window was flushed once.
    EXPECT_EQ(P.CountWritesOf(Drive, VolumeStart + Layout.ReservedSectors + C.WindowSector), 1u);
  }
}

TEST_F(FATTableTest, FAT32EntriesKeepTheirTopBitsOnReadAndClearThemOnWrite) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  // The raw entry carries set top bits, and the read returns them as stored.
  SetRaw(7, 0xF0000009);
  EXPECT_EQ(Get(7), 0xF0000009u);
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 8, 0xF0000005), ior_OK);
  // On write the top four bits are cleared, leaving 5.
  EXPECT_EQ(Get(8), 5u);
}

TEST_F(FATTableTest, EntryNumbersBeyondTheVolumeAreRefused) {
  MountFloppy(Floppy144());
  Get(0);
  Get(2848);  // ClustersCount + 1
  uint32_t Value;
  // One past the last valid entry, and the largest 32-bit number, are refused with ior_FS_DAMAGED
  // by both get and set.
  EXPECT_EQ(GetFATEntry(FS, DiskNo, 2849, &Value), ior_FS_DAMAGED);
  EXPECT_EQ(SetFATEntry(FS, DiskNo, 2849, 1), ior_FS_DAMAGED);
  EXPECT_EQ(GetFATEntry(FS, DiskNo, 0xFFFFFFFF, &Value), ior_FS_DAMAGED);
}

// ---------------------------------------------------------------- windows

TEST_F(FATTableTest, LastWindowStopsAtTheEndOfTheFAT) {
  const struct {
    uint32_t SectorsPerFAT;
    uint8_t Count;
  } Cases[] = {{9, 3}, {8, 2}, {7, 1}};
  for (const auto& C : Cases) {
    P.Drives.clear();
    VolumeLayout S = Floppy144();
    S.SectorsPerFAT = C.SectorsPerFAT;
    S.TotalSectors = S.FirstDataSector() + 2300;  // clusters that even 7 FAT sectors hold
    MountFloppy(S);
    P.Log.clear();
    Get(2048);  // first entry of FAT sector 6
    // A single read brings in the window. Entry 2048 lies at 2048 * 3 / 2 = 3072 bytes, FAT sector
    // 6 after 1 reserved sector. The window takes up to three sectors but never goes past the
    // FAT's end: 9 - 6 = 3, 8 - 6 = 2, 7 - 6 = 1.
    ASSERT_EQ(P.Log.size(), 1u);
    EXPECT_EQ(P.Log[0].LBA, 1u + 6);
    EXPECT_EQ(P.Log[0].Count, C.Count) << C.SectorsPerFAT;
  }
}

TEST_F(FATTableTest, UnreadableFirstCopyIsReadFromTheSecond) {
  MountFloppy(Floppy144());
  SetRaw(100, 0x555);
  P.FailingReads.insert({0x00, 1});  // FAT 1, sector 0
  // The engine counts the failure and reads the same sector from copy 1, which holds the value
  // too.
  EXPECT_EQ(Get(100), 0x555u);
  EXPECT_EQ(Disk().FATErrorsCount, 1u);
  EXPECT_EQ(FATReadsOf(0, 1), 1u);
}

TEST_F(FATTableTest, UnreadableFATGivesAnIOError) {
  MountFloppy(Floppy144());
  P.FailingReads.insert({0x00, 1});
  P.FailingReads.insert({0x00, 10});
  uint32_t Value;
  // With the second failing sector too, the lookup has no copy left: two FAT errors and
  // ior_ERR_IO.
  EXPECT_EQ(GetFATEntry(FS, DiskNo, 100, &Value), ior_ERR_IO);
  EXPECT_EQ(Disk().FATErrorsCount, 2u);
}

// A window is read back from copy 1, so one copy missing it is a failure:
// the window stays dirty, the flush reports it, and the next flush writes
// every copy again.
TEST_F(FATTableTest, WriteBackIsDoneOnlyWhenEveryCopyTakesIt) {
  for (uint32_t FailingCopy : {0u, 1u}) {
    P.Drives.clear();
    MountFloppy(Floppy144());
    ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x555), ior_OK);
    // The first sector of the failing copy: 1 reserved sector, then SectorsPerFAT for each earlier
    // copy.
    P.FailingWrites = {{0x00, 1 + FailingCopy * Layout.SectorsPerFAT}};
    EXPECT_EQ(FAT_Flush(FS), 0) << FailingCopy;
    EXPECT_EQ(Disk().FATErrorsCount, 1u);
    EXPECT_EQ(Raw(100, 1 - FailingCopy), 0x555u) << "the other copy is still written";
    EXPECT_TRUE(FS->aFATCacheEntries[0].IsDirty);
    // The window keeps its dirty flag and records ior_ERR_IO, so the next flush tries again.
    EXPECT_EQ(FS->aFATCacheEntries[0].ErrorCode, ior_ERR_IO);
    P.FailingWrites.clear();
    // With writes working, the retry writes both copies and clears the dirty flag.
    EXPECT_EQ(FAT_Flush(FS), 1);
    EXPECT_EQ(Raw(100, 0), 0x555u);
    EXPECT_EQ(Raw(100, 1), 0x555u);
    EXPECT_FALSE(FS->aFATCacheEntries[0].IsDirty);
  }
}

TEST_F(FATTableTest, FailedWriteBackStaysDirtyForTheNextFlush) {
  MountFloppy(Floppy144());
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x555), ior_OK);
  // Every write fails, so the flush reports 0 and the disk still holds 0.
  P.FailAllWrites = true;
  EXPECT_EQ(FAT_Flush(FS), 0);
  EXPECT_EQ(Raw(100), 0u);
  P.FailAllWrites = false;
  // The window stayed dirty, so the second flush writes it.
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(Raw(100), 0x555u);
}

TEST_F(FATTableTest, FailedWriteBackOfAnEvictedWindowFailsTheLookup) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));  // windows of 768 entries
  // Entry 768 * w + 10 lies in window w, so four dirty windows fill every slot of the FAT cache.
  for (uint32_t w = 0; w < 4; w++) ASSERT_EQ(SetFATEntry(FS, DiskNo, 768 * w + 10, 0x100 + w), ior_OK);
  P.FailAllWrites = true;
  uint32_t Value;
  EXPECT_EQ(GetFATEntry(FS, DiskNo, 768 * 4 + 10, &Value), ior_ERR_IO);  // needs a victim
  // The victim's failed write-back fails the lookup and leaves all four windows valid and dirty.
  for (auto& Slot : FS->aFATCacheEntries) EXPECT_TRUE(Slot.IsValid && Slot.IsDirty);
  // Setting the entry needs the same victim and fails the same way.
  EXPECT_EQ(SetFATEntry(FS, DiskNo, 768 * 4 + 10, 1), ior_ERR_IO);
  P.FailAllWrites = false;
  // Once writes work, the lookup evicts a window and reads 0 for an entry that was never set.
  EXPECT_EQ(Get(768 * 4 + 10), 0u);
  EXPECT_EQ(FAT_Flush(FS), 1);  // nothing was lost
  for (uint32_t w = 0; w < 4; w++) EXPECT_EQ(Raw(768 * w + 10), 0x100 + w) << w;
}

TEST_F(FATTableTest, WindowWhoseMediumCheckFailsIsNotLoadedTwice) {
  MountFloppy(Floppy144());
  // IdleAnswer 1 makes every window lookup check the medium.
  P.IdleAnswer = 1;
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x123), ior_OK);
  P.FailingReads.insert({0x00, 0});  // the boot sector read of the medium check fails
  uint32_t Value;
  EXPECT_EQ(GetFATEntry(FS, DiskNo, 100, &Value), ior_ERR_IO);  // not a stale second copy
  int Holding = 0;
  for (auto& Slot : FS->aFATCacheEntries) Holding += Slot.IsValid;
  // Only the original window stays loaded; no second slot was filled from disk.
  EXPECT_EQ(Holding, 1);
  P.FailingReads.clear();
  // The dirty value survives and is served once the check passes.
  EXPECT_EQ(Get(100), 0x123u);
}

// A floppy exchanged for a volume of another FAT type, noticed by the reuse
// test of the window that holds the entry: the entry's place in the window
// was worked out for the old type (entry 1000 of FAT12 lies at byte 1500; of
// FAT16 at byte 2000, past the 1536-byte window), so the lookup fails and
// nothing is read or changed there.
TEST_F(FATTableTest, ExchangeForAnotherFATTypeDuringALookupFailsIt) {
  for (const bool IsSet : {false, true}) {
    SCOPED_TRACE(IsSet ? "SetFATEntry" : "GetFATEntry");
    P.Drives.clear();
    MountFloppy(Floppy144());
    P.IdleAnswer = 1;  // every lookup of the window checks the medium
    // Loads the window that holds entry 1000, laid out as FAT12.
    ASSERT_EQ(Get(1000), 0u);
    VolumeLayout Other = SmallFAT16();
    Other.Serial = 0x0BADF00D;
    // A fresh FakeDrive replaces the old medium entirely before the FAT16 volume is formatted on
    // it.
    P.Drives[0x00] = FakeDrive{};
    FormatVolume(P.Drives[0x00], 0, Other);

    uint32_t Value = 0;
    EXPECT_EQ(IsSet ? SetFATEntry(FS, DiskNo, 1000, 0x123) : GetFATEntry(FS, DiskNo, 1000, &Value),
              ior_ERR_MEDIA_CHANGED);
    // The engine has taken up the new volume's type.
    EXPECT_EQ(Disk().FATType, ft_FAT16);
    EXPECT_EQ(FAT_Flush(FS), 1);
    // Raw now reads with the new layout.
    Layout = Other;
    EXPECT_EQ(Raw(1000), 0u) << "nothing written to the new medium";
    EXPECT_EQ(Get(1000), 0u) << "the next lookup works on the new volume";
  }
}

TEST_F(FATTableTest, DirtyWindowDroppedByAMediumChangeIsNotWritten) {
  MountFloppy(Floppy144());
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 100, 0x555), ior_OK);
  // The medium change drops the dirty window, so the flush writes nothing and the next read finds
  // the disk's 0.
  FAT_OnMediaHasChanged(FS, 0x00);
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), 0u);
  EXPECT_EQ(Get(100), 0u);
}

// ---------------------------------------------------------------- free clusters

TEST_F(FATTableTest, FreeClusterSearchMovesTheHint) {
  MountFloppy(Floppy144());
  uint32_t Cluster = 0;
  // Cluster 2 is the first free one, and the hint moves one past it to 3.
  ASSERT_EQ(FindNextFreeFATEntry(FS, DiskNo, &Cluster), ior_OK);
  EXPECT_EQ(Cluster, 2u);
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 3u);

  // Only the last cluster free: found by wrapping, and the hint wraps to 2.
  for (uint32_t n = 2; n <= 2847; n++) SetRaw(n, 0xFF7);
  FAT_OnMediaHasChanged(FS, 0x00);  // reload the FAT
  // A hint of 100 makes the search run past the end and wrap.
  Disk().FirstClusterToCheckIfFree = 100;
  ASSERT_EQ(FindNextFreeFATEntry(FS, DiskNo, &Cluster), ior_OK);
  EXPECT_EQ(Cluster, 2848u);
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 2u);

  uint32_t Count = 99;
  ASSERT_EQ(GetFreeFATEntriesCount(FS, DiskNo, &Count), ior_OK);
  EXPECT_EQ(Count, 1u);
  // Taking the last free cluster leaves none: the search gives ior_NO_SPACE and the count gives 0.
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 2848, 0xFFF), ior_OK);
  EXPECT_EQ(FindNextFreeFATEntry(FS, DiskNo, &Cluster), ior_NO_SPACE);
  ASSERT_EQ(GetFreeFATEntriesCount(FS, DiskNo, &Count), ior_OK);
  EXPECT_EQ(Count, 0u);
}

TEST_F(FATTableTest, FreeCountVisitsEveryClusterOnce) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));
  // A three-cluster chain and bad cluster 4999 leave 5000 - 4 free.
  RawChain({2, 3, 4});
  SetRaw(4999, 0xFFF7);
  FAT_OnMediaHasChanged(FS, Drive);
  // Clusters run from 2 to 5001. Hints in range, at the last cluster, one past it and far beyond
  // all give the same count, and counting leaves the hint unchanged.
  for (uint32_t Hint : {0xFFFFFFFFu, 2u, 3000u, 5001u, 5002u}) {
    Disk().FirstClusterToCheckIfFree = Hint;
    uint32_t Count = 0;
    ASSERT_EQ(GetFreeFATEntriesCount(FS, DiskNo, &Count), ior_OK);
    EXPECT_EQ(Count, 5000u - 4) << Hint;
    EXPECT_EQ(Disk().FirstClusterToCheckIfFree, Hint);
  }
}

// ---------------------------------------------------------------- chains

TEST_F(FATTableTest, GrowMakesANewChain) {
  MountFloppy(Floppy144());
  uint32_t First = 0, Last = 0;
  // First 0 asks for a new chain. The three lowest free clusters 2, 3 and 4 are linked in order,
  // the last gets the FAT12 end mark, and the hint moves on to 5.
  ASSERT_EQ(GrowClusterChain(FS, DiskNo, &First, &Last, 3), ior_OK);
  EXPECT_EQ(First, 2u);
  EXPECT_EQ(Last, 4u);
  EXPECT_EQ(Get(2), 3u);
  EXPECT_EQ(Get(3), 4u);
  EXPECT_EQ(Get(4), 0xFFFu);
  EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 5u);
}

TEST_F(FATTableTest, GrowAppendsToAnExistingChain) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  RawChain({5, 9});
  FAT_OnMediaHasChanged(FS, Drive);
  // First 5 names the existing chain 5 -> 9, so new clusters go after 9.
  uint32_t First = 5, Last = 0;
  ASSERT_EQ(GrowClusterChain(FS, DiskNo, &First, &Last, 2), ior_OK);
  EXPECT_EQ(First, 5u);
  EXPECT_EQ(Get(9), 3u);  // root is cluster 2; 3 and 4 are the lowest free
  EXPECT_EQ(Get(3), 4u);
  EXPECT_EQ(Get(4), 0x0FFFFFFFu);
  EXPECT_EQ(Last, 4u);
  uint32_t Unchanged = 5;
  // Growing by zero clusters succeeds.
  EXPECT_EQ(GrowClusterChain(FS, DiskNo, &Unchanged, &Last, 0), ior_OK);
}

TEST_F(FATTableTest, GrowOnAFullVolumeUndoesItsWork) {
  MountFloppy(Floppy144());
  for (uint32_t n = 2; n <= 2848; n++) SetRaw(n, 0xFF7);
  // Only 100 and 2000 stay free, and chain 50 -> 51 is laid on top.
  SetRaw(100, 0), SetRaw(2000, 0);
  RawChain({50, 51});
  FAT_OnMediaHasChanged(FS, 0x00);
  uint32_t First = 50;
  // Three clusters are asked for but only two are free; Last may be null.
  EXPECT_EQ(GrowClusterChain(FS, DiskNo, &First, nullptr, 3), ior_NO_SPACE);
  EXPECT_EQ(First, 50u);
  // The clusters taken are given back and 51 ends the chain again, so the failed grow leaves the
  // FAT as before.
  EXPECT_EQ(Get(51), 0xFFFu);
  EXPECT_EQ(Get(100), 0u);
  EXPECT_EQ(Get(2000), 0u);
}

TEST_F(FATTableTest, DamagedChainsAreRefusedUnchanged) {
  MountFloppy(Floppy144());
  const struct {
    const char* Name;
    std::vector<std::pair<uint32_t, uint32_t>> Links;
  } Cases[] = {
      {"second cluster free", {{10, 11}}},
      {"second cluster bad", {{10, 11}, {11, 0xFF7}}},
      {"link to cluster 1", {{10, 1}}},
      {"link beyond the volume", {{10, 2900}}},
      {"cycle", {{10, 11}, {11, 12}, {12, 10}}},
      {"cycle onto itself", {{10, 10}}},
  };
  for (const auto& C : Cases) {
    // Clusters 10 to 12 are freed before each case sets its links.
    for (uint32_t n = 10; n <= 12; n++) SetRaw(n, 0);
    for (const auto& [From, To] : C.Links) SetRaw(From, To);
    FAT_OnMediaHasChanged(FS, 0x00);
    uint32_t First = 10;
    // Each damaged chain is refused before anything is allocated, and cluster 10 keeps the link
    // the case gave it.
    EXPECT_EQ(GrowClusterChain(FS, DiskNo, &First, nullptr, 1), ior_FS_DAMAGED) << C.Name;
    EXPECT_EQ(Get(2), 0u) << C.Name;  // nothing allocated
    EXPECT_EQ(Get(10), C.Links[0].second) << C.Name;
  }
}

TEST_F(FATTableTest, TruncateKeepsTheFirstClusters) {
  MountFloppy(Floppy144());
  const struct {
    uint32_t Keep;
    uint32_t Expected2, Expected3, Expected4;
  } Cases[] = {{0, 0, 0, 0}, {1, 0xFFF, 0, 0}, {2, 3, 0xFFF, 0}, {3, 3, 4, 0xFFF}, {7, 3, 4, 0xFFF}};
  for (const auto& C : Cases) {
    RawChain({2, 3, 4});
    FAT_OnMediaHasChanged(FS, 0x00);
    Disk().FirstClusterToCheckIfFree = 77;
    // Keep counts the clusters kept from the start. 0 frees the whole chain, 1 leaves 2 with the
    // end mark, and 3 or 7, at or past the chain's length, change nothing.
    ASSERT_EQ(TruncateClusterChain(FS, DiskNo, 2, C.Keep), ior_OK) << C.Keep;
    EXPECT_EQ(Get(2), C.Expected2) << C.Keep;
    EXPECT_EQ(Get(3), C.Expected3) << C.Keep;
    EXPECT_EQ(Get(4), C.Expected4) << C.Keep;
    // Truncating does not move the free-cluster hint.
    EXPECT_EQ(Disk().FirstClusterToCheckIfFree, 77u);
  }
  // Cluster 0, an empty chain, is accepted with nothing to do.
  EXPECT_EQ(TruncateClusterChain(FS, DiskNo, 0, 0), ior_OK);
}

TEST_F(FATTableTest, TruncateOfACycleChangesNothing) {
  MountFloppy(Floppy144());
  for (uint32_t Keep : {0u, 1u, 2u, 5u, 0xFFFFFFFFu}) {
    SetRaw(10, 11), SetRaw(11, 12), SetRaw(12, 10);
    FAT_OnMediaHasChanged(FS, 0x00);
    // The loop is found before anything is freed, whatever Keep is.
    EXPECT_EQ(TruncateClusterChain(FS, DiskNo, 10, Keep), ior_FS_DAMAGED) << Keep;
    EXPECT_EQ(Get(10), 11u);
    EXPECT_EQ(Get(11), 12u);
    EXPECT_EQ(Get(12), 10u);
  }
}

TEST_F(FATTableTest, TruncateFreesUpToADamagedLink) {
  MountFloppy(Floppy144());
  SetRaw(10, 11), SetRaw(11, 12);  // 12 is free: the chain breaks there
  FAT_OnMediaHasChanged(FS, 0x00);
  // The clusters before the break are freed, and then the damage is reported.
  EXPECT_EQ(TruncateClusterChain(FS, DiskNo, 10, 0), ior_FS_DAMAGED);
  EXPECT_EQ(Get(10), 0u);
  EXPECT_EQ(Get(11), 0u);
}

TEST_F(FATTableTest, PredecessorSearchWraps) {
  MountFloppy(Floppy144());
  RawChain({2, 3, 4});
  FAT_OnMediaHasChanged(FS, 0x00);
  uint32_t Prev = 99;
  // Searches for the cluster linking to 3, starting at 4; the search wraps past the end to find 2.
  ASSERT_EQ(FindPrevFATEntry(FS, DiskNo, 4, 3, &Prev), ior_OK);
  EXPECT_EQ(Prev, 2u);
  ASSERT_EQ(FindPrevFATEntry(FS, DiskNo, 2, 2, &Prev), ior_OK);
  // No cluster links to 2, the head of the chain, so the answer is 0.
  EXPECT_EQ(Prev, 0u);
  // A start beyond the volume still finds 3 as 4's predecessor.
  ASSERT_EQ(FindPrevFATEntry(FS, DiskNo, 0xFFFFFFFF, 4, &Prev), ior_OK);
  EXPECT_EQ(Prev, 3u);
}

}  // namespace
}  // namespace enginetest
