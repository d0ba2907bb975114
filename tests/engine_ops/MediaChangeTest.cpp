// A floppy exchanged while a file on it is open: the file's next operation
// fails with ior_ERR_MEDIA_CHANGED for good, close still closes, and nothing
// reaches the new medium.
#include <functional>
#include <string>

#include "tests/engine_ops/OpsTest.h"

namespace opstest {
namespace {

struct NextOp {
  const char* pName;
  bool TouchesDisk;  // false: works in the file's buffer alone, so it cannot notice an exchange itself
  std::function<int(tFATFS*, tIORes*, tFATFile*)> Run;  // 1 on success
};

const NextOp kNextOps[] = {
    {"fwrite growing", true, [](tFATFS* fs, tIORes* r, tFATFile* f) {
       return int(FAT_fwrite(fs, r, "0123456789", 1, 10, f) == 10);
     }},
    {"fwrite in the buffer", false, [](tFATFS* fs, tIORes* r, tFATFile* f) {
       return int(FAT_fseek(fs, r, f, 600) && FAT_fwrite(fs, r, "ab", 1, 2, f) == 2);
     }},
    {"fseek to another sector", true, [](tFATFS* fs, tIORes* r, tFATFile* f) { return FAT_fseek(fs, r, f, 10); }},
    {"fseek past the end", true, [](tFATFS* fs, tIORes* r, tFATFile* f) { return FAT_fseek(fs, r, f, 5000); }},
    {"fread", true, [](tFATFS* fs, tIORes* r, tFATFile* f) {
       char aBuf[8];
       return int(FAT_fseek(fs, r, f, 0) && FAT_fread(fs, r, aBuf, 1, 8, f) == 8);
     }},
    {"fflush", true, [](tFATFS* fs, tIORes* r, tFATFile* f) { return FAT_fflush(fs, r, f); }},
    {"fclose", true, [](tFATFS* fs, tIORes* r, tFATFile* f) { return FAT_fclose(fs, r, f); }},
};

// How the exchange comes to light: through another operation on the drive
// (which remounts it), or only through the file's own operation.
enum class Noticed { Elsewhere, ByTheFile };

class MediaChangeTest : public OpsTest, public ::testing::WithParamInterface<std::tuple<int, Noticed>> {
 protected:
  void SetUp() override {
    Mount(Floppy144());
    P.IdleAnswer = 1;  // every transfer checks the floppy's serial number
  }
};

TEST_P(MediaChangeTest, OpenFileRefusesTheNewMedium) {
  const NextOp& Op = kNextOps[std::get<0>(GetParam())];
  const Noticed How = std::get<1>(GetParam());
  SCOPED_TRACE(Op.pName);
  ASSERT_TRUE(Mkdir("DIR"));
  tFATFile File{};
  P.OpenFiles = {&File};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "DIR\\FILE1", "wb"));
  // Dirty everywhere: FAT and directory slots, and a partly written sector.
  const std::vector<uint8_t> Data = Pattern(700);
  ASSERT_EQ(FAT_fwrite(FS, &R, Data.data(), 1, Data.size(), &File), Data.size());
  ASSERT_EQ(File.BufferedDataState, fbds_VALID_UNFLUSHED);

  // Another floppy of the same format, with another serial number.
  FakeDrive& Drive = P.Drives[0x00];
  VolumeLayout Other = Floppy144();
  Other.Serial = 0x12345678;
  FormatVolume(Drive, 0, Other);
  const FakeDrive NewMedium = Drive;
  P.Log.clear();

