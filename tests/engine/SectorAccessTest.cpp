// Sector access inside a volume: bounds, mounting on first use, failure
// counting and floppy exchanges.
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

// Fixture for transfers on volumes mounted from fake drives; Buf holds three sectors, the largest
// count any test here transfers.
class SectorAccessTest : public EngineTest {
 protected:
  Sector Buf[3];

  // Loads one FAT window and one root directory sector and changes both.
  void MakeDirtySlots() {
    // Cluster 10 gets 0x123 only in a FAT cache slot, which stays dirty; the read-change test
    // later shows that it never reaches a drive.
    ASSERT_EQ(SetFATEntry(FS, DiskNo, 10, 0x123), ior_OK);
    tReadDirState Cursor;
    // Cluster 0 opens the root directory, so the written entry dirties a directory cache slot as
    // well.
    InitReadDirState(FS, &Cursor, DiskNo, 0);
    tFATDirectoryEntry Entry{};
    Entry.Name[0] = 'X';
    ASSERT_EQ(WriteDirEntry(FS, &Cursor, &Entry, 0), ior_OK);
  }
  // Counts valid FAT and directory cache slots together; after a detected medium change both
  // caches must be emptied, giving 0.
  int ValidSlots() {
    int N = 0;
    for (auto& S : FS->aFATCacheEntries) N += S.IsValid;
    for (auto& S : FS->aDirCacheEntries) N += S.IsValid;
    return N;
  }
  // Another floppy in drive 0x00: same layout, another serial number.
  void ExchangeFloppy(uint32_t NewSerial) {
    // Copying the fixture's layout keeps the geometry, so only the serial number tells the two
    // media apart; replacing the FakeDrive drops every sector of the old medium.
    VolumeLayout Other = Layout;
    Other.Serial = NewSerial;
    P.Drives[0x00] = FakeDrive{};
    FormatVolume(P.Drives[0x00], 0, Other);
  }
};

// Floppy144 has 2880 sectors (0 to 2879), so a one-sector read of 2879 fits and a two-sector read
// there overruns by one.
TEST_F(SectorAccessTest, TransfersStayInsideTheVolume) {
  MountFloppy(Floppy144());
  const size_t Before = P.Log.size();
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 2879, 1, Buf), ior_OK);
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 2879, 2, Buf), ior_FS_DAMAGED);
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 2880, 1, Buf), ior_FS_DAMAGED);
  // Start 0xFFFFFFFF plus 3 sectors wraps around 32 bits, and it must still be refused.
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 0xFFFFFFFF, 3, Buf), ior_FS_DAMAGED);
  EXPECT_EQ(DiskWriteSectorLBA(FS, 0, 2880, 1, Buf), ior_FS_DAMAGED);
  // Only the first read reaches the drive: refused transfers are caught before any I/O and are not
  // counted as errors either.
  EXPECT_EQ(P.Log.size(), Before + 1);
  EXPECT_EQ(Disk().MiscErrorsCount, 0u);
}

TEST_F(SectorAccessTest, PartitionTransfersAreOffsetByTheVolumeStart) {
  MountHardDisk(Floppy144());
  P.Log.clear();
  // The volume sits at PartitionStart on drive 0x80, so volume LBA 5 is sent as PartitionStart + 5
  // with the count unchanged.
  EXPECT_EQ(DiskReadSectorLBA(FS, DiskNo, 5, 3, Buf), ior_OK);
  ASSERT_EQ(P.Log.size(), 1u);
  EXPECT_EQ(P.Log[0].LBA, PartitionStart + 5);
  EXPECT_EQ(P.Log[0].Count, 3);
  EXPECT_TRUE(P.Log[0].HasBPB);
}

