// Path lookup and the current directory path, on a FAT12 floppy and on a
// FAT32 volume (whose root is a cluster chain).
#include <cstring>
#include <functional>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

// Where the found entry's directory is expected.
enum class DirOf { Root0, RootCluster, Sub, Deep, Any };

struct PathCase {
  const char* pPath;  // '@' stands for the drive letter under test
  tIORes Res;
  const char* pName;  // found: the entry's name ("" for a root); not found: the last component
  DirOf Dir;
};

// With the root as current directory. The tree: \SUB\FILE.TXT, \SUB\DEEP,
// \ROOTF.TXT and the volume label MYLABEL.
const PathCase kFromRoot[] = {
    {"\\", ior_DIR_FOUND, "", DirOf::RootCluster},
    {"@:\\", ior_DIR_FOUND, "", DirOf::RootCluster},
    {"@:", ior_DIR_FOUND, "", DirOf::RootCluster},
    {".", ior_DIR_FOUND, "", DirOf::RootCluster},
    {".\\", ior_DIR_FOUND, "", DirOf::RootCluster},
    {"@:.", ior_DIR_FOUND, "", DirOf::RootCluster},
    {"..", ior_NOT_FOUND, "..", DirOf::RootCluster},
    {"..\\X", ior_BAD_NAME, nullptr, DirOf::Any},
    {"SUB", ior_DIR_FOUND, "SUB", DirOf::RootCluster},
    {"sub\\", ior_DIR_FOUND, "SUB", DirOf::RootCluster},
    {"\\SUB", ior_DIR_FOUND, "SUB", DirOf::RootCluster},
    {"@:\\sub", ior_DIR_FOUND, "SUB", DirOf::RootCluster},
    {"SUB\\.", ior_DIR_FOUND, "SUB", DirOf::Root0},     // its entry in its parent, as ".." names it
    {"SUB\\.\\", ior_DIR_FOUND, "SUB", DirOf::Root0},
    {"SUB\\..", ior_DIR_FOUND, "", DirOf::RootCluster},  // the root
    {"SUB\\DEEP\\..", ior_DIR_FOUND, "SUB", DirOf::Root0},
    {"SUB\\DEEP\\.", ior_DIR_FOUND, "DEEP", DirOf::Sub},
    {"SUB\\DEEP\\..\\FILE.TXT", ior_FILE_FOUND, "FILE.TXT", DirOf::Sub},
    {"SUB\\DEEP\\..\\..\\ROOTF.TXT", ior_FILE_FOUND, "ROOTF.TXT", DirOf::RootCluster},
    {"sub\\file.txt", ior_FILE_FOUND, "FILE.TXT", DirOf::Sub},
    {"SUB\\FILE.TXT.", ior_FILE_FOUND, "FILE.TXT", DirOf::Sub},  // a harmless last dot
    {"SUB\\FILE.TXT..", ior_NOT_FOUND, "FILE.TXT..", DirOf::Sub},
    {"SUB\\FILE.TXT\\", ior_BAD_NAME, nullptr, DirOf::Any},
    {"SUB\\FILE.TXT\\X", ior_BAD_NAME, nullptr, DirOf::Any},
    {"SUB\\MISSING", ior_NOT_FOUND, "MISSING", DirOf::Sub},
    {"NEWDIR\\", ior_NOT_FOUND, "NEWDIR\\", DirOf::RootCluster},
    {"MISSING\\FILE", ior_BAD_NAME, nullptr, DirOf::Any},
    {"MISSING\\", ior_NOT_FOUND, "MISSING\\", DirOf::RootCluster},
    {"A/B", ior_NOT_FOUND, "A/B", DirOf::RootCluster},  // one component with a slash in it
    {"\\\\SUB", ior_NOT_FOUND, "\\SUB", DirOf::RootCluster},  // a doubled backslash never matches
    {"\\SUB\\\\DEEP\\X", ior_BAD_NAME, nullptr, DirOf::Any},
    {"MYLABEL", ior_FILE_FOUND, "MYLABEL", DirOf::RootCluster},  // a volume label names like a file
    {"1:FILE", ior_BAD_NAME, nullptr, DirOf::Any},
    {"[:FILE", ior_BAD_NAME, nullptr, DirOf::Any},
    {"Z:FILE", ior_BAD_NAME, nullptr, DirOf::Any},  // no such disk
    {"B:", ior_BAD_NAME, nullptr, DirOf::Any},
    {"", ior_BAD_NAME, nullptr, DirOf::Any},
};

