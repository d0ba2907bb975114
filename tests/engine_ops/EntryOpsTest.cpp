// Entry operations and volume statistics: unlink, access, stat, chmod,
// utime and statvfs.
#include <cstring>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

// Each test starts on a freshly mounted Floppy144 volume with a directory, a 1500-byte file in
// three 512-byte clusters, an empty file with none, a five-byte read-only file and a root volume
// label; the cluster counts below rest on exactly this set.
class EntryOpsTest : public OpsTest {
 protected:
  void SetUp() override {
    Mount(Floppy144());
    ASSERT_TRUE(Mkdir("DIR"));
    WriteFile("FILE", Pattern(1500));
    WriteFile("EMPTY", {});
    WriteFile("RDONLY", Pattern(5));
    ASSERT_TRUE(FAT_chmod(FS, &R, "RDONLY", mt_S_IRUSR));
    // The label is a bare 11-byte name with only dea_VOLUME_ID set, created through the engine's
    // own entry creation so it occupies a real root slot that lookups find but file operations
    // refuse.
    tFATDirectoryEntry Label{};
    std::memcpy(Label.Name, "MYLABEL    ", 11);
    Label.Attribute = dea_VOLUME_ID;
    tReadDirState State;
    ASSERT_EQ(CreateNewDirEntry(FS, 0, 0, &Label, &State), ior_OK);
    // The boot sector names the same label, as fsck.fat wants it.
    std::memcpy(P.Drives[0x00].At(0).data() + 43, "MYLABEL    ", 11);
  }

  tFATFileStatus Stat(const char* pPath) {
    tFATFileStatus Status{};
    EXPECT_TRUE(FAT_stat(FS, &R, pPath, &Status)) << pPath << " " << R;
    return Status;
  }
};

TEST_F(EntryOpsTest, Unlink) {
  const uint32_t FreeBefore = FreeClusters();
  // The record is listed before the open because the engine learns which files are open only
  // through the platform's open-file search; without the listing unlink could not refuse "OPEN".
  tFATFile Open{};
  P.OpenFiles = {&Open};
  WriteFile("OPEN", Pattern(10));
  ASSERT_TRUE(FAT_fopen(FS, &R, &Open, "OPEN", "rb"));
  const struct {
    const char* pPath;
    tIORes Res;
  } kCases[] = {
      {"DIR", ior_DIR_FOUND},      {"\\", ior_DIR_FOUND},      {".", ior_DIR_FOUND},
      {"MYLABEL", ior_PROHIBITED}, {"RDONLY", ior_PROHIBITED}, {"OPEN", ior_PROHIBITED},
      {"MISSING", ior_NOT_FOUND},  {"X\\Y", ior_BAD_NAME},     {nullptr, ior_INVALID_ARGUMENT},
      {"FILE", ior_OK},            {"FILE", ior_NOT_FOUND},    {"EMPTY", ior_OK},
  };
  // The rows run in order on one volume: "FILE" succeeds once and then gives ior_NOT_FOUND, so
  // reordering the table changes the expected results.
  for (const auto& c : kCases) {
    EXPECT_EQ(FAT_unlink(FS, &R, c.pPath), c.Res == ior_OK) << (c.pPath ? c.pPath : "(none)");
    EXPECT_EQ(R, c.Res) << (c.pPath ? c.pPath : "(none)");
  }
  // Trace: FILE frees ceil(1500 / 512) = 3 clusters, EMPTY frees none, and OPEN's 10 bytes took
  // one after FreeBefore was read.
  EXPECT_EQ(FreeClusters(), FreeBefore + 3 - 1) << "FILE's three clusters back, OPEN's one taken";
  ASSERT_TRUE(FAT_fclose(FS, &R, &Open));
  EXPECT_TRUE(FAT_unlink(FS, &R, "OPEN")) << "closed: it can go";
  EXPECT_EQ(List("\\"), (std::vector<std::string>{"DIR", "RDONLY", "MYLABEL"}));
  ExpectFsckClean();
}

