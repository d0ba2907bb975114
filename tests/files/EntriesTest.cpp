// Entry queries, directories, the current directory and the current drive
// through the library, on a floppy and a hard disk.
#include "tests/files/FileLayerTest.h"
#include "stdlib/stdlib.h"
#include "time/time.h"

namespace lorvex {
namespace {

// The floppy at 0x00 and the hard disk at 0x80 mount as A: and C:.
class Entries : public filetest::FileLayer {
 protected:
  void SetUp() override {
    FileLayer::SetUp();
    Floppy = AddFloppy(0x00);
    Disk = AddHardDisk(0x80, 8, 16);
    Mount();
  }
  std::string Floppy, Disk;
};

// Local calendar time through mktime with tm_isdst zeroed; expected times go through the same
// conversion, so the time zone cancels out.
time_t Seconds(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  struct tm Time = {};
  Time.tm_year = Year - 1900;
  Time.tm_mon = Month - 1;
  Time.tm_mday = Day;
  Time.tm_hour = Hour;
  Time.tm_min = Minute;
  Time.tm_sec = Second;
  return mktime(&Time);
}

TEST_F(Entries, StatGivesModeSizeAndWriteTime) {
  WriteFile("W.TXT", "12345");
  WriteFile("R.TXT", "1");
  ASSERT_EQ(mkdir("SUB"), 0);
  // 0x100 is the owner read bit alone, without the owner write bit 0x80.
  ASSERT_EQ(chmod("R.TXT", 0x100), 0);  // read permission only: read-only
  const utimbuf Times = {0, Seconds(2001, 2, 3, 4, 5, 6)};
  ASSERT_EQ(utime("W.TXT", &Times), 0);

  const struct {
    const char* pPath;
    uint Mode;
    uint32 Size;
  } aCases[] = {{"W.TXT", 0x8180, 5}, {"R.TXT", 0x8100, 1}, {"SUB", 0x4140, 0}, {"C:\\", 0x4140, 0}};
  for (const auto& Case : aCases) {
    struct stat Stat;
    ASSERT_EQ(stat(Case.pPath, &Stat), 0) << Case.pPath;
    EXPECT_EQ(Stat.st_mode, Case.Mode) << Case.pPath;
    EXPECT_EQ(Stat.st_size, Case.Size) << Case.pPath;
    EXPECT_EQ(Stat.st_nlink, 1) << Case.pPath;
    // st_dev is the drive number: 0 for A:, 2 for C:.
    EXPECT_EQ(Stat.st_dev, Case.pPath[0] == 'C' ? 2 : 0) << Case.pPath;
  }
  struct stat Stat;
  ASSERT_EQ(stat("W.TXT", &Stat), 0);
  EXPECT_EQ(Stat.st_mtime, Seconds(2001, 2, 3, 4, 5, 6));
  // Only one time is kept, so all three times match.
  EXPECT_EQ(Stat.st_atime, Stat.st_mtime);
  EXPECT_EQ(Stat.st_ctime, Stat.st_mtime);
  ASSERT_EQ(stat("C:\\", &Stat), 0);
  // A root has no entry of its own to hold a time.
  EXPECT_EQ(Stat.st_mtime, Seconds(1980, 1, 1, 0, 0, 0));  // a root's time

  // mtools sees the same entries.
  const auto Listing = Mtools(Floppy, "mdir", "::W.TXT");
  EXPECT_NE(Listing.Output.find("2001-02-03"), std::string::npos) << Listing.Output;
  EXPECT_NE(Mtools(Floppy, "mattrib", "::R.TXT").Output.find("R"), std::string::npos);
}

TEST_F(Entries, StatAndUtimeRefuseMissingRecords) {
  WriteFile("A.TXT", "a");
  EXPECT_EQ(stat("A.TXT", nullptr), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(utime("A.TXT", nullptr), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  struct stat Stat;
  EXPECT_EQ(stat("NONE.TXT", &Stat), -1);
  EXPECT_EQ(LibErrno(), ENOENT);
  // Stat is zeroed even when the call fails.
  EXPECT_EQ(Stat.st_mode, 0u);  // zeroed, also on failure
  // time_t(-1) is what mktime returns for a time it cannot represent, so it is refused.
  const utimbuf NotADate = {0, time_t(-1)};
  EXPECT_EQ(utime("A.TXT", &NotADate), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
}

TEST_F(Entries, ChmodCountsOnlyTheOwnerWriteBit) {
  WriteFile("F.TXT", "f");
  EXPECT_EQ(chmod("F.TXT", 0x100), 0);
  // Mode 2 asks for write access; mode 0 below asks only whether the file exists, and mode 4 asks
  // for read access.
  EXPECT_EQ(access("F.TXT", 2), -1);
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(unlink("F.TXT"), -1);  // read-only files are kept
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(chmod("F.TXT", 0x180), 0);
  EXPECT_EQ(access("F.TXT", 2), 0);
  EXPECT_EQ(access("F.TXT", 0), 0);
  EXPECT_EQ(access("NONE.TXT", 4), -1);
  EXPECT_EQ(LibErrno(), ENOENT);
  EXPECT_EQ(remove("F.TXT"), 0);
  EXPECT_EQ(access("F.TXT", 0), -1);
}

TEST_F(Entries, DirectoriesAndTheCurrentDirectory) {
  char aPath[64];
  EXPECT_EQ(mkdir(""), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  ASSERT_EQ(mkdir("C:\\DOCS"), 0);
  EXPECT_EQ(mkdir("C:\\DOCS"), -1);
  EXPECT_EQ(LibErrno(), EISDIR);
  // chdir changes the current directory of C: only, so the current drive stays A:.
  EXPECT_EQ(chdir("C:\\DOCS"), 0);   // the current directory of C:, not the current drive
  EXPECT_STREQ(getcwd(aPath, sizeof aPath), "A:\\");
  ASSERT_EQ(setdisk(2), 2);
  EXPECT_STREQ(getcwd(aPath, sizeof aPath), "C:\\DOCS");
  // "C:\DOCS" needs 8 bytes with its terminator; 4 is too few.
  EXPECT_EQ(getcwd(aPath, 4), nullptr);  // too small
  EXPECT_EQ(LibErrno(), ERANGE);
  EXPECT_EQ(getcwd(aPath, 0), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
  // A null buffer makes getcwd allocate one, which the caller frees.
  char* pAllocated = getcwd(nullptr, 32);
  ASSERT_NE(pAllocated, nullptr);
  EXPECT_STREQ(pAllocated, "C:\\DOCS");
  free(pAllocated);
  EXPECT_EQ(rmdir("C:\\DOCS"), -1);  // the current directory of its disk
  EXPECT_EQ(LibErrno(), EACCES);
  // ".." takes C: back to its root; the relative "DOCS" then resolves on C:, the current drive.
  EXPECT_EQ(chdir(".."), 0);
  EXPECT_EQ(rmdir("DOCS"), 0);
  EXPECT_EQ(chdir("DOCS"), -1);
  EXPECT_EQ(LibErrno(), ENOENT);
}

TEST_F(Entries, GetdiskAndSetdisk) {
  EXPECT_EQ(getdisk(), 0);  // the first drive that exists
  EXPECT_EQ(setdisk(2), 2);  // A: and C:
  EXPECT_EQ(getdisk(), 2);
  uint Drive = 0;
  _dos_getdrive(&Drive);
  // _dos_getdrive counts from 1, so C: is 3.
  EXPECT_EQ(Drive, 3u);
  // setdisk returns the count of drives, 2, even when it refuses a drive and sets ERANGE.
  EXPECT_EQ(setdisk(1), 2);  // no B:: refused, but counted
  EXPECT_EQ(LibErrno(), ERANGE);
  EXPECT_EQ(getdisk(), 2);
  EXPECT_EQ(setdisk(-1), -1);  // drive number 0: nothing counted
  EXPECT_EQ(getdisk(), 2);
  EXPECT_EQ(setdisk(0), 2);
  EXPECT_EQ(getdisk(), 0);
}

}  // namespace
}  // namespace lorvex