// With \SUB\DEEP as current directory.
const PathCase kFromDeep[] = {
    {".", ior_DIR_FOUND, "DEEP", DirOf::Sub},
    {"@:", ior_DIR_FOUND, "DEEP", DirOf::Sub},
    {"@:.\\", ior_DIR_FOUND, "DEEP", DirOf::Sub},
    {"..", ior_DIR_FOUND, "SUB", DirOf::Root0},
    {"..\\..", ior_DIR_FOUND, "", DirOf::RootCluster},
    {"..\\..\\..", ior_NOT_FOUND, "..", DirOf::RootCluster},
    {"..\\FILE.TXT", ior_FILE_FOUND, "FILE.TXT", DirOf::Sub},
    {"@:NEW.TXT", ior_NOT_FOUND, "NEW.TXT", DirOf::Deep},
    {"\\SUB", ior_DIR_FOUND, "SUB", DirOf::RootCluster},
    {"\\", ior_DIR_FOUND, "", DirOf::RootCluster},
};

class PathTest : public OpsTest, public ::testing::WithParamInterface<tFATType> {
 protected:
  int DiskNo = 0;
  char Letter = 'A';
  uint32_t SubCluster = 0, DeepCluster = 0;

  void SetUp() override {
    if (GetParam() == ft_FAT12) {
      Mount(Floppy144());
    } else {
      MountHardDisk(SmallFAT32());
      DiskNo = 2, Letter = 'C';
    }
    ASSERT_TRUE(Mkdir("SUB"));
    ASSERT_TRUE(Mkdir("SUB\\DEEP"));
    WriteFile("SUB\\FILE.TXT", Pattern(10));
    WriteFile("ROOTF.TXT", Pattern(3));
    // A volume label in the root.
    tFATDirectoryEntry Label{};
    std::memcpy(Label.Name, "MYLABEL    ", 11);
    Label.Attribute = dea_VOLUME_ID;
    tReadDirState State;
    ASSERT_EQ(CreateNewDirEntry(FS, uint8_t(DiskNo), RootCluster(), &Label, &State), ior_OK);
    tFindDirEntryRes Found;
    ASSERT_EQ(Lookup("\\SUB", &Found), ior_DIR_FOUND);
    SubCluster = GetDirEntryFirstClusterNo(&Found.DirEntry);
    ASSERT_EQ(Lookup("\\SUB\\DEEP", &Found), ior_DIR_FOUND);
    DeepCluster = GetDirEntryFirstClusterNo(&Found.DirEntry);
  }

  uint32_t RootCluster() { return GetRootDirClusterNo(&FS->aLogicDisks[DiskNo].BPB); }

  std::string WithLetter(const char* pPath) {
    std::string Path = pPath;
    for (char& c : Path)
      if (c == '@') c = Letter;
    return Path;
  }

