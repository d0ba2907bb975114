// Directory operations: listings, mkdir, rmdir, the current directory and
// the current drive.
#include <cstring>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

using Names = std::vector<std::string>;

// Each test starts with a 1.44 MB floppy mounted as logic disk 0, drive A.
class DirOpsTest : public OpsTest {
 protected:
  void SetUp() override { Mount(Floppy144()); }
};

// ---------------------------------------------------------------- mkdir

class MkdirTest : public OpsTest, public ::testing::WithParamInterface<tFATType> {
 protected:
  // 0 for the floppy case; 2 for the FAT32 volume mounted through a hard disk.
  int DiskNo = 0;
  void SetUp() override {
    if (GetParam() == ft_FAT12) Mount(Floppy144());
    else MountHardDisk(SmallFAT32()), DiskNo = 2;
  }
};

// Cases cover a plain directory, mode 0 giving a read-only attribute, and a lower-case nested path
// with a trailing backslash that resolves to PLAIN\INNER.
TEST_P(MkdirTest, NewDirectoryHoldsItsDotEntries) {
  const struct {
    const char* pPath;
    tModeT Mode;
    uint8_t Attribute;
    const char* pParent;  // none: the root
  } kCases[] = {{"PLAIN", mt_S_IWUSR, dea_DIRECTORY, nullptr},
                {"RDONLY", 0, dea_DIRECTORY | dea_READ_ONLY, nullptr},
                {"plain\\inner\\", mt_S_IRWXU, dea_DIRECTORY, "PLAIN"}};
  for (const auto& c : kCases) {
    // Each new directory must get exactly one cluster, holding dot, dot-dot and an end entry.
    ASSERT_TRUE(Mkdir(c.pPath, c.Mode)) << c.pPath << " " << R;
    EXPECT_EQ(R, ior_OK);
    tFindDirEntryRes Found;
    ASSERT_EQ(Lookup(c.pPath, &Found), ior_DIR_FOUND);
    const tFATDirectoryEntry& New = Found.DirEntry;
    EXPECT_EQ(New.Attribute, c.Attribute);
    EXPECT_EQ(New.Size, 0u);
    EXPECT_EQ(New.LastWriteDate, 0x305D);  // 2004-02-29, the platform clock
    EXPECT_EQ(New.LastWriteTime, 0x6DBD);  // 13:45:58
    const uint32_t Cluster = GetDirEntryFirstClusterNo(&New);
    EXPECT_EQ(Chain(DiskNo, Cluster).size(), 1u);
    // A parent that is a root is recorded as 0, on FAT32 too.
    uint32_t ParentCluster = 0;
    // Only the nested case has a parent other than the root, and its dot-dot must name that
    // parent's first cluster.
    if (c.pParent) {
      tFindDirEntryRes Parent;
      ASSERT_EQ(Lookup(c.pParent, &Parent), ior_DIR_FOUND);
      ParentCluster = GetDirEntryFirstClusterNo(&Parent.DirEntry);
    }

    tReadDirState Dir;
    // Reads the new directory's own cluster directly, bypassing path lookup.
    InitReadDirState(FS, &Dir, uint8_t(DiskNo), Cluster);
    tFATDirectoryEntry Dot, DotDot, End;
    ASSERT_EQ(ReadDirEntry(FS, &Dir, &Dot, 1), ior_OK);
    ASSERT_EQ(ReadDirEntry(FS, &Dir, &DotDot, 1), ior_OK);
    ASSERT_EQ(ReadDirEntry(FS, &Dir, &End, 1), ior_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Dot.Name), 11), ".          ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(DotDot.Name), 11), "..         ");
    EXPECT_EQ(GetDirEntryFirstClusterNo(&Dot), Cluster);
    EXPECT_EQ(GetDirEntryFirstClusterNo(&DotDot), ParentCluster) << c.pPath;
    // Both dot entries copy the attribute and timestamps of the entry that names the directory.
    for (const tFATDirectoryEntry* p : {&Dot, &DotDot}) {
      EXPECT_EQ(p->Attribute, c.Attribute);
      EXPECT_EQ(p->LastWriteDate, New.LastWriteDate);
      EXPECT_EQ(p->LastWriteTime, New.LastWriteTime);
      EXPECT_EQ(p->Size, 0u);
    }
    // A first name byte of 0 ends the directory, so nothing follows dot-dot.
    EXPECT_EQ(End.Name[0], 0);
  }
  ExpectFsckClean(DiskNo);
}

