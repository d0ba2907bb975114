// The directory cursor, the directory sector slots and new entries.
#include <cstdio>
#include <cstring>

#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

// Exercises the engine's directory cursor. A tReadDirState is set up by InitReadDirState;
// ReadDirEntry, AdvanceDirPosition and WriteDirEntry then move it and read or write 32-byte
// entries through the engine's cached directory sectors, while CreateNewDirEntry finds or makes a
// slot for a new entry. Tests write entries and FAT links straight to the fake drive, and call
// FAT_OnMediaHasChanged where the engine must drop what it already cached before looking again.
// Helpers address sectors relative to the volume, so one helper serves a floppy at sector 0 and a
// partition at PartitionStart. Disk contents are checked only after FAT_Flush has written the
// caches back.
class DirTest : public EngineTest {
 protected:
  // Builds an 8.3 entry from exactly 11 name bytes, so no terminator is read. The default
  // attribute 0x20 is the archive bit, and cluster 0 means no data.
  static tFATDirectoryEntry Entry(const char* Name11, uint8_t Attribute = 0x20, uint32_t Cluster = 0) {
    tFATDirectoryEntry E{};
    std::memcpy(E.Name, Name11, 11);
    E.Attribute = Attribute;
    SetDirEntryFirstClusterNo(&E, Cluster);
    return E;
  }
  // Volume-relative sectors of the fixed root and of clusters.
  uint32_t RootLBA(uint32_t i) const { return Layout.ReservedSectors + Layout.NumberOfFATs * Layout.SectorsPerFAT + i; }
  // Sector i of a data cluster, counted from the layout's first sector of that cluster.
  uint32_t ClusterLBA(uint32_t Cluster, uint32_t i = 0) const { return Layout.ClusterSector(Cluster) + i; }

  // A reference into the fake drive's sector, seen as 16 entries of 32 bytes, so Index runs 0 to
  // 15. Writing through it changes the medium without the engine's caches knowing.
  tFATDirectoryEntry& RawEntry(uint32_t LBA, uint32_t Index) {
    return reinterpret_cast<tFATDirectoryEntry*>(D().At(VolumeStart + LBA).data())[Index];
  }
  // Fills Count entries from the start of the directory sectors given.
  void FillEntries(const std::vector<uint32_t>& Sectors, uint32_t Count) {
    // Entry i goes to slot i % 16 of sector i / 16 and is named F, seven digits, TXT: i = 17 lands
    // in slot 1 of the second sector as F0000017TXT. snprintf needs the twelfth byte for its
    // terminator, which Entry does not copy.
    for (uint32_t i = 0; i < Count; i++) {
      char Name[12];
      std::snprintf(Name, sizeof Name, "F%07uTXT", i % 10000000);
      RawEntry(Sectors[i / 16], i % 16) = Entry(Name);
    }
  }
  // Every sector of one cluster, in order, as FillEntries expects.
  std::vector<uint32_t> ClusterSectors(uint32_t Cluster) const {
    std::vector<uint32_t> Sectors;
    for (uint32_t i = 0; i < Layout.SectorsPerCluster; i++) Sectors.push_back(ClusterLBA(Cluster, i));
    return Sectors;
  }
  // Compares the 11 name bytes only; attributes and clusters are ignored.
  static bool SameName(const tFATDirectoryEntry& A, const tFATDirectoryEntry& B) {
    return std::memcmp(A.Name, B.Name, 11) == 0;
  }
};

// ---------------------------------------------------------------- walking

