// Before stdio_InitFATFS every function answers its "not mounted" value at
// once and leaves errno alone; and the errno mapping and the floppy clock
// test, which need no disk.
#include "stdio/mydirent.h"
#include "tests/files/FileLayerTest.h"

namespace lorvex {
namespace {

// Each test starts unmounted with errno set to 77, and TearDown fails the test if any call changed
// it.
class NotMounted : public testing::Test {
 protected:
  void SetUp() override {
    filetest::Unmount();
    LibErrno() = 77;  // no function may touch it
  }
  void TearDown() override { EXPECT_EQ(LibErrno(), 77); }
};

TEST_F(NotMounted, EveryFunctionFailsAtOnceWithItsValue) {
  // A record that looks like an open stream: nothing may reach the engine.
  static FILE Stream = {};
  FILE* p = &Stream;
  char aBuf[16] = "untouched";
  fpos_t Pos = 5;
  struct stat Stat = {};
  const utimbuf Times = {0, 0};
  // Both start at 42 so the checks below can see that _dos_getdrive and _dos_setdrive wrote
  // nothing.
  uint Drive = 42, Count = 42;

  EXPECT_EQ(fopen("A.TXT", "r"), nullptr);
  EXPECT_EQ(fclose(p), -1);
  EXPECT_EQ(fcloseall(), -1);
  EXPECT_EQ(fseek(p, 0, SEEK_SET), -1);
  // rewind returns nothing, so only the errno check in TearDown shows that it did nothing.
  rewind(p);
  EXPECT_EQ(ftell(p), -1);
  // While unmounted, feof answers 1, as if the stream were at its end.
  EXPECT_EQ(feof(p), 1);
  EXPECT_EQ(_fsize(p), -1);
  EXPECT_EQ(fgetpos(p, &Pos), 1);
  EXPECT_EQ(fsetpos(p, &Pos), 1);
  EXPECT_EQ(fread(aBuf, 1, 1, p), 0u);
  EXPECT_EQ(fwrite(aBuf, 1, 1, p), 0u);
  EXPECT_EQ(fgetc(p), -1);
  EXPECT_EQ(fputc('x', p), -1);
  EXPECT_EQ(fgets(aBuf, sizeof aBuf, p), nullptr);
  EXPECT_STREQ(aBuf, "untouched");
  EXPECT_EQ(fputs("x", p), -1);
  EXPECT_EQ(fflush(p), -1);
  // flushall answers 0 here, a count of streams flushed, where the other calls answer -1.
  EXPECT_EQ(flushall(), 0);
  EXPECT_EQ(unlink("A.TXT"), -1);
  EXPECT_EQ(remove("A.TXT"), -1);
  EXPECT_EQ(mkdir("D"), -1);
  EXPECT_EQ(rmdir("D"), -1);
  EXPECT_EQ(chdir("D"), -1);
  EXPECT_EQ(getcwd(aBuf, sizeof aBuf), nullptr);
  _dos_getdrive(&Drive);
  _dos_setdrive(1, &Count);
  EXPECT_EQ(Drive, 42u);
  EXPECT_EQ(Count, 42u);
  EXPECT_EQ(getdisk(), -1);
  EXPECT_EQ(setdisk(2), -1);
  EXPECT_EQ(access("A.TXT", 0), -1);
  EXPECT_EQ(stat("A.TXT", &Stat), -1);
  EXPECT_EQ(chmod("A.TXT", 0), -1);
  EXPECT_EQ(utime("A.TXT", &Times), -1);
  EXPECT_EQ(_OpenFileSearch(&stdio_FATFS, nullptr, FAT_OpenFilesMatch), nullptr);
  EXPECT_EQ(opendir("\\"), nullptr);
  // aBuf is passed as a DIR; none of these three calls may read it.
  EXPECT_EQ(readdir(reinterpret_cast<DIR*>(aBuf)), nullptr);
  rewinddir(reinterpret_cast<DIR*>(aBuf));
  EXPECT_EQ(closedir(reinterpret_cast<DIR*>(aBuf)), -1);
  // Both answer 0 rather than the 1 they give when a volume is mounted.
  EXPECT_EQ(stdio_FlushFATFS(), 0);
  EXPECT_EQ(stdio_DoneFATFS(), 0);
}

// Several engine results share EFAULT, and an unknown code such as 99 falls to EFAULT as well.
TEST(Errno, EngineResultsMapToTheirErrnoValues) {
  const struct {
    tIORes Res;
    int Errno;
  } aCases[] = {
      {ior_OK, 0},           {ior_FILE_FOUND, ENOTDIR},     {ior_DIR_FOUND, EISDIR},
      {ior_NOT_FOUND, ENOENT}, {ior_NO_MORE_FILES, EFAULT},  {ior_BAD_NAME, ENOENT},
      {ior_PROHIBITED, EACCES}, {ior_NO_SPACE, ENOSPC},      {ior_NO_MEM, ENOMEM},
      {ior_ARGUMENT_OUT_OF_RANGE, ERANGE}, {ior_INVALID_ARGUMENT, EINVAL}, {ior_ERR_IO, EIO},
      {ior_ERR_MEDIA_CHANGED, ENODEV}, {ior_FS_DAMAGED, EFAULT}, {ior_MEMORY_CORRUPTED, EFAULT},
      {tIORes(99), EFAULT},
  };
  for (const auto& Case : aCases) EXPECT_EQ(stdio_Err2ErrNo(Case.Res), Case.Errno) << int(Case.Res);
}

// A call at Now answers 0 and stores a time of at least Now in Seen. An argument 2 seconds before
// Now, or 60 seconds after it, answers 1.
TEST(FloppyClock, TwoSecondsOrAClockGoneBackCountAsLongUnaccessed) {
  const time_t Now = time(nullptr);
  time_t Seen = 0;
  EXPECT_EQ(IsFloppyTooLongUnaccessed(&stdio_FATFS, Now + 0, &Seen), 0);
  EXPECT_GE(Seen, Now);
  EXPECT_EQ(IsFloppyTooLongUnaccessed(&stdio_FATFS, Now - 2, nullptr), 1);
  EXPECT_EQ(IsFloppyTooLongUnaccessed(&stdio_FATFS, Now + 60, nullptr), 1);
}

}  // namespace
}  // namespace lorvex