// Runs once on a FAT12 floppy and once on a FAT32 volume, with readable instance names.
INSTANTIATE_TEST_SUITE_P(Volumes, MkdirTest, ::testing::Values(ft_FAT12, ft_FAT32),
                         [](const auto& Info) { return Info.param == ft_FAT12 ? "FAT12" : "FAT32"; });

TEST_F(DirOpsTest, MkdirRefusesBadAndExistingNames) {
  // Empty names, a leading 0xE5 byte, control bytes, "..", reserved punctuation, inner spaces, a
  // leading dot, parts over 8 or 3 characters and a doubled backslash must all be refused.
  const std::string kBadNames[] = {"",          "\xE5",       "a\x05",      "..",       "\"",        "*",
                                   "+",         ",",          "/",          ":",        ";",         "<",
                                   "=",         ">",          "?",          "[",        "]",         "|",
                                   " ",         "blah .txt",  "blah. c",    "c . c",    "a b",       "c.d e",
                                   ".txt",      ".text",      "text.text",  "a..",      "123456789", "1234567890AB",
                                   "1234567890ABC", "1234567890ABCD", "NEW\\\\"};
  ASSERT_TRUE(Mkdir("EXISTS"));
  WriteFile("FILE", Pattern(1));
  ASSERT_EQ(FAT_Flush(FS), 1);
  // The snapshot is taken after a flush, so comparing the drive afterwards proves that no refused
  // call wrote anything.
  const FakeDrive Before = P.Drives[0x00];
  const uint32_t FreeBefore = FreeClusters();
  for (const std::string& Name : kBadNames) {
    EXPECT_FALSE(Mkdir(Name.c_str())) << "\"" << Name << "\"";
    EXPECT_EQ(R, ior_BAD_NAME) << "\"" << Name << "\"";
  }
  const struct {
    const char* pPath;
    tIORes Res;
  } kExisting[] = {{"\\", ior_DIR_FOUND}, {".", ior_DIR_FOUND}, {"exists", ior_DIR_FOUND},
                   {"EXISTS\\", ior_DIR_FOUND}, {"file", ior_FILE_FOUND}, {"FILE\\", ior_BAD_NAME},
                   {"MISSING\\NEW", ior_BAD_NAME}};
  for (const auto& c : kExisting) {
    EXPECT_FALSE(Mkdir(c.pPath)) << c.pPath;
    EXPECT_EQ(R, c.Res) << c.pPath;
  }
  // A null path or a null FS is refused with INVALID_ARGUMENT.
  EXPECT_FALSE(FAT_mkdir(FS, &R, nullptr, mt_S_IWUSR));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_mkdir(nullptr, &R, "X", mt_S_IWUSR));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_EQ(FreeClusters(), FreeBefore);
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_TRUE(P.Drives[0x00] == Before) << "a refused mkdir changes nothing";
}

TEST_F(DirOpsTest, NamesWithEscapedE5AndDots) {
  // Each name must be creatable and removable again, leaving the root empty.
  for (const char* pName : {"\x05\xE5", "a.b", "level1.dir", "level1."}) {
    EXPECT_TRUE(Mkdir(pName)) << pName;
    EXPECT_TRUE(Rmdir(pName)) << pName << " " << R;
  }
  EXPECT_EQ(List("\\"), Names{});
}

