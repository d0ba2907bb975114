/*
 * Helpers for the operation tests: they format images on the fake platform's drives, mount them on
 * the engine instance and keep the layouts so later fsck checks know each volume's size. Thin
 * wrappers around the engine's file, directory and FAT calls leave their code in R.
 * CrashAtEveryWrite rebuilds the volume once per crash point, making writes fail through the
 * platform's transfer hook. A Mount variant must run before the other helpers, since they use FS,
 * P.Drives and the saved layouts.
 */
#include "tests/engine_ops/OpsTest.h"

namespace opstest {

void OpsTest::Mount(const VolumeLayout& FloppyLayout) {
  // Kept for ExpectFsckClean and CrashAtEveryWrite, which pass its sector count to fsck.
  FloppyLayout_ = FloppyLayout;
  FormatVolume(P.Drives[0x00], 0, FloppyLayout);
  ASSERT_EQ(P.Mount(FS, {0x00}), 1);
  ASSERT_EQ(EnsureDiskValid(FS, 0), ior_OK);  // floppies mount on first use; the tests count on A: at once
}

void OpsTest::Mount(const VolumeLayout& FloppyLayout, const VolumeLayout& HardDiskLayout) {
  FloppyLayout_ = FloppyLayout, HardDiskLayout_ = HardDiskLayout;
  FormatVolume(P.Drives[0x00], 0, FloppyLayout);
  FormatHardDisk(P.Drives[0x80], HardDiskLayout);
  ASSERT_EQ(P.Mount(FS, {0x00, 0x80}), 1);
  ASSERT_EQ(EnsureDiskValid(FS, 0), ior_OK);
  ASSERT_TRUE(FS->aLogicDisks[2].IsValid);
}

void OpsTest::MountHardDisk(const VolumeLayout& Layout) {
  HardDiskLayout_ = Layout;
  FormatHardDisk(P.Drives[0x80], Layout);
  // The third argument is 2 here and in Remount when no floppy is present, the disk the header
  // names as current.
  ASSERT_EQ(P.Mount(FS, {0x80}, 2), 1);
  ASSERT_TRUE(FS->aLogicDisks[2].IsValid);
}

void OpsTest::Remount() {
  std::vector<uint8_t> Drives;
  // The images are reused as they stand, so the engine must rebuild its state from what is already
  // on the disks.
  for (const auto& [Drive, Unused] : P.Drives) Drives.push_back(Drive);
  ASSERT_EQ(P.Mount(FS, Drives, P.Drives.count(0x00) ? 0 : 2), 1);
  if (P.Drives.count(0x00)) {
    ASSERT_EQ(EnsureDiskValid(FS, 0), ior_OK);
  }
}

void OpsTest::ExpectFsckClean(int DiskNo) {
  ASSERT_EQ(FAT_Flush(FS), 1);
  bool IsClean = false;
  const std::string Output =
      DiskNo == 0 ? CheckWithFsck(P.Drives[0x00], 0, FloppyLayout_.TotalSectors, &IsClean)
                  : CheckWithFsck(P.Drives[0x80], PartitionStart, HardDiskLayout_.TotalSectors, &IsClean);
  EXPECT_TRUE(IsClean) << Output;
}

size_t OpsTest::CrashAtEveryWrite(const std::function<void()>& Prepare, const std::function<void()>& Step) {
  size_t CrashPoints = 0;
  for (size_t CrashAt = 0;; CrashAt++) {
    // Prepare must start each round from an empty drive set, so no writes from the previous crash
    // remain.
    P.Drives.clear();
    P.FailTransfer = nullptr;
    Prepare();
    if (HasFatalFailure()) return CrashPoints;
    size_t Writes = 0;
    // Writes counts every write, failed ones too: with three writes in Step and the flush, CrashAt
    // 0, 1 and 2 each crash, and CrashAt 3 ends the loop returning 3.
    P.FailTransfer = [&](const Transfer& T) { return T.IsWrite && Writes++ >= CrashAt; };
    Step();
    (void)FAT_Flush(FS);  // fails from the crash on
    P.FailTransfer = nullptr;
    // Writes no higher than CrashAt means no write failed.
    if (Writes <= CrashAt) return CrashPoints;  // every write went through: all points tried
    CrashPoints++;
    bool IsClean = false;
    const std::string Output = CheckWithFsck(P.Drives[0x00], 0, FloppyLayout_.TotalSectors, &IsClean);
    EXPECT_TRUE(IsAtWorstLostClusters(Output)) << "crash at write " << CrashAt << ":\n" << Output;
  }
}

void OpsTest::WriteFile(const char* pPath, const std::vector<uint8_t>& Data) {
  tFATFile File{};
  // On a failed open or write the helper returns early, leaving the code in R for the test to
  // check.
  if (!FAT_fopen(FS, &R, &File, pPath, "wb")) return;
  const size_t Written = FAT_fwrite(FS, &R, Data.data(), 1, Data.size(), &File);
  if (R != ior_OK) return;
  EXPECT_EQ(Written, Data.size());
  FAT_fclose(FS, &R, &File);
}

std::vector<uint8_t> OpsTest::ReadFile(const char* pPath) {
  tFATFile File{};
  std::vector<uint8_t> Data;
  if (!FAT_fopen(FS, &R, &File, pPath, "rb")) return Data;
  // The buffer is sized from the size the open reported, then trimmed to the count actually read.
  Data.resize(File.FileSize);
  const size_t Read = FAT_fread(FS, &R, Data.data(), 1, Data.size(), &File);
  EXPECT_EQ(R, ior_OK);
  Data.resize(Read);
  EXPECT_EQ(FAT_fclose(FS, &R, &File), 1);
  return Data;
}

tIORes OpsTest::Lookup(const char* pPath, tFindDirEntryRes* pFound) {
  tFindDirEntryRes Found;
  const tIORes Res = FindDirectoryEntry(FS, pPath, &Found);
  if (pFound) *pFound = Found;
  return Res;
}

std::vector<uint32_t> OpsTest::Chain(int DiskNo, uint32_t FirstClusterNo) {
  std::vector<uint32_t> Clusters;
  const tFATType Type = FS->aLogicDisks[DiskNo].FATType;
  // Stops at the first entry that is not a cluster number, such as an end mark; the 100000 cap
  // ends a chain that loops.
  for (uint32_t c = FirstClusterNo; c != 0 && Clusters.size() < 100000;) {
    Clusters.push_back(c);
    uint32_t Next = 0;
    EXPECT_EQ(GetFATEntry(FS, uint8_t(DiskNo), c, &Next), ior_OK);
    if (GetFATEntryType(Type, Next) != fet_CLUSTER) break;
    c = Next;
  }
  return Clusters;
}

uint32_t OpsTest::FreeClusters(int DiskNo) {
  uint32_t Count = 0;
  EXPECT_EQ(GetFreeFATEntriesCount(FS, uint8_t(DiskNo), &Count), ior_OK);
  return Count;
}

std::vector<std::string> OpsTest::List(const char* pPath) {
  std::vector<std::string> Names;
  tReadDirState Dir;
  if (!FAT_opendir(FS, &R, pPath, &Dir)) return Names;
  tFATDirectoryEntry Entry;
  char aName[13];
  while (FAT_readdir(FS, &R, &Dir, &Entry)) Names.push_back(DirEntryNameToASCIIZ(&Entry, aName));
  // Any code other than ior_NO_MORE_FILES means the listing stopped on an error.
  EXPECT_EQ(R, ior_NO_MORE_FILES);
  return Names;
}

std::vector<uint8_t> Pattern(size_t Size, size_t Offset) {
  std::vector<uint8_t> Data(Size);
  // 251 does not divide 512, so each sector gets a different byte sequence; with Offset 5, byte
  // 250 is 255 % 251 = 4.
  for (size_t k = 0; k < Size; k++) Data[k] = uint8_t((Offset + k) % 251);
  return Data;
}

}  // namespace opstest