TEST_F(DirTest, ReadingThroughTheEndOfADirectory) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));
  // Directory cluster 5 is a one-cluster chain ending in the end mark.
  RawChain({5});
  FillEntries(ClusterSectors(5), 16);
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 5);
  tFATDirectoryEntry E;
  // Each read with advance 1 returns an entry and moves on, so after 16 reads E holds the last
  // one.
  for (int i = 0; i < 16; i++) ASSERT_EQ(ReadDirEntry(FS, &C, &E, 1), ior_OK) << i;
  EXPECT_TRUE(SameName(E, Entry("F0000015TXT")));
  // After the sixteenth read the cursor reports the end. A further read gives ior_NOT_FOUND while
  // ErrorCode stays ior_OK, so a normal end is not an error.
  EXPECT_TRUE(C.IsEndReached);
  EXPECT_EQ(ReadDirEntry(FS, &C, &E, 1), ior_NOT_FOUND);
  EXPECT_EQ(C.ErrorCode, ior_OK);
  // Stepping back one from the end and reading with advance 0 gives the last entry again, so the
  // end state can be left backwards.
  ASSERT_EQ(AdvanceDirPosition(FS, &C, -1), ior_OK);
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);
  EXPECT_TRUE(SameName(E, Entry("F0000015TXT")));
}

TEST_F(DirTest, FixedRootEndsAfterItsLastSector) {
  MountFloppy(Floppy720());  // 112 entries in 7 sectors
  tReadDirState C;
  // Directory 0 names the fixed root of this FAT12 floppy.
  InitReadDirState(FS, &C, DiskNo, 0);
  tFATDirectoryEntry E;
  int Count = 0;
  while (ReadDirEntry(FS, &C, &E, 1) == ior_OK) Count++;
  // 112 reads succeed. The cursor stops on the last sector, 6 of 0 to 6, at byte 480 = 15 * 32,
  // instead of moving past the root.
  EXPECT_EQ(Count, 112);
  EXPECT_EQ(C.CurrentSectorNo, 6u);
  EXPECT_EQ(C.SectorPosition, 480);
}

TEST_F(DirTest, AdvanceMovesOneEntryWhateverTheAmount) {
  MountFloppy(Floppy144());
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 0);
  // Only the sign of the amount counts: 5 moves one entry of 32 bytes, 0 stays put, and -7 moves
  // back one entry to 0.
  ASSERT_EQ(AdvanceDirPosition(FS, &C, 5), ior_OK);
  EXPECT_EQ(C.SectorPosition, 32);
  ASSERT_EQ(AdvanceDirPosition(FS, &C, 0), ior_OK);
  EXPECT_EQ(C.SectorPosition, 32);
  ASSERT_EQ(AdvanceDirPosition(FS, &C, -7), ior_OK);
  EXPECT_EQ(C.SectorPosition, 0);
}

TEST_F(DirTest, SteppingBeforeTheFirstEntryIsRefused) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  RawChain({5});
  for (uint32_t Dir : {0u, 2u, 5u}) {  // FAT32 root by 0 and by its cluster, a subdirectory
    tReadDirState C;
    InitReadDirState(FS, &C, DiskNo, Dir);
    // A copy of the state, so the refusal can be shown to leave every byte as it was.
    const tReadDirState Before = C;
    EXPECT_EQ(AdvanceDirPosition(FS, &C, -1), ior_NOT_FOUND) << Dir;
    EXPECT_EQ(std::memcmp(&C, &Before, sizeof C), 0) << Dir;
  }
  // Clearing the drives lets the fixture format and mount a floppy in place of the hard disk; the
  // fixed root refuses the same step.
  P.Drives.clear();
  MountFloppy(Floppy144());
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 0);
  EXPECT_EQ(AdvanceDirPosition(FS, &C, -1), ior_NOT_FOUND);
}

TEST_F(DirTest, SteppingBackAcrossAClusterFindsThePredecessor) {
  // Two sectors per cluster give 32 entries per cluster, so 32 single steps from the start of
  // cluster 5 land on the first entry of cluster 9, ordinal 1.
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000, 2));
  RawChain({5, 9});
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 5);
  for (int i = 0; i < 32; i++) ASSERT_EQ(AdvanceDirPosition(FS, &C, 1), ior_OK);
  EXPECT_EQ(C.CurrentClusterNo, 9u);
  EXPECT_EQ(C.CurClusterOrdinalNo, 1u);
  // One step back has to find cluster 5 as 9's predecessor and land on its last entry: sector 1,
  // byte 480 = 15 * 32, ordinal 0.
  ASSERT_EQ(AdvanceDirPosition(FS, &C, -1), ior_OK);
  EXPECT_EQ(C.CurrentClusterNo, 5u);
  EXPECT_EQ(C.CurrentSectorNo, 1u);
  EXPECT_EQ(C.SectorPosition, 480);
  EXPECT_EQ(C.CurClusterOrdinalNo, 0u);
}