  void Check(const PathCase& c) {
    const std::string Path = WithLetter(c.pPath);
    SCOPED_TRACE("path \"" + Path + "\"");
    tFindDirEntryRes Found;
    ASSERT_EQ(FindDirectoryEntry(FS, Path.c_str(), &Found), c.Res);
    if (c.Res != ior_FILE_FOUND && c.Res != ior_DIR_FOUND && c.Res != ior_NOT_FOUND) {
      const tFindDirEntryRes Zero{};
      EXPECT_EQ(std::memcmp(&Found, &Zero, sizeof(Zero)), 0) << "a failed lookup clears its record";
      return;
    }
    EXPECT_EQ(Found.DiskNo, DiskNo);
    switch (c.Dir) {
      case DirOf::Root0: EXPECT_EQ(Found.DirClusterNo, 0u); break;
      case DirOf::RootCluster: EXPECT_EQ(Found.DirClusterNo, RootCluster()); break;
      case DirOf::Sub: EXPECT_EQ(Found.DirClusterNo, SubCluster); break;
      case DirOf::Deep: EXPECT_EQ(Found.DirClusterNo, DeepCluster); break;
      case DirOf::Any: break;
    }
    if (c.Res == ior_NOT_FOUND) {
      ASSERT_NE(Found.pLastNamePart, nullptr);
      EXPECT_STREQ(Found.pLastNamePart, c.pName);
      EXPECT_GE(Found.pLastNamePart, Path.c_str());  // points into the caller's string
      EXPECT_LT(Found.pLastNamePart, Path.c_str() + Path.size());
      return;
    }
    EXPECT_EQ(Found.pLastNamePart, nullptr);
    char aName[13];
    EXPECT_STREQ(DirEntryNameToASCIIZ(&Found.DirEntry, aName), c.pName);
    if (*c.pName == 0) {  // the synthesized root entry
      EXPECT_EQ(Found.DirEntry.Attribute, dea_DIRECTORY | dea_READ_ONLY);
      EXPECT_EQ(GetDirEntryFirstClusterNo(&Found.DirEntry), RootCluster());
      EXPECT_EQ(Found.DirEntry.LastWriteDate, 0x21);  // 1980-01-01
      EXPECT_EQ(Found.DirEntry.LastWriteTime, 0);
      return;
    }
    // The cursor addresses the entry itself: it can be written through.
    tReadDirState State = Found.ReadDirState;
    tFATDirectoryEntry AtCursor;
    ASSERT_EQ(ReadDirEntry(FS, &State, &AtCursor, 0), ior_OK);
    EXPECT_EQ(std::memcmp(&AtCursor, &Found.DirEntry, sizeof(AtCursor)), 0);
  }
};

TEST_P(PathTest, FromTheRoot) {
  for (const PathCase& c : kFromRoot) Check(c);
  tFindDirEntryRes Found;
  EXPECT_EQ(FindDirectoryEntry(FS, nullptr, &Found), ior_BAD_NAME);
}

TEST_P(PathTest, FromASubdirectory) {
  ASSERT_TRUE(Chdir("SUB\\DEEP"));
  for (const PathCase& c : kFromDeep) Check(c);
}

TEST_P(PathTest, OtherDiskKeepsItsOwnCurrentDirectory) {
  // A drive prefix alone works relative to that disk's current directory.
  ASSERT_TRUE(Chdir("SUB"));
  tFindDirEntryRes Found;
  const std::string Relative = WithLetter("@:deep");
  EXPECT_EQ(FindDirectoryEntry(FS, Relative.c_str(), &Found), ior_DIR_FOUND);
  EXPECT_EQ(GetDirEntryFirstClusterNo(&Found.DirEntry), DeepCluster);
}