TEST_F(DirOpsTest, FillingTheFixedRootEndsWithNoSpaceAndFreesTheCluster) {
  const uint32_t FreeBefore = FreeClusters();
  // Directories are named 0, 1, 2 … and created until mkdir fails.
  uint N = 0;
  while (Mkdir(std::to_string(N).c_str())) N++;
  EXPECT_EQ(R, ior_NO_SPACE);
  // The fixed root holds 224 entries, so the 225th mkdir is refused after its cluster was taken,
  // and that cluster must be freed again.
  EXPECT_EQ(N, 224u);
  EXPECT_EQ(FreeClusters(), FreeBefore - N) << "the refused directory's cluster went back";

  // Listed in creation order, twice with a rewind, then the end.
  tReadDirState Dir;
  ASSERT_TRUE(FAT_opendir(FS, &R, ".", &Dir));
  for (int Pass = 0; Pass < 2; Pass++) {
    tFATDirectoryEntry Entry;
    char aName[13];
    for (uint i = 0; i < N; i++) {
      ASSERT_TRUE(FAT_readdir(FS, &R, &Dir, &Entry)) << i << " " << R;
      EXPECT_STREQ(DirEntryNameToASCIIZ(&Entry, aName), std::to_string(i).c_str());
    }
    // Reading past the end keeps returning NO_MORE_FILES, and rewinddir restarts from the first
    // entry.
    EXPECT_FALSE(FAT_readdir(FS, &R, &Dir, &Entry));
    EXPECT_EQ(R, ior_NO_MORE_FILES);
    EXPECT_FALSE(FAT_readdir(FS, &R, &Dir, &Entry));
    EXPECT_EQ(R, ior_NO_MORE_FILES);
    ASSERT_TRUE(FAT_rewinddir(FS, &R, &Dir));
  }
  EXPECT_TRUE(FAT_closedir(FS, &R, &Dir));

  for (uint i = 0; i < N; i++) ASSERT_TRUE(Rmdir(std::to_string(i).c_str())) << i;
  EXPECT_EQ(List("."), Names{});
  EXPECT_EQ(FreeClusters(), FreeBefore);
  ExpectFsckClean();
}

TEST_F(DirOpsTest, SubdirectoryGrowsClusterByCluster) {
  ASSERT_TRUE(Mkdir("level1"));
  ASSERT_TRUE(Chdir("level1"));
  const uint32_t FreeBefore = FreeClusters();
  // 257 subdirectories plus dot and dot-dot make 259 entries; at 16 entries per 512-byte cluster
  // that is 17 clusters.
  for (uint i = 0; i <= 256; i++) ASSERT_TRUE(Mkdir(std::to_string(i).c_str())) << i << " " << R;
  tFindDirEntryRes Found;
  ASSERT_EQ(Lookup("\\level1", &Found), ior_DIR_FOUND);
  // 259 entries of 32 bytes in 512-byte clusters.
  EXPECT_EQ(Chain(0, GetDirEntryFirstClusterNo(&Found.DirEntry)).size(), 17u);
  const Names Listed = List(".");
  ASSERT_EQ(Listed.size(), 259u);
  EXPECT_EQ(Listed[0], ".");
  EXPECT_EQ(Listed[1], "..");
  EXPECT_EQ(Listed[258], "256");
  ExpectFsckClean();
  for (uint i = 0; i <= 256; i++) ASSERT_TRUE(Rmdir(std::to_string(i).c_str())) << i << " " << R;
  // Removing the children frees their clusters, but level1 keeps the 16 clusters it grew by.
  EXPECT_EQ(FreeClusters(), FreeBefore - 16) << "the directory keeps its grown clusters";
  ASSERT_TRUE(Chdir(".."));
  ASSERT_TRUE(Rmdir("level1"));
  ExpectFsckClean();
}