// AllowedModes 0x33 sets bits 0, 1, 4 and 5, so RDONLY and the root pass those modes and fail 2,
// 3, 6 and 7; 0x01 lets the label pass mode 0 only.
TEST_F(EntryOpsTest, Access) {
  const struct {
    const char* pPath;
    uint8_t AllowedModes;  // bit m: mode m (0 to 7) allowed
    tIORes Missing;        // ior_OK when the entry exists
  } kCases[] = {
      {"FILE", 0xFF, ior_OK},   {"DIR", 0xFF, ior_OK},     {"RDONLY", 0x33, ior_OK},  // no W (2, 3, 6, 7)
      {"\\", 0x33, ior_OK},     {"MYLABEL", 0x01, ior_OK},                              // existence only
      {"MISSING", 0, ior_NOT_FOUND}, {"X\\Y", 0, ior_BAD_NAME},
  };
  for (const auto& c : kCases) {
    for (tAccessMode Mode = 0; Mode < 8; Mode++) {
      // A missing or malformed path fails every mode, mode 0 included.
      const bool IsAllowed = c.Missing == ior_OK && (c.AllowedModes >> Mode & 1);
      EXPECT_EQ(FAT_access(FS, &R, c.pPath, Mode), IsAllowed) << c.pPath << " mode " << Mode;
      EXPECT_EQ(R, c.Missing != ior_OK ? c.Missing : IsAllowed ? ior_OK : ior_PROHIBITED) << c.pPath << " " << Mode;
    }
  }
}

// The root has no entry of its own, yet reports a read-only directory of size 0 at the earliest
// FAT time; year*10000 + month*100 + day packs the date, so 19800101 is year 1980, month 1, day 1.
TEST_F(EntryOpsTest, StatReportsSizeAttributeAndTime) {
  tFATFileStatus s = Stat("\\");
  EXPECT_EQ(s.DiskNo, 0);
  EXPECT_EQ(s.FileSize, 0u);
  EXPECT_EQ(s.Attribute, dea_DIRECTORY | dea_READ_ONLY);
  EXPECT_EQ(s.Year * 10000 + s.Month * 100 + s.Day, 19800101u);
  EXPECT_EQ(s.Hour + s.Minute + s.Second, 0u);

  s = Stat("FILE");
  EXPECT_EQ(s.FileSize, 1500u);
  EXPECT_EQ(s.Attribute, dea_ARCHIVE);
  // FILE was written under the fake Clock's default time; 134558 is 13:45:58, an even second that
  // FAT's two-second resolution keeps.
  EXPECT_EQ(s.Year * 10000 + s.Month * 100 + s.Day, 20040229u);
  EXPECT_EQ(s.Hour * 10000 + s.Minute * 100 + s.Second, 134558u);
  EXPECT_EQ(Stat("DIR").Attribute, dea_DIRECTORY);
  EXPECT_EQ(Stat("RDONLY").Attribute, dea_ARCHIVE | dea_READ_ONLY);
  EXPECT_EQ(Stat("MYLABEL").Attribute, dea_VOLUME_ID);

  tFATFileStatus Untouched{};
  EXPECT_FALSE(FAT_stat(FS, &R, "MISSING", &Untouched));
  EXPECT_EQ(R, ior_NOT_FOUND);
  EXPECT_FALSE(FAT_stat(FS, &R, "FILE", nullptr));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
}

// Only mt_S_IWUSR decides: without it the read-only attribute is set, with it cleared; 0x40 leaves
// FILE read-only while 0x80 below makes it writable, and the root refuses any change.
TEST_F(EntryOpsTest, ChmodTogglesOnlyTheReadOnlyBit) {
  const struct {
    const char* pPath;
    tModeT Mode;
    tIORes Res;
    uint8_t Attribute;  // after the call
  } kCases[] = {
      {"FILE", mt_S_IRUSR | mt_S_IXUSR, ior_OK, dea_ARCHIVE | dea_READ_ONLY},
      {"FILE", 0x40, ior_OK, dea_ARCHIVE | dea_READ_ONLY},
      {"FILE", mt_S_IWUSR, ior_OK, dea_ARCHIVE},
      {"DIR", 0, ior_OK, dea_DIRECTORY | dea_READ_ONLY},
      {"DIR", mt_S_IRWXU, ior_OK, dea_DIRECTORY},
      {"\\", mt_S_IRWXU, ior_PROHIBITED, dea_DIRECTORY | dea_READ_ONLY},
      {"MISSING", mt_S_IRWXU, ior_NOT_FOUND, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FAT_chmod(FS, &R, c.pPath, c.Mode), c.Res == ior_OK) << c.pPath << " " << c.Mode;
    EXPECT_EQ(R, c.Res) << c.pPath;
    if (c.Res != ior_NOT_FOUND) {
      EXPECT_EQ(Stat(c.pPath).Attribute, c.Attribute) << c.pPath << " " << c.Mode;
    }
  }
  // Read-only files refuse writing opens until made writable again.
  ASSERT_TRUE(FAT_chmod(FS, &R, "FILE", 0x40));
  tFATFile File{};
  for (const char* pMode : {"wb", "rb+"}) {
    EXPECT_EQ(FAT_fopen(FS, &R, &File, "FILE", pMode), nullptr);
    EXPECT_EQ(R, ior_PROHIBITED);
  }
  ASSERT_TRUE(FAT_chmod(FS, &R, "FILE", 0x80));
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE", "rb+"));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));

  // A change of nothing writes nothing.
  ASSERT_EQ(FAT_Flush(FS), 1);
  // Flushing first empties pending cached writes, so any write counted afterwards comes from the
  // chmod, which changes nothing on an already writable FILE.
  const size_t Writes = P.CountWrites();
  EXPECT_TRUE(FAT_chmod(FS, &R, "FILE", mt_S_IRWXU));
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), Writes);
  ExpectFsckClean();
}

