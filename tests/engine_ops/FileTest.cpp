// File operations: mode strings, creation and truncation, sharing, reads,
// writes and seeks around sector and cluster boundaries, growth, a full
// volume, and frozen records.
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

// Each test starts on a freshly mounted, empty Floppy144 volume with one-sector, 512-byte
// clusters.
class FileTest : public OpsTest {
 protected:
  void SetUp() override { Mount(Floppy144()); }
};

// ---------------------------------------------------------------- opening

TEST_F(FileTest, ModeStrings) {
  // Flags is the OpenMode the engine must store; only "r" or "w" followed by at most one "b" or
  // "t" and one "+" in either order are accepted, while append modes, capitals, extra or leading
  // characters get ior_INVALID_ARGUMENT.
  const struct {
    const char* pMode;
    uint8_t Flags;  // 0: refused
  } kModes[] = {
      {"r", 1},   {"rb", 1},  {"rt", 1},   {"r+", 9},   {"rb+", 9},  {"rt+", 9},  {"r+b", 9},  {"r+t", 9},
      {"w", 14},  {"wb", 14}, {"wt", 14},  {"w+", 14},  {"wb+", 14}, {"wt+", 14}, {"w+b", 14}, {"w+t", 14},
      {"a", 0},   {"R", 0},   {"W", 0},    {"", 0},     {"rw", 0},   {"r+b+", 0}, {"wb ", 0},  {"blah", 0},
      {"a+", 0},  {"br", 0},
  };
  WriteFile("EXISTS", Pattern(100));
  for (const auto& m : kModes) {
    tFATFile File{};
    tFATFile* p = FAT_fopen(FS, &R, &File, "EXISTS", m.pMode);
    if (m.Flags == 0) {
      EXPECT_EQ(p, nullptr) << m.pMode;
      EXPECT_EQ(R, ior_INVALID_ARGUMENT) << m.pMode;
      continue;
    }
    ASSERT_EQ(p, &File) << m.pMode;
    EXPECT_EQ(File.OpenMode, m.Flags) << m.pMode;
    // A truncating mode empties the 100-byte file on open; the others keep its size.
    EXPECT_EQ(File.FileSize, (m.Flags & fom_TRUNCATE_IF_EXIST) ? 0u : 100u) << m.pMode;
    ASSERT_TRUE(FAT_fclose(FS, &R, &File));
    // Restores what a truncating open removed, so every row starts from 100 bytes.
    if (File.FileSize == 0) WriteFile("EXISTS", Pattern(100));
    // A missing file: read modes fail, "w" modes create it.
    p = FAT_fopen(FS, &R, &File, "MISSING", m.pMode);
    // Only modes with fom_CREATE_IF_NOT_EXIST create a missing file; others fail with
    // ior_NOT_FOUND, and anything created is unlinked before the next row.
    EXPECT_EQ(p != nullptr, (m.Flags & fom_CREATE_IF_NOT_EXIST) != 0) << m.pMode;
    EXPECT_EQ(R, p ? ior_OK : ior_NOT_FOUND) << m.pMode;
    if (p) {
      ASSERT_TRUE(FAT_fclose(FS, &R, &File));
      ASSERT_TRUE(FAT_unlink(FS, &R, "MISSING"));
    }
  }
}

// Without a result pointer the open fails and, as Lookup shows, creates nothing; a null file
// record is reported as ior_NO_MEM rather than as an invalid argument.
TEST_F(FileTest, OpenArguments) {
  tFATFile File{};
  EXPECT_EQ(FAT_fopen(FS, nullptr, &File, "F", "wb"), nullptr);
  EXPECT_EQ(Lookup("F"), ior_NOT_FOUND) << "no result pointer: no effect";
  const struct {
    tFATFS* pFS;
    tFATFile* pFile;
    const char* pName;
    const char* pMode;
    tIORes Res;
  } kCases[] = {{nullptr, &File, "F", "wb", ior_INVALID_ARGUMENT}, {FS, &File, nullptr, "wb", ior_INVALID_ARGUMENT},
                {FS, &File, "F", nullptr, ior_INVALID_ARGUMENT},   {FS, nullptr, "F", "wb", ior_NO_MEM}};
  for (const auto& c : kCases) {
    EXPECT_EQ(FAT_fopen(c.pFS, &R, c.pFile, c.pName, c.pMode), nullptr);
    EXPECT_EQ(R, c.Res);
  }
}

// chmod with mode 0 makes RDONLY read-only. Directories, "." and the root cannot be opened as
// files; the label and writing opens of RDONLY are refused; trailing backslashes, missing
// directories, spaces, over-long names and unknown drives are bad names, while "file1." still
// finds FILE1.
TEST_F(FileTest, WhatCanBeOpened) {
  ASSERT_TRUE(Mkdir("DIR"));
  WriteFile("RDONLY", Pattern(10));
  ASSERT_TRUE(FAT_chmod(FS, &R, "RDONLY", 0));
  tFATDirectoryEntry Label{};
  std::memcpy(Label.Name, "MYLABEL    ", 11);
  Label.Attribute = dea_VOLUME_ID;
  tReadDirState State;
  ASSERT_EQ(CreateNewDirEntry(FS, 0, 0, &Label, &State), ior_OK);
  WriteFile("FILE1", Pattern(3));
  const struct {
    const char* pPath;
    const char* pMode;
    tIORes Res;
  } kCases[] = {
      {"DIR", "rb", ior_DIR_FOUND},         {".", "rb", ior_DIR_FOUND},           {"\\", "wb", ior_DIR_FOUND},
      {"MYLABEL", "rb", ior_PROHIBITED},    {"RDONLY", "r+", ior_PROHIBITED},     {"RDONLY", "w", ior_PROHIBITED},
      {"RDONLY", "r", ior_OK},              {"FILE1\\", "rb", ior_BAD_NAME},      {"NEW\\", "wb", ior_BAD_NAME},
      {"level1\\file1", "wb", ior_BAD_NAME}, {"\xE5", "wb", ior_BAD_NAME},         {"z:\\file1", "rb", ior_BAD_NAME},
      {"BAD NAME", "wb", ior_BAD_NAME},     {"TOOLONGNAME", "wb", ior_BAD_NAME},  {"DIR\\NEW.TXT", "wb", ior_OK},
      {"file1.", "rb", ior_OK},
  };
  for (const auto& c : kCases) {
    tFATFile File{};
    EXPECT_EQ(FAT_fopen(FS, &R, &File, c.pPath, c.pMode) != nullptr, c.Res == ior_OK) << c.pPath;
    EXPECT_EQ(R, c.Res) << c.pPath << " " << c.pMode;
    if (c.Res == ior_OK) {
      EXPECT_TRUE(FAT_fclose(FS, &R, &File));
    }
  }
  // A read-only file opened for reading still refuses writes.
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "RDONLY", "rb"));
  // Each write checks the open mode, so a read-only file opened for reading writes zero items with
  // ior_PROHIBITED.
  EXPECT_EQ(FAT_fwrite(FS, &R, "Blah", 1, 4, &File), 0u);
  EXPECT_EQ(R, ior_PROHIBITED);
  EXPECT_TRUE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(ReadFile("RDONLY"), Pattern(10));
}