// A walk meets a cycle's clusters a second time: it ends within about twice
// the chain's length, not after as many clusters as the volume has (a lookup
// in such a directory took seconds on 60000 clusters).
TEST_F(DirTest, ACycleEndsTheWalkWithinTheChainsLength) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 60000));
  RawChain({5, 6, 7, 8});
  // Pointing 8 back at 6 makes 6, 7 and 8 a loop with no end mark.
  SetRaw(8, 6);  // 5, then 6 -> 7 -> 8 -> 6 -> ...
  for (uint32_t c = 5; c <= 8; c++) FillEntries(ClusterSectors(c), 16);
  // Makes the engine forget the FAT it read before the raw changes.
  FAT_OnMediaHasChanged(FS, Drive);
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 5);
  tFATDirectoryEntry E;
  tIORes Res;
  while ((Res = ReadDirEntry(FS, &C, &E, 1)) == ior_OK) {
  }
  EXPECT_EQ(Res, ior_FS_DAMAGED);
  // The chain has four distinct clusters, so fewer than 10 walked shows the loop was caught on its
  // second pass and not by running out of volume.
  EXPECT_LT(C.CurClusterOrdinalNo, 10u) << "clusters walked";
}

TEST_F(DirTest, DamagedDirectoryChainsEndTheWalk) {
  MountFloppy(Floppy144());
  const struct {
    const char* Name;
    std::vector<std::pair<uint32_t, uint32_t>> Links;
  } Cases[] = {
      {"cycle", {{5, 6}, {6, 5}}},
      {"runs into a free cluster", {{5, 6}, {6, 0}}},
      {"runs into a bad cluster", {{5, 6}, {6, 0xFF7}}},
  };
  // Both clusters are full, so CreateNewDirEntry has no free slot and must follow 5's link to 6
  // and past it.
  FillEntries(ClusterSectors(5), 16);
  FillEntries(ClusterSectors(6), 16);
  for (const auto& C : Cases) {
    // Every case sets 5 -> 6 and a new value for 6, so links left by earlier cases are
    // overwritten.
    for (const auto& [From, To] : C.Links) SetRaw(From, To);
    FAT_OnMediaHasChanged(FS, 0x00);
    tReadDirState Cursor;
    tFATDirectoryEntry New = Entry("NEW     TXT");
    // The damaged chain ends the slot search before any cluster is taken, so cluster 2, the lowest
    // free one, stays free.
    EXPECT_EQ(CreateNewDirEntry(FS, DiskNo, 5, &New, &Cursor), ior_FS_DAMAGED) << C.Name;
    EXPECT_EQ(Get(2), 0u) << C.Name;  // nothing allocated
  }
}

// ---------------------------------------------------------------- volumes and media

TEST_F(DirTest, CursorOfAnotherVolumeFailsForGood) {
  MountFloppy(Floppy144());
  tReadDirState Old;
  InitReadDirState(FS, &Old, DiskNo, 0);
  // Flipping one bit of the disk's serial makes it differ from the serial the cursor recorded at
  // init.
  Disk().VolumeSerialNumber ^= 1;  // as a remount of another medium leaves it
  tFATDirectoryEntry E;
  EXPECT_EQ(ReadDirEntry(FS, &Old, &E, 1), ior_ERR_MEDIA_CHANGED);
  // The mismatch marks the cursor as permanently failed. Restoring the serial does not revive it;
  // only a new InitReadDirState gives a working cursor.
  EXPECT_TRUE(Old.IsPermanentError);
  Disk().VolumeSerialNumber ^= 1;
  EXPECT_EQ(ReadDirEntry(FS, &Old, &E, 1), ior_ERR_MEDIA_CHANGED);  // sticky
  tReadDirState Fresh;
  InitReadDirState(FS, &Fresh, DiskNo, 0);
  EXPECT_EQ(ReadDirEntry(FS, &Fresh, &E, 1), ior_OK);
}