// FAT keeps seconds in two-second units, so 59 is stored as 58; 1980 and 2107 are the first and
// last years its seven-bit year field holds.
TEST_F(EntryOpsTest, UtimeSetsOnlyTheWriteTime) {
  tFindDirEntryRes Before;
  ASSERT_EQ(Lookup("FILE", &Before), ior_FILE_FOUND);
  const struct {
    uint Y, M, D, h, m, s;
    uint ExpectedSecond;
  } kTimes[] = {{2107, 12, 31, 23, 59, 58, 58}, {1980, 1, 1, 0, 0, 0, 0}, {2004, 2, 29, 13, 45, 59, 58}};
  for (const auto& t : kTimes) {
    ASSERT_TRUE(FAT_utime(FS, &R, "FILE", t.Y, t.M, t.D, t.h, t.m, t.s));
    const tFATFileStatus s = Stat("FILE");
    EXPECT_EQ(s.Year, t.Y);
    EXPECT_EQ(s.Month, t.M);
    EXPECT_EQ(s.Day, t.D);
    EXPECT_EQ(s.Hour, t.h);
    EXPECT_EQ(s.Minute, t.m);
    EXPECT_EQ(s.Second, t.ExpectedSecond) << "rounded down to even";
  }
  tFindDirEntryRes After;
  ASSERT_EQ(Lookup("FILE", &After), ior_FILE_FOUND);
  // With the write stamp copied back, the rest of the entry must match byte for byte: utime leaves
  // attribute, size, cluster and other stamps alone.
  After.DirEntry.LastWriteDate = Before.DirEntry.LastWriteDate;
  After.DirEntry.LastWriteTime = Before.DirEntry.LastWriteTime;
  EXPECT_EQ(std::memcmp(&After.DirEntry, &Before.DirEntry, sizeof(tFATDirectoryEntry)), 0) << "nothing else changed";

  ASSERT_TRUE(FAT_utime(FS, &R, "DIR", 2000, 6, 15, 12, 0, 0));
  EXPECT_EQ(Stat("DIR").Year, 2000u);
  const struct {
    const char* pPath;
    tIORes Res;
  } kRefused[] = {{"\\", ior_PROHIBITED}, {"RDONLY", ior_PROHIBITED}, {"MISSING", ior_NOT_FOUND}};
  for (const auto& c : kRefused) {
    EXPECT_FALSE(FAT_utime(FS, &R, c.pPath, 2107, 12, 31, 23, 59, 58)) << c.pPath;
    EXPECT_EQ(R, c.Res) << c.pPath;
  }
}