// A created file has only the archive bit, size 0 and no first cluster; 0x305D and 0x6DBD are the
// fake Clock packed in FAT's date and time fields.
TEST_F(FileTest, CreateStampsAndTruncateFrees) {
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "new.txt", "wb"));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  tFindDirEntryRes Found = FileEntry("NEW.TXT");
  EXPECT_EQ(Found.DirEntry.Attribute, dea_ARCHIVE);
  EXPECT_EQ(Found.DirEntry.Size, 0u);
  EXPECT_EQ(GetDirEntryFirstClusterNo(&Found.DirEntry), 0u);
  EXPECT_EQ(Found.DirEntry.LastWriteDate, 0x305D);
  EXPECT_EQ(Found.DirEntry.LastWriteTime, 0x6DBD);

  const uint32_t FreeBefore = FreeClusters();
  // Writing 3000 bytes in "wb" mode truncates, then takes ceil(3000 / 512) = 6 clusters.
  WriteFile("new.txt", Pattern(3000));  // "wb" again: truncate, then 6 clusters
  EXPECT_EQ(FreeClusters(), FreeBefore - 6);
  // A later year shows the truncating open restamps the entry: the date's bits from 9 up become
  // 2010 - 1980 = 30.
  P.Clock[0] = 2010;
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "NEW.TXT", "w"));
  EXPECT_EQ(File.FileSize, 0u);
  EXPECT_EQ(FreeClusters(), FreeBefore) << "truncation frees the whole chain";
  Found = FileEntry("NEW.TXT");
  EXPECT_EQ(Found.DirEntry.Size, 0u);
  EXPECT_EQ(GetDirEntryFirstClusterNo(&Found.DirEntry), 0u);
  EXPECT_EQ(Found.DirEntry.LastWriteDate >> 9, 2010u - 1980u);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  ExpectFsckClean();
}

TEST_F(FileTest, FailedTruncationLeavesTheFileWhole) {
  // "w" empties the entry before it frees the chain: when the entry cannot
  // be written, no cluster may go back to the free pool while it still
  // names them. The hook makes the entry's sector unreadable between the
  // lookup and the truncation.
  WriteFile("FILE1", Pattern(3000));
  ASSERT_EQ(FAT_Flush(FS), 1);
  const uint32_t FreeBefore = FreeClusters();
  // The root directory starts after the one reserved sector and both FAT copies.
  const uint32_t RootLBA = 1 + 2 * FloppyLayout_.SectorsPerFAT;
  P.OnOpenFileSearch = [&] {
    // Dropping the directory cache makes the engine reread the entry's sector from disk, where the
    // failing read waits; the open-file search runs after the lookup found FILE1.
    for (tCacheEntry& Slot : FS->aDirCacheEntries) Cache_ResetIsValid(&Slot);
    P.FailingReads.insert({0x00, RootLBA});
  };
  tFATFile File{};
  EXPECT_EQ(FAT_fopen(FS, &R, &File, "FILE1", "w"), nullptr);
  EXPECT_EQ(R, ior_ERR_IO);
  P.OnOpenFileSearch = nullptr;
  P.FailingReads.clear();
  // No cluster came back and the content is intact, so the entry still names a whole chain.
  EXPECT_EQ(FreeClusters(), FreeBefore);
  EXPECT_TRUE(ReadFile("FILE1") == Pattern(3000));
  ExpectFsckClean();
}

// Cluster 1 is no data cluster, so the open's first-sector read fails with ior_FS_DAMAGED; chmod
// succeeding while the record is listed shows the failed open left it closed.
TEST_F(FileTest, AnOpenThatCannotReadTheFirstSectorLeavesTheRecordClosed) {
  WriteFile("FILE1", Pattern(10));
  tFindDirEntryRes Found = FileEntry("FILE1");
  SetDirEntryFirstClusterNo(&Found.DirEntry, 1);  // damaged: no data cluster
  ASSERT_EQ(WriteDirEntry(FS, &Found.ReadDirState, &Found.DirEntry, 0), ior_OK);
  tFATFile File{};
  P.OpenFiles = {&File};
  EXPECT_EQ(FAT_fopen(FS, &R, &File, "FILE1", "rb"), nullptr);
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_EQ(File.IsOpen, 0) << "a failed open never counts as an open file";
  EXPECT_TRUE(FAT_chmod(FS, &R, "FILE1", 0)) << "not refused as in use by an open file";
}

// The fixed FAT12 root has 224 slots and cannot grow, so the 225th file fails with ior_NO_SPACE.
TEST_F(FileTest, CreatingInAFullFixedRoot) {
  for (uint i = 0; i < 224; i++) WriteFile(("F" + std::to_string(i)).c_str(), {});
  tFATFile File{};
  EXPECT_EQ(FAT_fopen(FS, &R, &File, "ONEMORE", "wb"), nullptr);
  EXPECT_EQ(R, ior_NO_SPACE);
  EXPECT_EQ(File.IsOpen, 0);
}