TEST_F(SectorAccessTest, FailedTransfersAreCounted) {
  MountHardDisk(Floppy144());
  // Fails exactly the drive sectors behind volume LBAs 40 and 41, so each transfer hits one
  // failure.
  P.FailingReads.insert({0x80, PartitionStart + 40});
  P.FailingWrites.insert({0x80, PartitionStart + 41});
  EXPECT_EQ(DiskReadSectorLBA(FS, DiskNo, 40, 1, Buf), ior_ERR_IO);
  EXPECT_EQ(DiskWriteSectorLBA(FS, DiskNo, 41, 1, Buf), ior_ERR_IO);
  // A failed read and a failed write each add one to the disk's MiscErrorsCount.
  EXPECT_EQ(Disk().MiscErrorsCount, 2u);
}

TEST_F(SectorAccessTest, FloppyIsMountedOnFirstRead) {
  FormatVolume(P.Drives[0x00], 0, Floppy144());
  // Registering the drive does not mount it: logic disk 0 stays invalid until its first transfer.
  ASSERT_EQ(P.Mount(FS, {0x00}), 1);
  EXPECT_FALSE(FS->aLogicDisks[0].IsValid);
  // Sector 19 is the first root directory sector (1 reserved + 2 × 9 FAT sectors); the read mounts
  // the volume first.
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_OK);
  EXPECT_TRUE(FS->aLogicDisks[0].IsValid);
  // 2880 − 33 data-start sectors = 2847 clusters, below 4085, hence FAT12.
  EXPECT_EQ(FS->aLogicDisks[0].FATType, ft_FAT12);
}

TEST_F(SectorAccessTest, EmptyFloppyDriveFailsAfterFiveMountAttempts) {
  P.Drives[0x00].SectorsCount = 0;  // no medium: every read fails
  ASSERT_EQ(P.Mount(FS, {0x00}), 1);
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 0, 1, Buf), ior_ERR_IO);
  // Mounting reads drive sector 0 five times before giving up, and these failures are not added to
  // MiscErrorsCount.
  EXPECT_EQ(P.CountReadsOf(0x00, 0), 5u);
  EXPECT_EQ(FS->aLogicDisks[0].MiscErrorsCount, 0u);
}

TEST_F(SectorAccessTest, WriteNeverMountsAFloppy) {
  FormatVolume(P.Drives[0x00], 0, Floppy144());
  ASSERT_EQ(P.Mount(FS, {0x00}), 1);
  // A write to an unmounted floppy fails at once with no transfer logged, so only a read can bring
  // the volume in.
  EXPECT_EQ(DiskWriteSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED);
  EXPECT_TRUE(P.Log.empty());
}

TEST_F(SectorAccessTest, ExchangedFloppyIsSeenOnRead) {
  MountFloppy(Floppy144());
  P.IdleAnswer = 1;  // every transfer checks the medium
  MakeDirtySlots();
  ExchangeFloppy(0x0BADF00D);
  P.Log.clear();
  // Reading after the exchange reports the change instead of returning data.
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED);
  EXPECT_EQ(ValidSlots(), 0);  // dropped, dirty ones unwritten
  EXPECT_EQ(P.CountWrites(), 0u);
  // The disk is remounted from the new medium, whose serial number it now carries.
  EXPECT_TRUE(Disk().IsValid);
  EXPECT_EQ(Disk().VolumeSerialNumber, 0x0BADF00Du);
  EXPECT_EQ(Disk().MiscErrorsCount, 1u);  // counted on the remounted disk
  // The flush has nothing left to write, and FAT entry 10 on the new floppy stays 0.
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), 0u);
  EXPECT_EQ(Raw(10), 0u);
}

TEST_F(SectorAccessTest, ExchangedFloppyIsSeenBeforeAWrite) {
  MountFloppy(Floppy144());
  P.IdleAnswer = 1;
  MakeDirtySlots();
  ExchangeFloppy(0x0BADF00D);
  P.Log.clear();
  // The change is detected before the write goes out, so nothing lands on the new medium and both
  // caches are dropped.
  EXPECT_EQ(DiskWriteSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED);
  EXPECT_EQ(P.CountWrites(), 0u);
  EXPECT_EQ(ValidSlots(), 0);
  EXPECT_EQ(Disk().VolumeSerialNumber, 0x0BADF00Du);
}