TEST_F(DirTest, ExchangeNoticedByTheCursorsOwnFetchIsFollowed) {
  MountFloppy(Floppy144());
  // IdleAnswer 1 makes the floppy look idle, so the engine checks the medium again when it fetches
  // the sector.
  P.IdleAnswer = 1;
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 0);
  tFATDirectoryEntry E;
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);  // the root sector is cached
  VolumeLayout Other = Layout;
  Other.Serial = 0x0BADF00D;
  // Reformats drive 0 under a new serial and puts a new first root entry there, with no notice to
  // the engine.
  FormatVolume(D(), 0, Other);
  RawEntry(RootLBA(0), 0) = Entry("ON NEW  TXT");
  // The cursor's own fetch notices the exchange and follows it instead of failing: it reads the
  // new medium's entry and adopts the new serial.
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);
  EXPECT_TRUE(SameName(E, Entry("ON NEW  TXT")));
  EXPECT_EQ(C.VolumeSerialNumber, 0x0BADF00Du);
}

// ---------------------------------------------------------------- new entries

TEST_F(DirTest, FullFixedRootGivesNoSpace) {
  MountFloppy(Floppy720());
  std::vector<uint32_t> Root;
  // The 720K fixed root spans 7 sectors of 16 entries, and all 112 entries are filled.
  for (uint32_t i = 0; i < 7; i++) Root.push_back(RootLBA(i));
  FillEntries(Root, 112);
  tReadDirState C;
  tFATDirectoryEntry New = Entry("NEW     TXT");
  // A fixed root cannot grow, so no space is the answer, and nothing was made dirty for the flush
  // to write.
  EXPECT_EQ(CreateNewDirEntry(FS, DiskNo, 0, &New, &C), ior_NO_SPACE);
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), 0u);
}

TEST_F(DirTest, FullSubdirectoryGrowsByOneZeroedCluster) {
  // FAT16 with two sectors per cluster, so 32 entries fill cluster 5 completely.
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000, 2));
  RawChain({5});
  FillEntries(ClusterSectors(5), 32);
  // Cluster 2, the lowest free one, is filled with 0xAA so the test can show that the new cluster
  // is zeroed before use.
  for (uint32_t i = 0; i < 2; i++) D().At(VolumeStart + ClusterLBA(2, i)).fill(0xAA);  // old contents
  tReadDirState C;
  tFATDirectoryEntry New = Entry("NEW     TXT");
  ASSERT_EQ(CreateNewDirEntry(FS, DiskNo, 5, &New, &C), ior_OK);
  // The cursor points at the new slot: first sector and first byte of cluster 2.
  EXPECT_EQ(C.CurrentClusterNo, 2u);
  EXPECT_EQ(C.CurrentSectorNo, 0u);
  EXPECT_EQ(C.SectorPosition, 0);
  ASSERT_EQ(FAT_Flush(FS), 1);
  // 5 now links to 2, 2 carries the FAT16 end mark, and 3 stays free.
  EXPECT_EQ(Raw(5), 2u);
  EXPECT_EQ(Raw(2), 0xFFFFu);
  EXPECT_EQ(Raw(3), 0u);  // exactly one cluster
  EXPECT_TRUE(SameName(RawEntry(ClusterLBA(2), 0), New));
  const tFATDirectoryEntry Zero{};
  // Every other slot of the new cluster, across both sectors, must be all zero, so a later walk
  // finds the end there.
  for (uint32_t i = 1; i < 32; i++)
    EXPECT_EQ(std::memcmp(&RawEntry(ClusterLBA(2, i / 16), i % 16), &Zero, 32), 0) << i;
}