// Opening a missing file for writing places its entry where the lookup's own
// walk of the directory found room: the first deleted entry, else the end
// marker, else a cluster appended to a full directory. The directory is
// walked once: no sector of it is read twice (it has more sectors than the
// cache has slots).
TEST_F(FileTest, ACreatedFileGoesWhereTheLookupFoundRoom) {
  // At 16 entries per cluster, 94 files fill slots 2 to 95, six clusters exactly; 85 files end at
  // slot 86, leaving the end marker at 87; deleting F40 and F55 makes 40 the first deleted slot.
  const struct {
    const char* pDir;
    int Files;                 // F2 onwards after "." and "..": slot = number
    std::vector<int> Deleted;  // slots then deleted
    int ExpectedSlot;          // 96: the first slot of a seventh cluster
  } kCases[] = {
      {"FIRSTDEL", 94, {40, 55}, 40},
      {"MARKER", 85, {}, 87},
      {"LASTDEL", 94, {95}, 95},
      {"FULL", 94, {}, 96},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pDir);
    ASSERT_TRUE(Mkdir(c.pDir));
    const std::string Dir = std::string(c.pDir) + "\\";
    for (int i = 2; i < 2 + c.Files; i++) WriteFile((Dir + "F" + std::to_string(i)).c_str(), {});
    for (int Slot : c.Deleted) ASSERT_TRUE(FAT_unlink(FS, &R, (Dir + "F" + std::to_string(Slot)).c_str()));
    ASSERT_EQ(FAT_Flush(FS), 1);
    // Declaring the medium changed drops everything cached, so every directory sector must come
    // from disk and shows in P.Log.
    FAT_OnMediaHasChanged(FS, 0x00);  // nothing of the directory cached
    P.Log.clear();
    tFATFile File{};
    ASSERT_TRUE(FAT_fopen(FS, &R, &File, (Dir + "NEW").c_str(), "wb"));
    ASSERT_TRUE(FAT_fclose(FS, &R, &File));
    tFindDirEntryRes DirFound;
    ASSERT_EQ(Lookup(c.pDir, &DirFound), ior_DIR_FOUND);
    const std::vector<uint32_t> Clusters = Chain(0, GetDirEntryFirstClusterNo(&DirFound.DirEntry));
    for (uint32_t Cluster : Clusters)
      EXPECT_LE(P.CountReadsOf(0x00, FloppyLayout_.ClusterSector(Cluster)), 1u) << "cluster " << Cluster;
    const tReadDirState At = FileEntry((Dir + "NEW").c_str()).ReadDirState;
    // Slot = cluster ordinal * 16 + byte offset / 32; ordinal 2 at offset 256 is slot 40.
    const auto Ordinal = std::find(Clusters.begin(), Clusters.end(), At.CurrentClusterNo) - Clusters.begin();
    EXPECT_EQ(Ordinal * 16 + At.SectorPosition / 32, c.ExpectedSlot);
    EXPECT_EQ(Clusters.size(), c.ExpectedSlot == 96 ? 7u : 6u);
  }
  ExpectFsckClean();
}

// ---------------------------------------------------------------- sharing

TEST_F(FileTest, OnlyReadersShareAFile) {
  // Two opens of one file coexist only when both read; any "+" or "w" on either side gives
  // ior_PROHIBITED. The lower-case second name still matches FILE1.
  const struct {
    const char* pFirst;
    const char* pSecond;
    tIORes Res;
  } kCases[] = {
      {"r", "r", ior_OK},           {"rb", "rt", ior_OK},         {"r", "r+", ior_PROHIBITED},
      {"r", "w", ior_PROHIBITED},   {"r+", "r", ior_PROHIBITED},  {"r+", "r+", ior_PROHIBITED},
      {"w", "r", ior_PROHIBITED},   {"wb", "wb", ior_PROHIBITED}, {"w+", "rb+", ior_PROHIBITED},
  };
  for (const auto& c : kCases) {
    WriteFile("FILE1", Pattern(600));
    tFATFile First{}, Second{};
    P.OpenFiles = {&First, &Second};
    ASSERT_TRUE(FAT_fopen(FS, &R, &First, "FILE1", c.pFirst));
    EXPECT_EQ(FAT_fopen(FS, &R, &Second, "file1", c.pSecond) != nullptr, c.Res == ior_OK)
        << c.pFirst << " then " << c.pSecond;
    EXPECT_EQ(R, c.Res) << c.pFirst << " then " << c.pSecond;
    // The refused open did not truncate the file.
    EXPECT_EQ(First.FileSize, (First.OpenMode & fom_TRUNCATE_IF_EXIST) ? 0u : 600u);
    if (c.Res == ior_OK) {
      // Each reader has its own position and buffer.
      uint8_t a = 0, b = 0;
      ASSERT_TRUE(FAT_fseek(FS, &R, &First, 520));
      ASSERT_EQ(FAT_fread(FS, &R, &a, 1, 1, &First), 1u);
      ASSERT_EQ(FAT_fread(FS, &R, &b, 1, 1, &Second), 1u);
      // The tests expect Pattern to put i % 251 at byte i; Second still reads byte 0, so the
      // records share neither position nor buffer.
      EXPECT_EQ(a, 520 % 251);
      EXPECT_EQ(b, 0);
      EXPECT_TRUE(FAT_fclose(FS, &R, &Second));
    }
    EXPECT_TRUE(FAT_fclose(FS, &R, &First));
    // Closed records no longer count, even while the host still lists them.
    ASSERT_TRUE(FAT_fopen(FS, &R, &Second, "FILE1", "w"));
    EXPECT_TRUE(FAT_fclose(FS, &R, &Second));
    P.OpenFiles.clear();
  }
}