// Whether FILE is open for writing or reading, the listed record blocks utime, chmod and unlink;
// after the last close all three succeed, unlink last because it removes the entry.
TEST_F(EntryOpsTest, AnOpenFileRefusesChmodUtimeAndUnlink) {
  tFATFile Open{};
  P.OpenFiles = {&Open};
  for (const char* pMode : {"wb", "rb"}) {
    ASSERT_TRUE(FAT_fopen(FS, &R, &Open, "FILE", pMode));
    EXPECT_FALSE(FAT_utime(FS, &R, "FILE", 1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(R, ior_PROHIBITED) << pMode;
    EXPECT_FALSE(FAT_chmod(FS, &R, "FILE", mt_S_IRWXU));
    EXPECT_EQ(R, ior_PROHIBITED) << pMode;
    EXPECT_FALSE(FAT_unlink(FS, &R, "FILE"));
    EXPECT_EQ(R, ior_PROHIBITED) << pMode;
    ASSERT_TRUE(FAT_fclose(FS, &R, &Open));
  }
  EXPECT_TRUE(FAT_chmod(FS, &R, "FILE", mt_S_IRWXU));
  EXPECT_TRUE(FAT_utime(FS, &R, "FILE", 1980, 1, 1, 0, 0, 0));
  EXPECT_TRUE(FAT_unlink(FS, &R, "FILE"));
}

TEST_F(EntryOpsTest, Statvfs) {
  tFATFSStatus s;
  ASSERT_TRUE(FAT_statvfs(FS, &R, "\\", &s));
  EXPECT_EQ(s.ClusterSize, 512u);
  // Floppy144's 2880 sectors less one reserved, two nine-sector FATs and 14 root sectors leave
  // 2847 one-sector clusters.
  EXPECT_EQ(s.TotalClusterCount, 2847u);
  // FILE 3 clusters, DIR 1, RDONLY 1.
  EXPECT_EQ(s.TotalFreeClusterCount, 2847u - 5);
  for (const char* pPath : {"A:\\", "DIR", "FILE", "a:"}) {
    tFATFSStatus t;
    ASSERT_TRUE(FAT_statvfs(FS, &R, pPath, &t)) << pPath;
    EXPECT_EQ(std::memcmp(&s, &t, sizeof(s)), 0) << pPath;
  }
  const struct {
    const char* pPath;
    tIORes Res;
  } kFailures[] = {{"MISSING", ior_NOT_FOUND}, {"B:\\", ior_BAD_NAME}, {"X\\Y", ior_BAD_NAME}};
  for (const auto& c : kFailures) {
    // Filling with 0x55 shows each failure clears the status to zero rather than leaving it as it
    // was.
    std::memset(&s, 0x55, sizeof(s));
    EXPECT_FALSE(FAT_statvfs(FS, &R, c.pPath, &s)) << c.pPath;
    EXPECT_EQ(R, c.Res) << c.pPath;
    EXPECT_EQ(s.ClusterSize | s.TotalClusterCount | s.TotalFreeClusterCount, 0u) << "left all zero";
  }
}

// Drive 0x00 holds a freshly formatted Floppy720 volume and drive 0x01 has no sectors, so every
// read of it fails in the fake transfer with ior_ERR_IO.
TEST(StatvfsMounting, AFloppyIsMountedOnFirstUseOrReportsItsReadError) {
  FakePlatform P;
  auto Owner = std::make_unique<tFATFS>();
  tFATFS* FS = Owner.get();
  FormatVolume(P.Drives[0x00], 0, Floppy720());
  P.Drives[0x01].SectorsCount = 0;  // a drive whose medium cannot be read
  ASSERT_EQ(P.Mount(FS, {0x00, 0x01}), 1);
  ASSERT_FALSE(FS->aLogicDisks[0].IsValid) << "floppies are mounted on first use";
  tIORes R;
  tFATFSStatus s;
  ASSERT_TRUE(FAT_statvfs(FS, &R, "A:\\", &s));
  EXPECT_EQ(s.ClusterSize, 1024u);
  EXPECT_EQ(s.TotalFreeClusterCount, s.TotalClusterCount);
  // The existing but unreadable drive yields its read error, ior_ERR_IO, not ior_BAD_NAME.
  EXPECT_FALSE(FAT_statvfs(FS, &R, "B:\\", &s));
  EXPECT_EQ(R, ior_ERR_IO);
}

// A full disk still takes empty files in the free slots of a directory's
// first cluster, but cannot grow the directory.
TEST_F(EntryOpsTest, FullDiskTakesEmptyFilesUntilTheDirectoryMustGrow) {
  ASSERT_TRUE(Mkdir("level1"));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "huge0000", "wb"));
  tFATFSStatus s;
  ASSERT_TRUE(FAT_statvfs(FS, &R, "\\", &s));
  // Seeking a new "wb" file to free clusters times cluster size grows it until no cluster is left;
  // level1 already holds its one cluster.
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, s.TotalFreeClusterCount * s.ClusterSize));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  uint Created = 0;
  for (;; Created++) {
    if (!FAT_fopen(FS, &R, &File, ("level1\\" + std::to_string(Created)).c_str(), "wb")) break;
    ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  }
  // The fifteenth file would need a second directory cluster, and none is free.
  EXPECT_EQ(R, ior_NO_SPACE);
  EXPECT_EQ(Created, 14u);  // 16 entries, "." and ".." take two
  std::vector<std::string> Expected = {".", ".."};
  for (uint i = 0; i < Created; i++) Expected.push_back(std::to_string(i));
  EXPECT_EQ(List("level1"), Expected);
  ExpectFsckClean();
  // Removing every file and the directory must return the free count to what setup left.
  for (uint i = 0; i < Created; i++) ASSERT_TRUE(FAT_unlink(FS, &R, ("level1\\" + std::to_string(i)).c_str()));
  ASSERT_TRUE(FAT_unlink(FS, &R, "huge0000"));
  ASSERT_TRUE(Rmdir("level1"));
  ASSERT_TRUE(FAT_statvfs(FS, &R, "\\", &s));
  EXPECT_EQ(s.TotalFreeClusterCount, 2847u - 5);
  ExpectFsckClean();
}

}  // namespace
}  // namespace opstest