  if (How == Noticed::Elsewhere) {
    EXPECT_EQ(Lookup("\\DIR"), ior_NOT_FOUND) << "the lookup reads the new medium";
    EXPECT_EQ(FS->aLogicDisks[0].VolumeSerialNumber, 0x12345678u);
  }
  if (Op.Run(FS, &R, &File)) {
    EXPECT_TRUE(How == Noticed::ByTheFile && !Op.TouchesDisk) << "only a buffer-only step may pass unaware";
  } else {
    EXPECT_EQ(R, ior_ERR_MEDIA_CHANGED);
  }
  if (File.IsOpen) {
    EXPECT_FALSE(FAT_fseek(FS, &R, &File, 0));
    EXPECT_EQ(R, ior_ERR_MEDIA_CHANGED);
    EXPECT_EQ(File.IsPermanentError, 1);
    EXPECT_FALSE(FAT_fflush(FS, &R, &File));
    EXPECT_EQ(R, ior_ERR_MEDIA_CHANGED);
    EXPECT_FALSE(FAT_fclose(FS, &R, &File));
    EXPECT_EQ(R, ior_ERR_MEDIA_CHANGED);
  }
  EXPECT_EQ(File.IsOpen, 0) << "close still closes";
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), 0u) << "nothing was written to the new medium";
  EXPECT_TRUE(Drive == NewMedium);

  // The new medium itself is fully usable.
  WriteFile("NEW.TXT", Pattern(1000));
  EXPECT_EQ(R, ior_OK);
  EXPECT_TRUE(ReadFile("NEW.TXT") == Pattern(1000));
  ExpectFsckClean();
}

INSTANTIATE_TEST_SUITE_P(Ops, MediaChangeTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kNextOps))),
                                            ::testing::Values(Noticed::Elsewhere, Noticed::ByTheFile)),
                         [](const auto& Info) {
                           std::string Name = kNextOps[std::get<0>(Info.param)].pName;
                           for (char& c : Name)
                             if (c == ' ') c = '_';
                           return Name + (std::get<1>(Info.param) == Noticed::Elsewhere ? "_noticed_elsewhere"
                                                                                         : "_noticed_by_the_file");
                         });

TEST_F(OpsTest, AnEmptyDriveFreezesTheFileButNotTheDisk) {
  Mount(Floppy144());
  P.IdleAnswer = 1;
  tFATFile File{};
  ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "wb"));
  ASSERT_EQ(FAT_fwrite(FS, &R, "abc", 1, 3, &File), 3u);
  // The drive is empty for a while: every transfer fails.
  const FakeDrive Saved = P.Drives[0x00];
  P.Drives[0x00].SectorsCount = 0;
  EXPECT_FALSE(FAT_fflush(FS, &R, &File));
  EXPECT_EQ(R, ior_ERR_IO);
  EXPECT_EQ(File.IsPermanentError, 1) << "an I/O failure freezes the record too";
  EXPECT_FALSE(FAT_fclose(FS, &R, &File));
  EXPECT_EQ(File.IsOpen, 0);
  P.Drives[0x00] = Saved;
  WriteFile("FILE2", Pattern(3));
  EXPECT_EQ(R, ior_OK);
  ExpectFsckClean();
}