// Two readers share a file because neither changes it: neither may write.
TEST_F(FileTest, ReadingOpensCannotWrite) {
  WriteFile("FILE1", Pattern(600));
  const uint32_t FreeBefore = FreeClusters();
  tFATFile a{}, b{};
  P.OpenFiles = {&a, &b};
  ASSERT_TRUE(FAT_fopen(FS, &R, &a, "FILE1", "r"));
  ASSERT_TRUE(FAT_fopen(FS, &R, &b, "FILE1", "rb"));
  // Writes from either reader fail and allocate nothing, as the unchanged free count confirms.
  EXPECT_EQ(FAT_fwrite(FS, &R, Pattern(3000, 1).data(), 1, 3000, &a), 0u);
  EXPECT_EQ(R, ior_PROHIBITED);
  EXPECT_EQ(FAT_fwrite(FS, &R, Pattern(1000, 2).data(), 1, 1000, &b), 0u);
  EXPECT_EQ(R, ior_PROHIBITED);
  uint8_t Byte = 0;
  EXPECT_EQ(FAT_fread(FS, &R, &Byte, 1, 1, &a), 1u) << "the refusal is not permanent";
  EXPECT_TRUE(FAT_fclose(FS, &R, &a));
  EXPECT_TRUE(FAT_fclose(FS, &R, &b));
  P.OpenFiles.clear();
  EXPECT_EQ(ReadFile("FILE1"), Pattern(600));
  EXPECT_EQ(FreeClusters(), FreeBefore);
  ExpectFsckClean();
}

// ---------------------------------------------------------------- reads, writes and seeks

struct DataCase {
  const char* pName;
  VolumeLayout (*pLayout)();
};

// Runs the data tests on four layouts: FAT12 ones mounted as the floppy, disk 0, the others as a
// hard-disk volume, disk 2, which DiskNo passes to Chain and the fsck check. CS is the cluster
// size in bytes.
class FileDataTest : public OpsTest, public ::testing::WithParamInterface<DataCase> {
 protected:
  int DiskNo = 0;
  uint32_t CS = 512;

  void SetUp() override {
    const VolumeLayout Layout = GetParam().pLayout();
    if (Layout.Type() == ft_FAT12) Mount(Layout);
    else MountHardDisk(Layout), DiskNo = 2;
    CS = Layout.ClusterSize();
  }

  // Sizes around one sector and one, two and four clusters; the CS trio is skipped at 512, where
  // it repeats 511 to 513. CS = 2048 gives 0, 1, 511, 512, 513, 2047, 2048, 2049, 4095, 4096,
  // 4097, 8191, 8192, 8193.
  std::vector<uint32_t> Sizes() const {
    std::vector<uint32_t> s = {0, 1, 511, 512, 513};
    if (CS != 512) s.insert(s.end(), {CS - 1, CS, CS + 1});
    s.insert(s.end(), {2 * CS - 1, 2 * CS, 2 * CS + 1, 4 * CS - 1, 4 * CS, 4 * CS + 1});
    return s;
  }
};

TEST_P(FileDataTest, WrittenInChunksReadsBackInChunks) {
  const std::vector<uint32_t> kChunks = {1, 7, 511, 512, 513, 1000, 5000};
  for (uint32_t Size : Sizes()) {
    const std::vector<uint8_t> Data = Pattern(Size);
    for (uint32_t Chunk : kChunks) {
      SCOPED_TRACE("size " + std::to_string(Size) + " chunk " + std::to_string(Chunk));
      tFATFile File{};
      ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "wb"));
      for (uint32_t Pos = 0; Pos < Size; Pos += Chunk) {
        const uint32_t n = std::min(Chunk, Size - Pos);
        ASSERT_EQ(FAT_fwrite(FS, &R, Data.data() + Pos, 1, n, &File), n);
        ASSERT_EQ(R, ior_OK);
      }
      ASSERT_TRUE(FAT_fclose(FS, &R, &File));
      tFindDirEntryRes Found;
      ASSERT_EQ(Lookup("FILE1", &Found), ior_FILE_FOUND);
      EXPECT_EQ(Found.DirEntry.Size, Size);
      // The chain holds ceil(Size / CS) clusters, none for an empty file.
      EXPECT_EQ(Chain(DiskNo, GetDirEntryFirstClusterNo(&Found.DirEntry)).size(), (Size + CS - 1) / CS);

      ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
      uint32_t Value = 99;
      int IsEOF = -1;
      ASSERT_TRUE(FAT_fsize(FS, &R, &File, &Value));
      EXPECT_EQ(Value, Size);
      ASSERT_TRUE(FAT_feof(FS, &R, &File, &IsEOF));
      // At open, end of file is reported only for an empty file.
      EXPECT_EQ(IsEOF, Size == 0);
      // The spare chunk gives every read, the last included, room for a full chunk.
      std::vector<uint8_t> Back(Size + Chunk);
      uint32_t Pos = 0;
      for (;;) {
        const size_t Got = FAT_fread(FS, &R, Back.data() + Pos, 1, Chunk, &File);
        ASSERT_EQ(R, ior_OK);
        // Each read returns what remains up to one chunk; the loop stops at the first read of 0
        // bytes.
        ASSERT_EQ(Got, std::min(Chunk, Size - Pos));
        Pos += uint32_t(Got);
        ASSERT_TRUE(FAT_ftell(FS, &R, &File, &Value));
        ASSERT_EQ(Value, Pos);
        if (Got == 0) break;
      }
      Back.resize(Size);
      EXPECT_TRUE(Back == Data);
      ASSERT_TRUE(FAT_feof(FS, &R, &File, &IsEOF));
      EXPECT_EQ(IsEOF, 1);
      ASSERT_TRUE(FAT_fclose(FS, &R, &File));
    }
  }
  ASSERT_TRUE(FAT_unlink(FS, &R, "FILE1"));
  ExpectFsckClean(DiskNo);
}