TEST_F(OpsTest, FailedMkdirLeavesNoEntryNamingAFreedCluster) {
  // The parent must grow for the new entry, and the second sector of its
  // new cluster cannot be cleared: the parent does not take the cluster,
  // and the new directory's cluster goes back to the free pool.
  Mount(Floppy720());  // 2 sectors a cluster
  ASSERT_TRUE(Mkdir("D"));
  // At 2 sectors a cluster D holds 32 entries, which dot, dot-dot and 30 files fill, so one more
  // entry needs a new cluster.
  for (int i = 0; i < 30; i++) WriteFile(("D\\F" + std::to_string(i)).c_str(), {});  // fills its cluster
  // This expects the allocator to hand out the next free cluster first to the new directory and
  // then the one after it to the growing parent.
  const uint32_t NewDirCluster = FS->aLogicDisks[0].FirstClusterToCheckIfFree, GrownCluster = NewDirCluster + 1;
  const uint32_t FreeBefore = FreeClusters();
  // Volume sector 14 + (GrownCluster − 2) × 2 + 1 is the second sector of the parent's new
  // cluster, whose clearing then fails.
  P.FailingWrites.insert({0x00, FloppyLayout_.FirstDataSector() + (GrownCluster - 2) * 2 + 1});
  EXPECT_FALSE(Mkdir("D\\NEW"));
  EXPECT_EQ(R, ior_ERR_IO);
  P.FailingWrites.clear();
  EXPECT_EQ(Lookup("D\\NEW"), ior_NOT_FOUND);
  EXPECT_EQ(FreeClusters(), FreeBefore) << "neither the new directory's cluster nor an uncleared one for the parent";
  EXPECT_EQ(Chain(0, NewDirCluster).size(), 1u);
  // Preset to 1 so that reading 0 proves the entry was marked free again.
  uint32_t Value = 1;
  ASSERT_EQ(GetFATEntry(FS, 0, NewDirCluster, &Value), ior_OK);
  EXPECT_EQ(Value, 0u);
  ExpectFsckClean();
}

TEST_F(DirOpsTest, MkdirOnAFullVolume) {
  // Fill every cluster with one file.
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "BIG", "wb"));
  // Seeking to FreeClusters × 512 in write mode and closing makes the file cover every free
  // cluster, since a cluster here is one 512-byte sector.
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, FreeClusters() * 512));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  ASSERT_EQ(FreeClusters(), 0u);
  EXPECT_FALSE(Mkdir("NEW"));
  EXPECT_EQ(R, ior_NO_SPACE);
  EXPECT_EQ(List("\\"), Names{"BIG"});
  ExpectFsckClean();
}

// ---------------------------------------------------------------- rmdir