// An exchange noticed elsewhere whose remount failed (the new floppy's boot
// sector could not be read then) leaves the disk unmounted. The file's next
// read mounts the new floppy on the way: what it reads there is not the
// file's, so the read fails and hands out none of it.
TEST_F(OpsTest, AReadAfterAFailedRemountRefusesTheNewMedium) {
  const struct {
    const char* pName;
    std::function<void(tFATFS*, tIORes*, tFATFile*)> Run;  // expects the failure
  } Cases[] = {
      {"fseek into another sector", [](tFATFS* fs, tIORes* r, tFATFile* f) {
         EXPECT_FALSE(FAT_fseek(fs, r, f, 600));
       }},
      {"fread past the buffered sector", [](tFATFS* fs, tIORes* r, tFATFile* f) {
         uint8_t aBuf[1024];
         EXPECT_EQ(FAT_fread(fs, r, aBuf, 1, sizeof aBuf, f), 0u);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.pName);
    P.Drives.clear();
    Mount(Floppy720());  // 1 KB clusters: the file's second sector needs no FAT lookup
    WriteFile("FILE1", Pattern(1500));
    tFATFile File{};
    P.OpenFiles = {&File};
    ASSERT_TRUE(FAT_fopen(FS, &R, &File, "FILE1", "rb"));
    uint8_t aFirst[8];
    ASSERT_EQ(FAT_fread(FS, &R, aFirst, 1, 8, &File), 8u);
    ASSERT_TRUE(FAT_fseek(FS, &R, &File, 0));  // the first sector stays in the buffer

    VolumeLayout Other = Floppy720();
    Other.Serial = 0x12345678;
    P.Drives[0x00] = FakeDrive{};
    FormatVolume(P.Drives[0x00], 0, Other);
    P.FailingReads.insert({0x00, 0});
    FAT_OnMediaHasChanged(FS, 0x00);
    ASSERT_EQ(FS->aLogicDisks[0].IsValid, 0);
    P.FailingReads.clear();

    C.Run(FS, &R, &File);
    EXPECT_EQ(int(R), int(ior_ERR_MEDIA_CHANGED));
    EXPECT_EQ(FS->aLogicDisks[0].VolumeSerialNumber, 0x12345678u) << "A: holds the new floppy";
    EXPECT_FALSE(FAT_fclose(FS, &R, &File));
    EXPECT_EQ(File.IsOpen, 0);
  }
}

// An exchange noticed by the change of an entry itself (the floppy counts as
// idle between the lookup and the write): the entry lies on the old floppy,
// so the operation fails and the new floppy is not written.
TEST_F(OpsTest, AnEntryChangeNeverLandsOnAnExchangedFloppy) {
  Mount(Floppy144());
  WriteFile("FILE1", Pattern(100));
  ASSERT_EQ(FAT_Flush(FS), 1);
  VolumeLayout Other = Floppy144();
  Other.Serial = 0x12345678;
  FakeDrive NewMedium;
  FormatVolume(NewMedium, 0, Other);
  P.OnOpenFileSearch = [&] {  // between the lookup and the deletion mark
    P.Drives[0x00] = NewMedium;
    P.IdleAnswer = 1;
  };
  P.Log.clear();
  EXPECT_FALSE(FAT_unlink(FS, &R, "FILE1"));
  EXPECT_EQ(int(R), int(ior_ERR_MEDIA_CHANGED));
  P.OnOpenFileSearch = nullptr;
  EXPECT_EQ(FAT_Flush(FS), 1);
  EXPECT_EQ(P.CountWrites(), 0u);
  EXPECT_TRUE(P.Drives[0x00] == NewMedium);
}

TEST_F(OpsTest, AListingOfTheOldMediumFailsUntilRewound) {
  Mount(Floppy144());
  P.IdleAnswer = 1;
  ASSERT_TRUE(Mkdir("OLD"));
  tReadDirState Dir;
  ASSERT_TRUE(FAT_opendir(FS, &R, "\\", &Dir));
  VolumeLayout Other = Floppy144();
  Other.Serial = 0x12345678;
  FormatVolume(P.Drives[0x00], 0, Other);
  EXPECT_EQ(Lookup("\\OLD"), ior_NOT_FOUND) << "noticed elsewhere: A: now holds the new floppy";
  tFATDirectoryEntry Entry;
  for (int i = 0; i < 2; i++) {
    EXPECT_FALSE(FAT_readdir(FS, &R, &Dir, &Entry));
    EXPECT_EQ(R, ior_ERR_MEDIA_CHANGED);
  }
  ASSERT_TRUE(FAT_rewinddir(FS, &R, &Dir));
  EXPECT_FALSE(FAT_readdir(FS, &R, &Dir, &Entry));
  EXPECT_EQ(R, ior_NO_MORE_FILES) << "the new floppy's empty root";
}

}  // namespace
}  // namespace opstest