TEST_P(FileDataTest, SeeksLandOnTheRightByte) {
  const uint32_t Size = 4 * CS + 1;
  WriteFile("FILE1", Pattern(Size));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
  // Forward, backward, across sectors and clusters, and to the very end.
  const uint32_t kPositions[] = {0,  511,    512,    513,      CS - 1, CS, CS + 1,
                                3 * CS + 7, 5, 2 * CS, 4 * CS, Size - 1, 1,  Size};
  // Positions jump back and forth across sector and cluster ends; seeking to Size itself is
  // allowed, and a read there gives 0 bytes with ior_OK.
  for (uint32_t Pos : kPositions) {
    ASSERT_TRUE(FAT_fseek(FS, &R, &File, Pos)) << Pos;
    uint32_t Told = 0;
    ASSERT_TRUE(FAT_ftell(FS, &R, &File, &Told));
    EXPECT_EQ(Told, Pos);
    uint8_t Byte = 0;
    const size_t Got = FAT_fread(FS, &R, &Byte, 1, 1, &File);
    EXPECT_EQ(R, ior_OK);
    if (Pos < Size) {
      ASSERT_EQ(Got, 1u) << Pos;
      EXPECT_EQ(Byte, Pos % 251) << Pos;
    } else {
      EXPECT_EQ(Got, 0u);
    }
  }
  // Past the end without a writing mode: refused, not permanent.
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, Size + 1));
  EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE);
  EXPECT_EQ(File.IsPermanentError, 0);
  // The refused seek leaves the position where the loop ended, at Size.
  uint32_t Told = 0;
  ASSERT_TRUE(FAT_ftell(FS, &R, &File, &Told));
  EXPECT_EQ(Told, Size);
  FAT_rewind(FS, &R, &File);
  EXPECT_EQ(R, ior_OK);
  uint8_t Byte = 9;
  EXPECT_EQ(FAT_fread(FS, &R, &Byte, 1, 1, &File), 1u);
  EXPECT_EQ(Byte, 0);
  EXPECT_TRUE(FAT_fclose(FS, &R, &File));
}

TEST_P(FileDataTest, OverwriteInsideAndAcrossTheEnd) {
  const uint32_t Size = 2 * CS + 100;
  WriteFile("FILE1", Pattern(Size));
  std::vector<uint8_t> Expected = Pattern(Size);
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+b"));
  // Each write uses its own byte, Fill counting up from 0xA0. {CS + 1, 2 * CS} crosses the old end
  // of 2 * CS + 100 and grows the file to 3 * CS + 1, so the last row's write at the old end falls
  // inside.
  const struct {
    uint32_t Pos, Len;
  } kWrites[] = {{0, 1}, {510, 4}, {CS - 3, 6}, {CS + 1, 2 * CS}, {Size + 1 - 1, 1}};
  uint8_t Fill = 0xA0;
  for (const auto& w : kWrites) {
    ASSERT_TRUE(FAT_fseek(FS, &R, &File, w.Pos)) << w.Pos;
    const std::vector<uint8_t> Chunk(w.Len, Fill);
    ASSERT_EQ(FAT_fwrite(FS, &R, Chunk.data(), 1, w.Len, &File), w.Len);
    // Expected grows as the file does.
    if (Expected.size() < w.Pos + w.Len) Expected.resize(w.Pos + w.Len);
    std::fill(Expected.begin() + w.Pos, Expected.begin() + w.Pos + w.Len, Fill++);
  }
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  EXPECT_TRUE(ReadFile("FILE1") == Expected);
  ExpectFsckClean(DiskNo);
}

// In an updating mode a seek past the end grows the file at once: before any write or close the
// entry shows 3 * CS + 17 bytes in four clusters. Bytes between old and new end are not checked.
TEST_P(FileDataTest, SeekPastTheEndGrowsAWritableFile) {
  WriteFile("FILE1", Pattern(10));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
  const uint32_t NewSize = 3 * CS + 17;
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, NewSize));
  // The entry follows at once, before any close.
  tFindDirEntryRes Found;
  ASSERT_EQ(Lookup("FILE1", &Found), ior_FILE_FOUND);
  EXPECT_EQ(Found.DirEntry.Size, NewSize);
  EXPECT_EQ(Chain(DiskNo, GetDirEntryFirstClusterNo(&Found.DirEntry)).size(), 4u);
  uint32_t Value = 0;
  ASSERT_TRUE(FAT_ftell(FS, &R, &File, &Value));
  EXPECT_EQ(Value, NewSize);
  ASSERT_TRUE(FAT_fwrite(FS, &R, "END", 1, 3, &File));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  const std::vector<uint8_t> Back = ReadFile("FILE1");
  ASSERT_EQ(Back.size(), NewSize + 3);
  EXPECT_TRUE(std::equal(Back.begin(), Back.begin() + 10, Pattern(10).begin())) << "old bytes kept";
  EXPECT_EQ(std::string(Back.end() - 3, Back.end()), "END");
  ExpectFsckClean(DiskNo);
}

// A "wb" file owns no cluster until its first byte; that write allocates it and records it in the
// entry at once. CS bytes fit one cluster; byte CS + 1 needs a second.
TEST_P(FileDataTest, ClustersAreAllocatedAsTheSizeNeedsThem) {
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "wb"));
  EXPECT_EQ(File.FirstClusterNo, 0u);
  const std::vector<uint8_t> Data = Pattern(CS + 1);
  ASSERT_EQ(FAT_fwrite(FS, &R, Data.data(), 1, 1, &File), 1u);
  const tFindDirEntryRes Found = FileEntry("FILE1");
  const uint32_t First = GetDirEntryFirstClusterNo(&Found.DirEntry);
  EXPECT_NE(First, 0u) << "the first byte's cluster is the entry's first cluster";
  EXPECT_EQ(First, File.FirstClusterNo);
  ASSERT_EQ(FAT_fwrite(FS, &R, Data.data() + 1, 1, CS - 1, &File), CS - 1);
  EXPECT_EQ(Chain(DiskNo, First).size(), 1u) << "exactly one cluster's bytes";
  ASSERT_EQ(FAT_fwrite(FS, &R, Data.data() + CS, 1, 1, &File), 1u);
  EXPECT_EQ(Chain(DiskNo, First).size(), 2u);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  EXPECT_TRUE(ReadFile("FILE1") == Data);
}