TEST_P(PathTest, GetcwdNeedsRoomForThePathAndItsZero) {
  const struct {
    const char* pChdir;
    const char* pExpected;
  } kDirs[] = {{"\\", "@:\\"}, {"SUB", "@:\\SUB"}, {"DEEP", "@:\\SUB\\DEEP"}, {"..", "@:\\SUB"},
               {"DEEP\\..\\..\\SUB\\DEEP\\.", "@:\\SUB\\DEEP"}, {"..\\..", "@:\\"}};
  for (const auto& d : kDirs) {
    ASSERT_TRUE(Chdir(d.pChdir)) << d.pChdir;
    const std::string Expected = WithLetter(d.pExpected);
    for (size_t BufLen = 1; BufLen <= Expected.size() + 2; BufLen++) {
      std::string Buf(BufLen, 'x');
      char* p = FAT_getcwd(FS, &R, Buf.data(), BufLen);
      if (BufLen > Expected.size()) {
        ASSERT_EQ(p, Buf.data()) << Expected << " in " << BufLen;
        EXPECT_EQ(R, ior_OK);
        EXPECT_STREQ(p, Expected.c_str());
      } else {
        EXPECT_EQ(p, nullptr) << Expected << " in " << BufLen;
        EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, PathTest, ::testing::Values(ft_FAT12, ft_FAT32),
                         [](const auto& Info) { return Info.param == ft_FAT12 ? "FAT12" : "FAT32"; });

// ---------------------------------------------------------------- getcwd failures

class GetcwdTest : public OpsTest {
 protected:
  void SetUp() override { Mount(Floppy144()); }

  // The entry named by Path, read and rewritten through its cursor by Change.
  template <typename tChange>
  void Patch(const char* pPath, tChange Change) {
    tFindDirEntryRes Found;
    ASSERT_EQ(Lookup(pPath, &Found), ior_DIR_FOUND);
    Change(&Found.DirEntry);
    ASSERT_EQ(WriteDirEntry(FS, &Found.ReadDirState, &Found.DirEntry, 0), ior_OK);
  }

  // Rewrites entry Index (0 ".", 1 "..") of directory ClusterNo.
  template <typename tChange>
  void PatchDotEntry(uint32_t ClusterNo, int Index, tChange Change) {
    tReadDirState State;
    InitReadDirState(FS, &State, 0, ClusterNo);
    tFATDirectoryEntry Entry;
    for (int i = 0; i < Index; i++) ASSERT_EQ(ReadDirEntry(FS, &State, &Entry, 1), ior_OK);
    ASSERT_EQ(ReadDirEntry(FS, &State, &Entry, 0), ior_OK);
    Change(&Entry);
    ASSERT_EQ(WriteDirEntry(FS, &State, &Entry, 0), ior_OK);
  }

  uint32_t ClusterOf(const char* pPath) {
    tFindDirEntryRes Found;
    EXPECT_EQ(Lookup(pPath, &Found), ior_DIR_FOUND);
    return GetDirEntryFirstClusterNo(&Found.DirEntry);
  }
};

TEST_F(GetcwdTest, ArgumentErrors) {
  char aBuf[16];
  EXPECT_EQ(FAT_getcwd(FS, nullptr, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_EQ(FAT_getcwd(nullptr, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_EQ(FAT_getcwd(FS, &R, nullptr, 16), nullptr);
  EXPECT_EQ(R, ior_NO_MEM);
  EXPECT_EQ(FAT_getcwd(FS, &R, aBuf, 0), nullptr);
  EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE);
}

TEST_F(GetcwdTest, CycleOfDotDotEntriesEndsAsDamage) {
  // \A\B with B's ".." led back to A and A's ".." to B, each found in the
  // other: the walk up would never reach a root.
  ASSERT_TRUE(Mkdir("A"));
  ASSERT_TRUE(Mkdir("A\\B"));
  ASSERT_TRUE(Mkdir("A\\B\\X"));
  const uint32_t A = ClusterOf("A"), B = ClusterOf("A\\B");
  Patch("A\\B\\X", [&](tFATDirectoryEntry* e) { SetDirEntryFirstClusterNo(e, A); });
  PatchDotEntry(A, 1, [&](tFATDirectoryEntry* e) { SetDirEntryFirstClusterNo(e, B); });
  FS->aLogicDisks[0].CurrentDirClusterNo = B;
  char aBuf[512];
  EXPECT_EQ(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_EQ(R, ior_FS_DAMAGED);
}

TEST_F(GetcwdTest, DeepButSoundTreeIsNamed) {
  std::string Path, Expected = "A:";
  for (uint i = 0; i < MaxDirDepth; i++) {
    Path += (i ? "\\D" : "D") + std::to_string(i);
    Expected += "\\D" + std::to_string(i);
    ASSERT_TRUE(Mkdir(Path.c_str())) << Path << " " << R;
  }
  ASSERT_TRUE(Chdir(Path.c_str()));
  std::string Buf(1024, 'x');
  ASSERT_NE(FAT_getcwd(FS, &R, Buf.data(), Buf.size()), nullptr) << R;
  EXPECT_STREQ(Buf.c_str(), Expected.c_str());

  // One level more is past the bound that ends a cycle.
  ASSERT_TRUE(Mkdir("DEEPER"));
  ASSERT_TRUE(Chdir("DEEPER"));
  EXPECT_EQ(FAT_getcwd(FS, &R, Buf.data(), Buf.size()), nullptr);
  EXPECT_EQ(R, ior_FS_DAMAGED);
}

TEST_F(GetcwdTest, MissingDotEntriesAndRemovedDirectories) {
  ASSERT_TRUE(Mkdir("A"));
  ASSERT_TRUE(Mkdir("A\\B"));
  const uint32_t B = ClusterOf("A\\B");
  char aBuf[64];

  // B's own entry deleted in A while B is current: it cannot be found.
  ASSERT_TRUE(Chdir("A\\B"));
  Patch("\\A\\B", [](tFATDirectoryEntry* e) { e->Name[0] = 0xE5; });
  EXPECT_EQ(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_EQ(R, ior_NOT_FOUND);
  // "." is not found either, and that names nothing mkdir could create.
  tFindDirEntryRes Found;
  EXPECT_EQ(Lookup(".", &Found), ior_NOT_FOUND);
  EXPECT_EQ(Found.pLastNamePart, nullptr);
  EXPECT_FALSE(FAT_mkdir(FS, &R, ".", mt_S_IWUSR));
  EXPECT_EQ(R, ior_MEMORY_CORRUPTED);

  // B's ".." entry renamed: the tree is damaged.
  PatchDotEntry(B, 1, [](tFATDirectoryEntry* e) { e->Name[1] = 'X'; });
  EXPECT_EQ(FAT_getcwd(FS, &R, aBuf, sizeof(aBuf)), nullptr);
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_EQ(Lookup("."), ior_FS_DAMAGED);
}

// ---------------------------------------------------------------- floppies mounted on first use

// A floppy is mounted by its first lookup. A FAT32 volume in the floppy
// slot (a large superfloppy) must answer that lookup right, as the same
// volume does as a hard-disk partition, which is mounted at start.
TEST_F(OpsTest, FAT32InTheFloppySlotAnswersItsFirstLookup) {
  Mount(SmallFAT32());
  ASSERT_TRUE(Mkdir("SUB"));
  WriteFile("SUB\\FILE", Pattern(10));
  ASSERT_EQ(FAT_Flush(FS), 1);
  const struct {
    const char* pName;
    std::function<int(tFATFS*, tIORes*)> First;
  } kCases[] = {
      {"stat", [](tFATFS* fs, tIORes* r) { tFATFileStatus s; return FAT_stat(fs, r, "A:\\SUB\\FILE", &s); }},
      {"stat on the current disk", [](tFATFS* fs, tIORes* r) { tFATFileStatus s; return FAT_stat(fs, r, "SUB", &s); }},
      {"fopen", [](tFATFS* fs, tIORes* r) { tFATFile f{}; return int(FAT_fopen(fs, r, &f, "A:\\SUB\\FILE", "rb") != nullptr); }},
      {"mkdir", [](tFATFS* fs, tIORes* r) { return FAT_mkdir(fs, r, "A:\\NEW", mt_S_IWUSR); }},
      {"chdir", [](tFATFS* fs, tIORes* r) { return FAT_chdir(fs, r, "A:SUB", 0); }},
      {"opendir", [](tFATFS* fs, tIORes* r) { tReadDirState d; return FAT_opendir(fs, r, "A:", &d); }},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(P.Mount(FS, {0x00}), 1);  // A: not mounted yet
    EXPECT_TRUE(c.First(FS, &R)) << c.pName << ": " << R;
    EXPECT_EQ(R, ior_OK) << c.pName;
  }
  EXPECT_EQ(List("SUB").size(), 3u);
  ExpectFsckClean();
}

// A lookup on a floppy drive without a medium reports why, also for a root.
TEST_F(OpsTest, LookupOnAnEmptyFloppyDriveFails) {
  P.Drives[0x00] = FakeDrive{};  // a drive, no medium
  ASSERT_EQ(P.Mount(FS, {0x00}), 1);
  for (const char* pPath : {"A:\\", "A:", "\\", "FILE"}) {
    tFATFileStatus Status;
    EXPECT_FALSE(FAT_stat(FS, &R, pPath, &Status)) << pPath;
    EXPECT_EQ(R, ior_ERR_IO) << pPath;
  }
}

}  // namespace
}  // namespace opstest
