// Entries that another system gave a long name: deleting the entry (unlink,
// rmdir) deletes its long-name parts too, and nothing else.
#include <cstring>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

// The checksum of an 11-byte short name that the long-name parts carry.
uint8_t ShortNameChecksum(const char* pShort11) {
  uint8_t Sum = 0;
  for (int i = 0; i < 11; i++) Sum = uint8_t((Sum >> 1) + ((Sum & 1) << 7) + uint8_t(pShort11[i]));
  return Sum;
}

// The long-name parts for LongName, in the order they are stored (the last
// part first), each carrying the checksum of Short11.
std::vector<tFATDirectoryEntry> LongNameParts(const std::string& LongName, const char* pShort11) {
  std::vector<uint16_t> Chars(LongName.begin(), LongName.end());
  Chars.push_back(0);
  while (Chars.size() % 13) Chars.push_back(0xFFFF);
  const size_t Count = Chars.size() / 13;
  std::vector<tFATDirectoryEntry> Parts;
  for (size_t n = Count; n >= 1; n--) {
    uint8_t Raw[32] = {};
    Raw[0] = uint8_t(n | (n == Count ? 0x40 : 0));
    Raw[11] = 0x0F;
    Raw[13] = ShortNameChecksum(pShort11);
    static const int kCharOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; i++) {
      const uint16_t c = Chars[(n - 1) * 13 + i];
      Raw[kCharOffsets[i]] = uint8_t(c), Raw[kCharOffsets[i] + 1] = uint8_t(c >> 8);
    }
    tFATDirectoryEntry Part;
    std::memcpy(&Part, Raw, 32);
    Parts.push_back(Part);
  }
  return Parts;
}

class LongNameTest : public OpsTest {
 protected:
  // Root entries 0-2: ALPHA's two parts and its file. 3-13: plain files.
  // 14-16: BRAVO's three parts, across the end of the root's first sector;
  // 17: its file. Then CHARLIE, a directory with a long name.
  void SetUp() override { Populate(); }

  void Populate() {
    Mount(Floppy144());
    AddLongNamed("Alpha long name.txt", "ALPHAL~1TXT", "ALPHAL~1.TXT");
    for (int i = 0; i < 11; i++) WriteFile(("F" + std::to_string(i)).c_str(), {});
    AddLongNamed("Bravo has a rather long name.txt", "BRAVOH~1TXT", "BRAVOH~1.TXT");
    for (const tFATDirectoryEntry& Part : LongNameParts("Charlie directory", "CHARLI~1   ")) AddEntry(Part);
    ASSERT_TRUE(Mkdir("CHARLI~1"));
    ExpectFsckClean();
  }

  void AddEntry(const tFATDirectoryEntry& Entry) {
    tReadDirState State;
    ASSERT_EQ(CreateNewDirEntry(FS, 0, 0, &Entry, &State), ior_OK);
  }
  void AddLongNamed(const std::string& LongName, const char* pShort11, const char* pShortName) {
    for (const tFATDirectoryEntry& Part : LongNameParts(LongName, pShort11)) AddEntry(Part);
    WriteFile(pShortName, Pattern(700));
  }
  // First byte of root entry i, as on the disk.
  uint8_t RootEntryMark(int i) {
    return P.Drives[0x00].Get(FloppyLayout_.FirstDataSector() - FloppyLayout_.RootDirSectors() + i / 16)[i % 16 * 32];
  }
};

TEST_F(LongNameTest, DeletingAnEntryDeletesItsLongNameParts) {
  ASSERT_EQ(RootEntryMark(14), 0x40 | 3);
  const struct {
    const char* pPath;
    bool IsDir;
    int FirstPart, Entry;  // root entries: the long-name parts, then the entry
  } kCases[] = {
      {"CHARLI~1", true, 18, 20},
      {"BRAVOH~1.TXT", false, 14, 17},  // parts in the sector before the entry's
      {"ALPHAL~1.TXT", false, 0, 2},    // parts from the root's first entry
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(c.IsDir ? Rmdir(c.pPath) : FAT_unlink(FS, &R, c.pPath)) << c.pPath << " " << R;
    ASSERT_EQ(FAT_Flush(FS), 1);
    for (int i = c.FirstPart; i <= c.Entry; i++) EXPECT_EQ(RootEntryMark(i), 0xE5) << c.pPath << " entry " << i;
    if (c.FirstPart > 0) {
      EXPECT_NE(RootEntryMark(c.FirstPart - 1), 0xE5) << "the entry before the parts stays";
    }
    ExpectFsckClean();
  }
}

// The parts go after the entry: a crash leaves at worst parts of no entry,
// which fsck.fat deletes by itself.
TEST_F(LongNameTest, ACrashWhileDeletingLeavesAtWorstPartsOfNoEntry) {
  CrashAtEveryWrite([&] { Populate(); }, [&] { (void)FAT_unlink(FS, &R, "BRAVOH~1.TXT"); });
}

// Parts that carry another checksum belong to another name: they stay.
TEST_F(LongNameTest, PartsOfAnotherNameStay) {
  // ALPHA's entry renamed behind its parts' back: they no longer belong to it.
  tFindDirEntryRes Found = FileEntry("ALPHAL~1.TXT");
  std::memcpy(Found.DirEntry.Name, "ALPHAX~1", 8);
  ASSERT_EQ(WriteDirEntry(FS, &Found.ReadDirState, &Found.DirEntry, 0), ior_OK);
  ASSERT_TRUE(FAT_unlink(FS, &R, "ALPHAX~1.TXT"));
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(RootEntryMark(0), 0x40 | 2);
  EXPECT_EQ(RootEntryMark(1), 1);
  EXPECT_EQ(RootEntryMark(2), 0xE5);
}

}  // namespace
}  // namespace opstest