// BIG grows until one cluster stays free. FILE1's CS + 5 bytes take two clusters; 2 * CS more from
// its end reach 3 * CS + 5 and need two more, so nothing is written, nothing changes and the
// record is not frozen.
TEST_P(FileDataTest, GrowthOnAFullVolumeChangesNothing) {
  WriteFile("FILE1", Pattern(CS + 5));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "BIG", "wb"));
  const uint32_t Free = FreeClusters(DiskNo);
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, (Free - 1) * CS)) << R;  // leaves one cluster free
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  ASSERT_EQ(FreeClusters(DiskNo), 1u);

  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, CS + 5));
  const std::vector<uint32_t> ChainBefore = Chain(DiskNo, File.FirstClusterNo);
  const std::vector<uint8_t> Data(2 * CS, 0xEE);  // needs two more clusters
  EXPECT_EQ(FAT_fwrite(FS, &R, Data.data(), 1, Data.size(), &File), 0u);
  EXPECT_EQ(R, ior_NO_SPACE);
  EXPECT_EQ(File.FileSize, CS + 5);
  EXPECT_EQ(File.IsPermanentError, 0);
  EXPECT_EQ(Chain(DiskNo, File.FirstClusterNo), ChainBefore);
  EXPECT_EQ(FreeClusters(DiskNo), 1u) << "nothing stays allocated";
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, 3 * CS + 5));
  EXPECT_EQ(R, ior_NO_SPACE);
  // What fits still goes in.
  ASSERT_EQ(FAT_fwrite(FS, &R, Data.data(), 1, CS, &File), CS);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  // CS bytes reach 2 * CS + 5, needing just the one free cluster.
  EXPECT_EQ(FileEntry("FILE1").DirEntry.Size, 2 * CS + 5);
  EXPECT_EQ(FreeClusters(DiskNo), 0u);
  ExpectFsckClean(DiskNo);
}

// A write reads a sector first only when it covers it in part (and does not
// hold it in the buffer): the bytes it keeps must come from the disk. A
// sector covered whole is written without being read, newly allocated ones
// included.
TEST_P(FileDataTest, OnlyASectorWrittenInPartIsReadBeforeItsWrite) {
  const VolumeLayout Layout = GetParam().pLayout();
  // Floppy layouts sit on BIOS drive 0x00 from sector 0, the others on 0x80 from PartitionStart.
  const uint8_t Drive = DiskNo == 0 ? 0x00 : 0x80;
  const uint32_t VolumeStart = DiskNo == 0 ? 0 : PartitionStart;
  WriteFile("FILE1", Pattern(4 * CS + 1));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+b"));
  const struct {
    uint32_t Pos, Len;
  } kWrites[] = {
      {0, 512},                 // one sector whole
      {0, 100},                 // its start
      {100, 1000},              // the end of one, a whole one, the start of the next
      {512, 3 * 512},           // three whole
      {CS - 512, 1024},         // whole ones on both sides of a cluster's end
      {4 * CS - 100, 300},      // across the old end: the last sector in part
      {5 * CS + 512, 2 * 512},  // whole sectors of a cluster the seek allocated
      {6 * CS + 10, 20},        // part of one the seek allocated
  };
  for (const auto& w : kWrites) {
    SCOPED_TRACE("write of " + std::to_string(w.Len) + " at " + std::to_string(w.Pos));
    ASSERT_TRUE(FAT_fseek(FS, &R, &File, w.Pos));
    // A seek inside the file loads the position's sector: the write finds
    // its first sector in the buffer, read already.
    const bool IsFirstBuffered = File.BufferedDataState != fbds_INVALID;
    P.Log.clear();
    const std::vector<uint8_t> Data(w.Len, 0x5A);
    ASSERT_EQ(FAT_fwrite(FS, &R, Data.data(), 1, w.Len, &File), w.Len);
    ASSERT_TRUE(FAT_fflush(FS, &R, &File));
    const std::vector<uint32_t> Clusters = Chain(DiskNo, File.FirstClusterNo);
    // Every file sector the write touched, from the one holding Pos to the one holding its last
    // byte.
    for (uint32_t Sector = w.Pos / 512; Sector * 512 < w.Pos + w.Len; Sector++) {
      // With CS = 2048, file sector 5 is Clusters[5 * 512 / 2048] = Clusters[1], at sector 5 % 4 =
      // 1 within it.
      const uint32_t LBA =
          VolumeStart + Layout.ClusterSector(Clusters[Sector * 512 / CS]) + Sector % (CS / 512);
      const auto Covers = [&](const Transfer& T) { return T.Drive == Drive && T.LBA <= LBA && LBA < T.LBA + T.Count; };
      const auto Write = std::find_if(P.Log.begin(), P.Log.end(), [&](const Transfer& T) { return T.IsWrite && Covers(T); });
      ASSERT_NE(Write, P.Log.end()) << "file sector " << Sector << " is written";
      const bool IsReadFirst =
          std::any_of(P.Log.begin(), Write, [&](const Transfer& T) { return !T.IsWrite && Covers(T); });
      const bool IsInPart = Sector * 512 < w.Pos || (Sector + 1) * 512 > w.Pos + w.Len;
      const bool IsBuffered = IsFirstBuffered && Sector == w.Pos / 512;
      // A sector is read before its write exactly when covered in part and not already buffered by
      // the seek.
      EXPECT_EQ(IsReadFirst, IsInPart && !IsBuffered) << "file sector " << Sector;
    }
  }
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  std::vector<uint8_t> Expected = Pattern(4 * CS + 1);
  for (const auto& w : kWrites) {
    if (Expected.size() < w.Pos + w.Len) Expected.resize(w.Pos + w.Len);
    std::fill(Expected.begin() + w.Pos, Expected.begin() + w.Pos + w.Len, 0x5A);
  }
  const std::vector<uint8_t> Back = ReadFile("FILE1");
  ASSERT_EQ(Back.size(), Expected.size());
  for (const auto& w : kWrites)  // bytes between the writes past the old end are not cleared
    EXPECT_TRUE(std::equal(Back.begin() + w.Pos, Back.begin() + w.Pos + w.Len, Expected.begin() + w.Pos));
  EXPECT_TRUE(std::equal(Back.begin(), Back.begin() + 4 * CS + 1, Expected.begin()));
  ExpectFsckClean(DiskNo);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FileDataTest,
                         ::testing::Values(DataCase{"FAT12_512", Floppy144}, DataCase{"FAT12_1K", Floppy720},
                                           DataCase{"FAT16_2K", SmallFAT16}, DataCase{"FAT32_512", SmallFAT32}),
                         [](const auto& Info) { return std::string(Info.param.pName); });