TEST_F(DirTest, FullFAT32RootNamedAs0GrowsItsOwnChain) {
  MountHardDisk(LayoutWithClusters(ft_FAT32, 70000));
  // 16 entries fill root cluster 2 of the FAT32 volume.
  FillEntries(ClusterSectors(2), 16);
  tReadDirState C;
  tFATDirectoryEntry New = Entry("NEW     TXT");
  // Directory 0 stands for the FAT32 root, which grows like any chain: 2 links to 3, and 3 ends
  // with the FAT32 end mark.
  ASSERT_EQ(CreateNewDirEntry(FS, DiskNo, 0, &New, &C), ior_OK);
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(Raw(2), 3u);
  EXPECT_EQ(Raw(3), 0x0FFFFFFFu);
  EXPECT_TRUE(SameName(RawEntry(ClusterLBA(3), 0), New));
}

TEST_F(DirTest, FreeSlotsAreReusedBeforeGrowing) {
  MountHardDisk(LayoutWithClusters(ft_FAT16, 5000));
  RawChain({5});
  const struct {
    const char* Name;
    uint32_t Filled;       // entries filled from the start
    int Deleted;           // an entry marked deleted, or -1
    uint32_t ExpectedSlot;
  } Cases[] = {
      {"last entry free", 15, -1, 15},
      {"last entry deleted", 16, 15, 15},
      {"deleted entry before the end marker", 5, 2, 2},
  };
  for (const auto& C : Cases) {
    // Each case starts from an all-zero first sector.
    D().At(VolumeStart + ClusterLBA(5)) = Sector{};
    FillEntries(ClusterSectors(5), C.Filled);
    // 0xE5 in the first name byte marks an entry deleted.
    if (C.Deleted >= 0) RawEntry(ClusterLBA(5), C.Deleted).Name[0] = 0xE5;
    // Drops the engine's cached copy of the sector changed on disk.
    FAT_OnMediaHasChanged(FS, Drive);
    tReadDirState Cursor;
    tFATDirectoryEntry New = Entry("NEW     TXT");
    ASSERT_EQ(CreateNewDirEntry(FS, DiskNo, 5, &New, &Cursor), ior_OK) << C.Name;
    // SectorPosition is the slot's byte offset: slot 2 gives 64 and slot 15 gives 480. In the
    // third case slot 5 is the end marker, yet the deleted slot 2 before it is taken first.
    EXPECT_EQ(Cursor.SectorPosition, uint16_t(32 * C.ExpectedSlot)) << C.Name;
    EXPECT_FALSE(Cursor.IsEndReached) << C.Name;
    ASSERT_EQ(FAT_Flush(FS), 1);
    EXPECT_TRUE(SameName(RawEntry(ClusterLBA(5), C.ExpectedSlot), New)) << C.Name;
    // Cluster 5 still holds the end mark, so no cluster was added.
    EXPECT_EQ(Raw(5), 0xFFFFu) << C.Name;  // not grown
  }
}

// ---------------------------------------------------------------- slots

TEST_F(DirTest, SlotsOfAFreedAndReusedClusterAreNeverServed) {
  MountFloppy(Floppy144());
  RawChain({5});
  FillEntries(ClusterSectors(5), 3);
  tReadDirState C;
  tFATDirectoryEntry E = Entry("OLD     TXT");
  InitReadDirState(FS, &C, DiskNo, 5);
  // Writing with advance 0 leaves the cached sector of cluster 5 dirty.
  ASSERT_EQ(WriteDirEntry(FS, &C, &E, 0), ior_OK);  // a dirty slot of cluster 5

  // The directory is removed; its cluster goes to a new directory whose
  // sector is written straight to the disk.
  ASSERT_EQ(TruncateClusterChain(FS, DiskNo, 5, 0), ior_OK);
  // The reset cursor reads cluster 5 again, loading its sector into the cache after the chain was
  // freed.
  InitReadDirState(FS, &C, DiskNo, 5);
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);  // a stale listing reloads it
  // Cluster 5 is taken again as a one-cluster chain.
  ASSERT_EQ(SetFATEntry(FS, DiskNo, 5, 0xFFF), ior_OK);
  Sector Fresh{};
  reinterpret_cast<tFATDirectoryEntry*>(Fresh.data())[0] = Entry(".          ", 0x10, 5);
  // DiskWriteSectorLBA writes the new directory's sector around the directory cache, which still
  // holds the old slot.
  ASSERT_EQ(DiskWriteSectorLBA(FS, DiskNo, ClusterLBA(5), 1, Fresh.data()), ior_OK);

  InitReadDirState(FS, &C, DiskNo, 5);
  // The read has to show the new "." entry, and the later flush must not put the old dirty sector
  // back over it.
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);
  EXPECT_TRUE(SameName(E, Entry(".          ")));
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_TRUE(SameName(RawEntry(ClusterLBA(5), 0), Entry(".          ")));
}