TEST_F(SectorAccessTest, RecentlyUsedFloppyIsNotChecked) {
  MountFloppy(Floppy144());
  // With no idle answer the medium is not checked, so the boot sector is not read again and the
  // new floppy goes unnoticed.
  P.IdleAnswer = 0;
  ExchangeFloppy(0x0BADF00D);
  P.Log.clear();
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_OK);  // unnoticed
  EXPECT_EQ(P.CountReadsOf(0x00, 0), 0u);
  EXPECT_EQ(Disk().VolumeSerialNumber, Layout.Serial);
  // Until the drive itself reports the change.
  P.MediaChangedReports[0x00] = 1;
  EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED);
  EXPECT_EQ(Disk().VolumeSerialNumber, 0x0BADF00Du);
}

TEST_F(SectorAccessTest, ChangeReportedByAHardDiskRemountsAllItsVolumes) {
  FakeDrive& D = P.Drives[0x80];
  const VolumeLayout S = Floppy144();
  // Two partitions of floppy size at sectors 100 and 5000, mounted as logic disks 2 and 3.
  WritePartitionTable(D, 0, {{0x06, 100, S.TotalSectors, 0x80}, {0x06, 5000, S.TotalSectors}});
  FormatVolume(D, 100, S);
  FormatVolume(D, 5000, S);
  ASSERT_EQ(P.Mount(FS, {0x80}), 1);
  ASSERT_TRUE(FS->aLogicDisks[2].IsValid && FS->aLogicDisks[3].IsValid);
  // The serial numbers are changed in place, so only a remount can show the new values.
  D.As<tFATBootSector>(100).BPB.BPB2.FAT1x.VolumeSerialNumber = 111;
  D.As<tFATBootSector>(5000).BPB.BPB2.FAT1x.VolumeSerialNumber = 222;
  P.MediaChangedReports[0x80] = 1;
  // The report comes during a transfer on disk 3, yet disk 2 is remounted too, as its serial
  // shows.
  EXPECT_EQ(DiskReadSectorLBA(FS, 3, 19, 1, Buf), ior_ERR_MEDIA_CHANGED);
  EXPECT_EQ(FS->aLogicDisks[2].VolumeSerialNumber, 111u);
  EXPECT_EQ(FS->aLogicDisks[3].VolumeSerialNumber, 222u);
}

TEST_F(SectorAccessTest, DamagedNewMediumLeavesTheDiskInvalidAndRefusesWrites) {
  const struct {
    const char* Name;
    uint32_t Offset;  // byte of the new boot sector that is damaged
    uint8_t Value;
  } Cases[] = {
      {"no boot signature", 510, 0x00},
      {"zero sectors per cluster", 13, 0x00},  // read unchecked by the medium test first
  };
  for (const auto& C : Cases) {
    // Clearing the drives lets each case start from a newly formatted floppy.
    P.Drives.clear();
    MountFloppy(Floppy144());
    P.IdleAnswer = 1;
    ExchangeFloppy(0x0BADF00D);
    // The damage goes into the new medium's boot sector (drive sector 0) after the exchange.
    P.Drives[0x00].At(0)[C.Offset] = C.Value;
    EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED) << C.Name;
    EXPECT_FALSE(Disk().IsValid) << C.Name;
    EXPECT_EQ(DiskWriteSectorLBA(FS, 0, 19, 1, Buf), ior_ERR_MEDIA_CHANGED) << C.Name;
    // With the disk invalid, the next read tries to mount five times and then reports the volume
    // damaged.
    EXPECT_EQ(DiskReadSectorLBA(FS, 0, 19, 1, Buf), ior_FS_DAMAGED) << C.Name;  // five mount attempts
  }
}

}  // namespace
}  // namespace enginetest