// A sector written in part needs its other bytes from the disk: when that
// read fails, so does the write, and the record freezes. A sector written
// whole needs no read, so the same failing read does not stop it. (The seek
// loads the sector at the position, so the write's first sector is in the
// buffer already; the failing sector is the file's third.)
TEST_F(FileTest, AFailedReadOfASectorWrittenInPartFailsTheWrite) {
  // FILE1's third sector, bytes 1024 to 1535, fails to read. Writes 0 + 1100 and 600 + 500 end at
  // 1100, covering it in part; the other two end at 1536 and cover it whole.
  const struct {
    uint32_t Pos, Len;
    bool IsWritten;
  } kCases[] = {{0, 1100, false}, {600, 500, false}, {0, 3 * 512, true}, {512, 1024, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("write of " + std::to_string(c.Len) + " at " + std::to_string(c.Pos));
    WriteFile("FILE1", Pattern(3 * 512));
    ASSERT_EQ(R, ior_OK);
    const tFindDirEntryRes Found = FileEntry("FILE1");
    const uint32_t Third = FloppyLayout_.ClusterSector(Chain(0, GetDirEntryFirstClusterNo(&Found.DirEntry))[2]);
    tFATFile File{};
    ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+b"));
    ASSERT_TRUE(FAT_fseek(FS, &R, &File, c.Pos));
    P.Log.clear();
    P.FailingReads = {{0x00, Third}};
    const std::vector<uint8_t> Data(c.Len, 0xC3);
    const size_t Written = FAT_fwrite(FS, &R, Data.data(), 1, c.Len, &File);
    EXPECT_EQ(P.CountReadsOf(0x00, Third), c.IsWritten ? 0u : 1u);
    if (c.IsWritten) {
      EXPECT_EQ(Written, c.Len);
      EXPECT_EQ(R, ior_OK);
      EXPECT_TRUE(FAT_fclose(FS, &R, &File));
    } else {
      // The write stops at the failing sector: 1024 - 0 = 1024 or 1024 - 600 = 424 bytes land.
      EXPECT_EQ(Written, 1024 - c.Pos) << "the sectors before it";
      EXPECT_EQ(R, ior_ERR_IO);
      EXPECT_EQ(File.IsPermanentError, 1);
      EXPECT_EQ(P.CountWritesOf(0x00, Third), 0u);
      EXPECT_FALSE(FAT_fclose(FS, &R, &File));
    }
    P.FailingReads.clear();
    std::vector<uint8_t> Expected = Pattern(3 * 512);
    // Only the bytes reported written differ from the old pattern.
    std::fill(Expected.begin() + c.Pos, Expected.begin() + c.Pos + Written, 0xC3);
    EXPECT_TRUE(ReadFile("FILE1") == Expected);
  }
  ExpectFsckClean();
}

// ---------------------------------------------------------------- item counts

TEST_F(FileTest, WholeItemsOnly) {
  WriteFile("FILE1", Pattern(25));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
  uint8_t aBuf[40] = {};
  // Only whole items are read: 25 bytes give two 10-byte items and the position moves to 20, not
  // 25.
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, 10, 3, &File), 2u);
  EXPECT_EQ(R, ior_OK);
  uint32_t Pos = 0;
  ASSERT_TRUE(FAT_ftell(FS, &R, &File, &Pos));
  EXPECT_EQ(Pos, 20u);
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, 10, 1, &File), 0u) << "5 bytes left: no whole item";
  EXPECT_EQ(R, ior_OK);
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, 1, 10, &File), 5u);
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, 1, 10, &File), 0u);
  EXPECT_EQ(R, ior_OK) << "the end of a file is no error";
  int IsEOF = 0;
  ASSERT_TRUE(FAT_feof(FS, &R, &File, &IsEOF));
  EXPECT_EQ(IsEOF, 1);
  // SIZE_MAX / 2 times 3 overflows size_t, so the call is refused before any read; size 0 reads
  // nothing and reports ior_OK.
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, SIZE_MAX / 2, 3, &File), 0u);
  EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE) << "n x size overflows";
  EXPECT_EQ(FAT_fread(FS, &R, aBuf, 0, 3, &File), 0u);
  EXPECT_EQ(R, ior_OK);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));

  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
  EXPECT_EQ(FAT_fwrite(FS, &R, aBuf, SIZE_MAX / 2, 3, &File), 0u);
  EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE);
  // Five 4-byte items overwrite bytes 0 to 19; a null buffer is refused.
  EXPECT_EQ(FAT_fwrite(FS, &R, aBuf, 4, 5, &File), 5u);
  EXPECT_EQ(FAT_fwrite(FS, &R, nullptr, 1, 1, &File), 0u);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
}