TEST_F(DirTest, FailedWriteBackOfAnEvictedSectorFailsTheFetch) {
  MountFloppy(Floppy144());
  tReadDirState C;
  for (uint32_t i = 0; i < 4; i++) {
    InitReadDirState(FS, &C, DiskNo, 0);
    // Each pass dirties a different root sector, 0 to 3, which occupies every directory cache
    // slot.
    C.CurrentSectorNo = i;
    tFATDirectoryEntry E = Entry("DIRTY   TXT");
    // The sixth name byte carries the pass digit, so each sector can be told apart on disk.
    E.Name[5] = char('0' + i);
    ASSERT_EQ(WriteDirEntry(FS, &C, &E, 0), ior_OK);
  }
  P.FailAllWrites = true;
  InitReadDirState(FS, &C, DiskNo, 0);
  // Sector 4 is in no slot, so fetching it needs a victim whose write-back fails.
  C.CurrentSectorNo = 4;
  tFATDirectoryEntry E;
  EXPECT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_ERR_IO);
  // The failure is permanent for the cursor, and every slot stays valid and dirty, so no data is
  // dropped.
  EXPECT_TRUE(C.IsPermanentError);
  for (auto& Slot : FS->aDirCacheEntries) EXPECT_TRUE(Slot.IsValid && Slot.IsDirty);
  P.FailAllWrites = false;
  ASSERT_EQ(FAT_Flush(FS), 1);
  // Once writes work, one flush stores all four sectors.
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(RawEntry(RootLBA(i), 0).Name[5], uint8_t('0' + i)) << i;
}

TEST_F(DirTest, SectorWhoseMediumCheckFailsIsNotLoadedTwice) {
  MountFloppy(Floppy144());
  // An idle floppy makes the fetch check the medium first.
  P.IdleAnswer = 1;
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 0);
  tFATDirectoryEntry E = Entry("CHANGED TXT");
  ASSERT_EQ(WriteDirEntry(FS, &C, &E, 0), ior_OK);
  // The medium check reads sector 0 of drive 0, the boot sector, and that read fails here.
  P.FailingReads.insert({0x00, 0});
  InitReadDirState(FS, &C, DiskNo, 0);
  // The fetch fails instead of loading sector 0 from disk into a second slot beside the dirty one.
  EXPECT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_ERR_IO);
  P.FailingReads.clear();
  InitReadDirState(FS, &C, DiskNo, 0);
  ASSERT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_OK);
  // Once reads work again, the cursor gets the dirty cached contents, not the older copy on disk.
  EXPECT_TRUE(SameName(E, Entry("CHANGED TXT")));
}

TEST_F(DirTest, MisplacedCursorIsRefused) {
  MountFloppy(Floppy144());
  tReadDirState C;
  InitReadDirState(FS, &C, DiskNo, 0);
  // 33 is not a multiple of 32, so it cannot be an entry boundary.
  C.SectorPosition = 33;
  tFATDirectoryEntry E;
  EXPECT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_MEMORY_CORRUPTED);
  EXPECT_TRUE(C.IsPermanentError);
  // A cluster number outside the volume counts as damage to the file system, not corruption of the
  // cursor.
  InitReadDirState(FS, &C, DiskNo, 3000);  // beyond the volume's clusters
  EXPECT_EQ(ReadDirEntry(FS, &C, &E, 0), ior_FS_DAMAGED);
}

}  // namespace
}  // namespace enginetest