TEST_F(DirOpsTest, RmdirRules) {
  ASSERT_TRUE(Mkdir("EMPTY"));
  ASSERT_TRUE(Mkdir("FULL"));
  WriteFile("FULL\\F", Pattern(5));
  ASSERT_TRUE(Mkdir("DELETED"));  // holds only dot and deleted entries
  // 700 bytes take two clusters; unlinking leaves only a deleted entry in the directory.
  WriteFile("DELETED\\F", Pattern(700));
  ASSERT_TRUE(FAT_unlink(FS, &R, "DELETED\\F"));
  // Mode 0 creates a read-only directory, which rmdir then refuses.
  ASSERT_TRUE(Mkdir("RO", 0));
  ASSERT_TRUE(Mkdir("CUR"));
  ASSERT_TRUE(Mkdir("CUR\\IN"));
  WriteFile("FILE", Pattern(1));
  // With CUR current, "..", "IN\\.." and "A:" resolve relative to it.
  ASSERT_TRUE(Chdir("CUR"));
  const uint32_t FreeBefore = FreeClusters();
  const struct {
    const char* pPath;
    tIORes Res;
  } kCases[] = {
      {"\\", ior_PROHIBITED},         {"..", ior_PROHIBITED},           // the root
      {".", ior_PROHIBITED},           {"A:", ior_PROHIBITED},           // the current directory
      {"IN\\..", ior_PROHIBITED},      {"\\CUR", ior_PROHIBITED},
      {"\\FULL", ior_PROHIBITED},      {"\\RO", ior_PROHIBITED},
      {"\\FILE", ior_FILE_FOUND},      {"\\MISSING", ior_NOT_FOUND},
      {"\\ ", ior_NOT_FOUND},          {"", ior_BAD_NAME},
      {"\\EMPTY", ior_OK},             {"\\EMPTY", ior_NOT_FOUND},
      {"\\DELETED", ior_OK},           {"IN", ior_OK},
  };
  // Rmdir must return true exactly for the cases expected to give OK.
  for (const auto& c : kCases) {
    EXPECT_EQ(Rmdir(c.pPath), c.Res == ior_OK) << c.pPath;
    EXPECT_EQ(R, c.Res) << c.pPath;
  }
  // EMPTY, DELETED and IN held one cluster each, so three clusters come back.
  EXPECT_EQ(FreeClusters(), FreeBefore + 3) << "each removed directory's chain is freed";
  EXPECT_FALSE(FAT_rmdir(FS, &R, nullptr));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_EQ(List("\\"), (Names{"FULL", "RO", "CUR", "FILE"}));
  ExpectFsckClean();
}

TEST_F(DirOpsTest, RemovedDirectoryClusterServesANewDirectoryClean) {
  // Cached sectors of the removed directory must neither be served nor
  // written back over the new directory that takes its cluster.
  ASSERT_TRUE(Mkdir("OLD"));
  // Creating and unlinking five files leaves OLD's directory sector changed in the cache.
  for (int i = 0; i < 5; i++) WriteFile(("OLD\\F" + std::to_string(i)).c_str(), {});
  for (int i = 0; i < 5; i++) ASSERT_TRUE(FAT_unlink(FS, &R, ("OLD\\F" + std::to_string(i)).c_str()));
  tFindDirEntryRes Found;
  ASSERT_EQ(Lookup("OLD", &Found), ior_DIR_FOUND);
  const uint32_t OldCluster = GetDirEntryFirstClusterNo(&Found.DirEntry);
  ASSERT_TRUE(Rmdir("OLD"));
  // Points the allocator at the removed cluster so that NEW reuses it.
  FS->aLogicDisks[0].FirstClusterToCheckIfFree = OldCluster;
  ASSERT_TRUE(Mkdir("NEW"));
  ASSERT_EQ(Lookup("NEW", &Found), ior_DIR_FOUND);
  ASSERT_EQ(GetDirEntryFirstClusterNo(&Found.DirEntry), OldCluster);
  EXPECT_EQ(List("NEW"), (Names{".", ".."}));
  // Listing again after the flush shows the stale cached sectors were not written over NEW.
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(List("NEW"), (Names{".", ".."}));
  ExpectFsckClean();
}

// ---------------------------------------------------------------- listings