TEST_F(FileTest, AFileNeverPassesFourGigabytes) {
  // A record standing at the largest size: only the arithmetic is tested,
  // nothing reaches the disk.
  WriteFile("FILE1", {});
  // Each row would end at 2^32 or beyond: 0xFFFFFFFF + 1, 0xFFFFFFF8 + 16 and 0xFFFFFFFE + 2.
  const struct {
    uint32_t Position;
    size_t Size, Count;
  } kCases[] = {{0xFFFFFFFF, 1, 1}, {0xFFFFFFF8, 16, 1}, {0xFFFFFFFE, 2, 1}};  // no whole item fits
  for (const auto& c : kCases) {
    tFATFile File{};
    ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
    File.FileSize = File.FilePosition = c.Position;
    const std::vector<uint8_t> Data(c.Size * c.Count);
    EXPECT_EQ(FAT_fwrite(FS, &R, Data.data(), c.Size, c.Count, &File), 0u);
    EXPECT_EQ(R, ior_ARGUMENT_OUT_OF_RANGE);
    EXPECT_EQ(File.FileSize, c.Position);
    File.IsOpen = 0;  // dropped without a close: its size is not the entry's
  }
  EXPECT_EQ(FileEntry("FILE1").DirEntry.Size, 0u);
}

// ---------------------------------------------------------------- close and time

TEST_F(FileTest, CloseStampsTheWriteTimeOnlyAfterWrites) {
  // Flushing first lets the later count show only what the read writes.
  WriteFile("FILE1", Pattern(700));
  ASSERT_EQ(FAT_Flush(FS), 1);
  P.Clock[0] = 2020;
  const size_t WritesBefore = P.CountWrites();
  ReadFile("FILE1");
  ASSERT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), WritesBefore) << "reading writes nothing";
  // Reading kept the stamp from the default year 2004.
  EXPECT_EQ(FileEntry("FILE1").DirEntry.LastWriteDate >> 9, 2004u - 1980u);

  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
  ASSERT_EQ(FAT_fwrite(FS, &R, "x", 1, 1, &File), 1u);
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(FileEntry("FILE1").DirEntry.LastWriteDate >> 9, 2020u - 1980u);
  EXPECT_EQ(FileEntry("FILE1").DirEntry.Attribute, dea_ARCHIVE) << "the archive bit is not touched";
}

// After a close every operation gives ior_INVALID_ARGUMENT, while feof reports end of file.
TEST_F(FileTest, ClosedRecordsAreRefused) {
  WriteFile("FILE1", Pattern(10));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "r+"));
  ASSERT_TRUE(FAT_fclose(FS, &R, &File));
  uint8_t Byte;
  uint32_t Value;
  int Flag;
  EXPECT_FALSE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_fflush(FS, &R, &File));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, 0));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_ftell(FS, &R, &File, &Value));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_fsize(FS, &R, &File, &Value));
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_FALSE(FAT_feof(FS, &R, &File, &Flag));
  EXPECT_EQ(Flag, 1);
  EXPECT_EQ(FAT_fread(FS, &R, &Byte, 1, 1, &File), 0u);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
  EXPECT_EQ(FAT_fwrite(FS, &R, &Byte, 1, 1, &File), 0u);
  EXPECT_EQ(R, ior_INVALID_ARGUMENT);
}

TEST_F(FileTest, ForwardSeeksWalkFromTheCurrentClusterAndDamageFreezesTheRecord) {
  WriteFile("FILE1", Pattern(4 * 512));
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
  const std::vector<uint32_t> Clusters = Chain(0, File.FirstClusterNo);
  ASSERT_EQ(Clusters.size(), 4u);
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, 2 * 512));
  // Seeking to 1024 in 512-byte clusters puts the record on ordinal 2, the third cluster.
  EXPECT_EQ(File.CurClusterOrdinalNo, 2u);
  // Break the first link: only walks that start at the first cluster meet it.
  ASSERT_EQ(SetFATEntry(FS, 0, Clusters[0], 0xFFF), ior_OK);
  // The forward seek to 1537 walks on from the current cluster and never reads the broken link.
  ASSERT_TRUE(FAT_fseek(FS, &R, &File, 3 * 512 + 1)) << R;
  uint8_t Byte = 0;
  ASSERT_EQ(FAT_fread(FS, &R, &Byte, 1, 1, &File), 1u);
  EXPECT_EQ(Byte, (3 * 512 + 1) % 251);
  // A backward seek walks from the first cluster, meets the end mark too soon and freezes the
  // record with ior_FS_DAMAGED.
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, 512));
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_EQ(File.IsPermanentError, 1);
  uint32_t Value = 7;
  // A frozen record answers with its stored code and zeroes the output.
  EXPECT_FALSE(FAT_ftell(FS, &R, &File, &Value));
  EXPECT_EQ(R, ior_FS_DAMAGED) << "a frozen record returns its code";
  EXPECT_EQ(Value, 0u);
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, 0));
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_FALSE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_EQ(File.IsOpen, 0) << "close still closes";
  // Restores the link from the first cluster to the second.
  ASSERT_EQ(SetFATEntry(FS, 0, Clusters[0], Clusters[1]), ior_OK);
}

// A damaged size asks for a long walk, and the chain runs in a cycle: the
// seek ends on meeting a cluster again, not after millions of steps.
TEST_F(FileTest, SeekIntoACyclicChainEndsSoon) {
  WriteFile("FILE1", Pattern(2 * 512));
  tFindDirEntryRes Found = FileEntry("FILE1");
  const uint32_t First = GetDirEntryFirstClusterNo(&Found.DirEntry);
  // The second cluster's entry now points back to the first, a two-cluster cycle; with a size near
  // 4 GB a seek to 0x7FFFFF00 is legal, a walk of over four million clusters, so fewer than 100
  // idle queries shows the walk stops at the first repeat.
  ASSERT_EQ(SetFATEntry(FS, 0, Chain(0, First)[1], First), ior_OK);
  Found.DirEntry.Size = 0xFFFFFF00;
  ASSERT_EQ(WriteDirEntry(FS, &Found.ReadDirState, &Found.DirEntry, 0), ior_OK);
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
  const size_t Before = P.IdleQueries;  // one per FAT lookup on a floppy
  EXPECT_FALSE(FAT_fseek(FS, &R, &File, 0x7FFFFF00));
  EXPECT_EQ(R, ior_FS_DAMAGED);
  EXPECT_LT(P.IdleQueries - Before, 100u);
}

}  // namespace
}  // namespace opstest