TEST_F(DirOpsTest, ListingShowsLabelsAndHiddenEntriesButNoDeletedOrLongNames) {
  const struct {
    const char* pName;  // 11 bytes
    uint8_t Attribute;
  } kEntries[] = {{"MYLABEL    ", dea_VOLUME_ID}, {"HIDDEN     ", dea_HIDDEN}, {"SYSTEM  SYS", dea_SYSTEM},
                  {"\xE5" "ONE    TXT", dea_ARCHIVE}, {"ALONGNAME  ", dea_LONG_NAME}, {"PLAIN   TXT", dea_ARCHIVE}};
  for (const auto& e : kEntries) {
    tFATDirectoryEntry Entry{};
    std::memcpy(Entry.Name, e.pName, 11);
    Entry.Attribute = e.Attribute;
    tReadDirState State;
    // Entries go straight into the root (cluster 0), including a deleted one and a long-name one
    // that mkdir would never create.
    ASSERT_EQ(CreateNewDirEntry(FS, 0, 0, &Entry, &State), ior_OK);
  }
  // Deleted and long-name entries are skipped, while the volume label, hidden and system entries
  // are listed.
  EXPECT_EQ(List("\\"), (Names{"MYLABEL", "HIDDEN", "SYSTEM.SYS", "PLAIN.TXT"}));
  ASSERT_TRUE(Mkdir("SUB"));
  EXPECT_EQ(List("SUB"), (Names{".", ".."}));
  ASSERT_TRUE(Chdir("SUB"));
  EXPECT_EQ(List("A:"), (Names{".", ".."})) << "A: lists A's current directory";
  // From SUB, "\\" still lists the root: its four shown entries plus SUB.
  EXPECT_EQ(List("\\").size(), 5u);

  tReadDirState Dir;
  // opendir refuses a file (FILE_FOUND), a missing name (NOT_FOUND) and a null state
  // (INVALID_ARGUMENT), and a null result pointer still returns false.
  EXPECT_FALSE(FAT_opendir(FS, &R, "\\PLAIN.TXT", &Dir));
  EXPECT_EQ(R, ior_FILE_FOUND);
  EXPECT_FALSE(FAT_opendir(FS, &R, "blah", &Dir));
  EXPECT_EQ(R, ior_NOT_FOUND);
  EXPECT_FALSE(FAT_opendir(FS, &R, "\\", nullptr));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_opendir(FS, nullptr, "\\", &Dir));
}

TEST_F(DirOpsTest, ListingAFullFixedRootEndsAfterItsLastEntry) {
  // 224 files fill every slot of the fixed root.
  for (uint i = 0; i < 224; i++) WriteFile(("F" + std::to_string(i)).c_str(), {});
  const Names Listed = List("\\");
  ASSERT_EQ(Listed.size(), 224u);
  // The listing stops at the root's last slot instead of reading past the root area.
  EXPECT_EQ(Listed.back(), "F223");
}

// ---------------------------------------------------------------- current directory and drive

class TwoDiskTest : public OpsTest {
 protected:
  // The floppy is A (logic disk 0) and the FAT32 volume is C (logic disk 2).
  void SetUp() override { Mount(Floppy144(), SmallFAT32()); }
};

TEST_F(TwoDiskTest, ChdirChangesTheDiskOnlyWhenAllowed) {
  ASSERT_TRUE(Mkdir("C:\\SUB"));
  // The last argument 0 only sets C's current directory; the current disk stays A, as getcwd
  // shows.
  ASSERT_TRUE(FAT_chdir(FS, &R, "c:\\sub", 0));
  EXPECT_EQ(FS->CurrentLogicDiskNo, 0) << "the standard I/O layer keeps the disk";
  char aBuf[32];
  ASSERT_NE(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_STREQ(aBuf, "A:\\");
  // With 1 the current disk changes too, and getcwd reports C's current directory.
  ASSERT_TRUE(FAT_chdir(FS, &R, "C:", 1));
  EXPECT_EQ(FS->CurrentLogicDiskNo, 2);
  ASSERT_NE(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_STREQ(aBuf, "C:\\SUB");

  const struct {
    const char* pPath;
    tIORes Res;
  } kFailures[] = {{"z:", ior_BAD_NAME},         {"[:", ior_BAD_NAME},           {"level", ior_NOT_FOUND},
                   {"level11\\", ior_NOT_FOUND}, {"A:\\X\\Y", ior_BAD_NAME},    {nullptr, ior_INVALID_ARGUMENT}};
  for (const auto& c : kFailures) {
    EXPECT_FALSE(FAT_chdir(FS, &R, c.pPath, 1)) << (c.pPath ? c.pPath : "(none)");
    EXPECT_EQ(R, c.Res) << (c.pPath ? c.pPath : "(none)");
  }
  WriteFile("C:\\SUB\\F", {});
  // A failed chdir to a file keeps the current disk at 2.
  EXPECT_FALSE(FAT_chdir(FS, &R, "F", 1));
  EXPECT_EQ(R, ior_FILE_FOUND);
  EXPECT_EQ(FS->CurrentLogicDiskNo, 2);

  // ".." of a directory in a FAT32 root holds 0; the root comes back by its
  // own cluster number.
  ASSERT_TRUE(Chdir(".."));
  // The FAT32 root comes back as its real cluster 2, not as the 0 that dot-dot stores.
  EXPECT_EQ(FS->aLogicDisks[2].CurrentDirClusterNo, 2u);
  ASSERT_NE(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_STREQ(aBuf, "C:\\");
  ASSERT_TRUE(Mkdir("NEW"));
  tFindDirEntryRes Found;
  ASSERT_EQ(Lookup("NEW", &Found), ior_DIR_FOUND);
  EXPECT_EQ(Found.DirClusterNo, 2u) << "entries are created with the root's real cluster number";
  EXPECT_EQ(List("C:"), (Names{"SUB", "NEW"}));
  EXPECT_EQ(List("."), (Names{"SUB", "NEW"}));
  ExpectFsckClean(2);
}

TEST_F(DirOpsTest, SetdriveAndGetdrive) {
  uint Drive = 99, Total = 99;
  FAT_dos_getdrive(FS, &R, &Drive);
  EXPECT_EQ(R, ior_OK);
  // Drive numbers are 1-based: 1 is A.
  EXPECT_EQ(Drive, 1u);
  const struct {
    uint DiskNo;
    tIORes Res;
    uint Total;  // 99: untouched
  } kCases[] = {{0, ior_ARGUMENT_OUT_OF_RANGE, 99}, {1, ior_OK, 1},  {2, ior_ARGUMENT_OUT_OF_RANGE, 1},
                {26, ior_ARGUMENT_OUT_OF_RANGE, 1}, {27, ior_ARGUMENT_OUT_OF_RANGE, 1}};
  // Only 1 is mounted here; Total reports 1 for every nonzero number, refused ones included, and
  // stays untouched for 0.
  for (const auto& c : kCases) {
    Total = 99;
    FAT_dos_setdrive(FS, &R, c.DiskNo, &Total);
    EXPECT_EQ(R, c.Res) << c.DiskNo;
    EXPECT_EQ(Total, c.Total) << c.DiskNo;
  }
  // A null Total pointer is allowed.
  FAT_dos_setdrive(FS, &R, 1, nullptr);
  EXPECT_EQ(R, ior_OK);
  FAT_dos_getdrive(FS, &R, &Drive);
  EXPECT_EQ(Drive, 1u);
  Drive = 99;
  // Without a result pointer the drive is still written.
  FAT_dos_getdrive(FS, nullptr, &Drive);
  EXPECT_EQ(Drive, 1u) << "set to 1 first, even without a result pointer";
  FAT_dos_getdrive(FS, &R, nullptr);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  FAT_dos_setdrive(nullptr, &R, 1, &Total);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
}

TEST_F(TwoDiskTest, SetdriveToTheThirdDisk) {
  uint Total = 0, Drive = 0;
  // Drive 3 is C, logic disk 2; Total counts the two mounted volumes.
  FAT_dos_setdrive(FS, &R, 3, &Total);
  EXPECT_EQ(R, ior_OK);
  EXPECT_EQ(Total, 2u);
  FAT_dos_getdrive(FS, &R, &Drive);
  EXPECT_EQ(Drive, 3u);
  char aBuf[8];
  // Eight bytes are enough for "C:\\" and its terminator.
  ASSERT_NE(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_STREQ(aBuf, "C:\\");
}

}  // namespace
}  // namespace opstest
