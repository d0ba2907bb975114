// imgprobe's engine instance over the self-check image set: mounting,
// unmounting and the callbacks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "host/biosdisk.h"
#include "stdio/FATInt.h"
#include "stdio/test/image.h"
#include "tests/imgprobe/scratch.h"

using namespace lorvex;

namespace {

// A fresh copy of the self-check set, made the current folder: the runner's
// image set names its files without a folder.
class ImageSet : public testing::Test {
 protected:
  void SetUp() override {
    const std::string Copy = std::string(LORVEX_SOURCE_DIR "/images/fresh-copy ") + Dir.Get() + " " +
                             LORVEX_SELFCHECK_DIR;
    ASSERT_EQ(system(Copy.c_str()), 0);
    ASSERT_EQ(chdir(Dir.Get().c_str()), 0);
  }
  void TearDown() override {
    (void)stdio_DoneFATFS();
    ASSERT_EQ(chdir("/"), 0);
  }

  int Mount() { return stdio_InitFATFS(BIOSDriveAndImageFileName, BIOSDriveAndImageFileNameCount, 0); }

  ScratchDir Dir;
};

TEST_F(ImageSet, MountsAllFourImages) {
  ASSERT_NE(Mount(), 0);
  EXPECT_EQ(BIOSDriveAndImageFileCount, 4u);
  for (uint8 Drive : {0x00, 0x01, 0x80, 0x81}) EXPECT_EQ(DoesDriveExist(&stdio_FATFS, Drive), 1) << int(Drive);
  for (uint8 Drive : {0x02, 0x82, 0x83}) EXPECT_EQ(DoesDriveExist(&stdio_FATFS, Drive), 0) << int(Drive);
  // A: current; A: and B: are the floppies; C: to G: the five partitions, all mountable.
  EXPECT_EQ(stdio_FATFS.CurrentLogicDiskNo, 0);
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    EXPECT_EQ(stdio_FATFS.aLogicDisks[DiskNo].Exists, DiskNo < 7 ? 1 : 0) << DiskNo;
    if (DiskNo < 7) {
      EXPECT_EQ(EnsureDiskValid(&stdio_FATFS, uint8(DiskNo)), ior_OK) << DiskNo;
    }
  }
  const uint16 SectorsPerTrack = stdio_FATFS.aLogicDisks[1].BPB.BPB1.SectorsPerTrack;  // a packed field
  EXPECT_EQ(SectorsPerTrack, 9);  // B: is a standard 720 KB disk
  EXPECT_EQ(stdio_FlushFATFS(), 1);
}

TEST_F(ImageSet, MountingAgainWhileMountedOpensNothing) {
  const int Mounted = Mount();
  ASSERT_NE(Mounted, 0);
  const int FilesBefore = OpenFileCount();
  EXPECT_EQ(stdio_InitFATFS(nullptr, 0, 0), Mounted);  // the arguments are not looked at
  EXPECT_EQ(Mount(), Mounted);
  EXPECT_EQ(OpenFileCount(), FilesBefore);
}

TEST_F(ImageSet, MissingImageClosesTheOthersAndMountsNothing) {
  for (const char* pMissing : {"HDD1.IMG", "FDDA.IMG"}) {
    ASSERT_EQ(rename(pMissing, "AWAY.IMG"), 0);
    const int FilesBefore = OpenFileCount();
    EXPECT_EQ(Mount(), 0) << pMissing;
    EXPECT_EQ(stdio_IsFATFSInit, 0);
    EXPECT_EQ(BIOSDriveAndImageFileCount, 0u);
    EXPECT_EQ(OpenFileCount(), FilesBefore) << pMissing;
    EXPECT_EQ(BIOS_GetDriveType(0x80), bdt_NO_DRIVE);
    ASSERT_EQ(rename("AWAY.IMG", pMissing), 0);
  }
  EXPECT_NE(Mount(), 0);  // and with all four back it mounts
}

TEST_F(ImageSet, RefusesASetTheEngineCannotTake) {
  // The engine takes drive numbers in ascending order only.
  const tBIOSDriveAndImageFileName Unordered[] = {{0x80, "HDD0.IMG"}, {0x00, "FDDA.IMG"}};
  const int FilesBefore = OpenFileCount();
  EXPECT_EQ(stdio_InitFATFS(Unordered, 2, 0), 0);
  EXPECT_EQ(BIOSDriveAndImageFileCount, 0u);
  EXPECT_EQ(OpenFileCount(), FilesBefore);
  EXPECT_EQ(stdio_InitFATFS(BIOSDriveAndImageFileName, 0, 0), 0);
}

TEST_F(ImageSet, FlushAndUnmountNeedAMount) {
  EXPECT_EQ(stdio_FlushFATFS(), 0);
  EXPECT_EQ(stdio_DoneFATFS(), 0);
  ASSERT_NE(Mount(), 0);
  EXPECT_EQ(stdio_DoneFATFS(), 1);
  EXPECT_EQ(stdio_IsFATFSInit, 0);
  EXPECT_EQ(BIOSDriveAndImageFileCount, 0u);
  EXPECT_EQ(stdio_DoneFATFS(), 0);
}

TEST_F(ImageSet, FailedWriteBackStillClosesEverything) {
  ASSERT_NE(Mount(), 0);
  // Change a FAT entry of C: in the cache, then make the image refuse writes.
  ASSERT_EQ(EnsureDiskValid(&stdio_FATFS, 2), ior_OK);
  ASSERT_EQ(SetFATEntry(&stdio_FATFS, 2, 5, 0xFFF7), ior_OK);
  tBIOSDriveAndImageFile* pImage = GetImage(0x80);
  FILE* pWritable = pImage->pFile;
  pImage->pFile = fopen("HDD0.IMG", "rb");
  ASSERT_NE(pImage->pFile, nullptr);

  EXPECT_EQ(stdio_FlushFATFS(), 0);
  EXPECT_EQ(stdio_DoneFATFS(), 0);
  EXPECT_EQ(stdio_IsFATFSInit, 0);
  EXPECT_EQ(BIOSDriveAndImageFileCount, 0u);
  fclose(pWritable);
}

TEST(ImageCallbacks, FloppyCountsAsExchangedAfterMoreThanASecond) {
  // Retried when the clock ticks between reading it and asking.
  for (int Attempt = 0; Attempt < 5; Attempt++) {
    lorvex::time_t Now, After;
    (void)IsFloppyTooLongUnaccessed(nullptr, 0, &Now);
    const int OneSecond = IsFloppyTooLongUnaccessed(nullptr, Now - 1, nullptr);
    const int TwoSeconds = IsFloppyTooLongUnaccessed(nullptr, Now - 2, nullptr);
    const int Future = IsFloppyTooLongUnaccessed(nullptr, Now + 5, &After);
    if (After != Now) continue;
    EXPECT_EQ(OneSecond, 0);
    EXPECT_EQ(TwoSeconds, 1);
    EXPECT_EQ(Future, 1);  // an unsigned difference: a time ahead counts as long ago
    EXPECT_EQ(IsFloppyTooLongUnaccessed(nullptr, Now, nullptr), 0);
    return;
  }
  FAIL() << "the clock kept moving";
}

TEST(ImageCallbacks, DateAndTimeIsTheHostsLocalTime) {
  uint Year, Month, Day, Hour, Minute, Second;
  const ::time_t Before = ::time(nullptr);
  GetDateAndTime(nullptr, &Year, &Month, &Day, &Hour, &Minute, &Second);
  struct tm Local;
  ASSERT_NE(localtime_r(&Before, &Local), nullptr);
  EXPECT_EQ(Year, uint(Local.tm_year + 1900));
  EXPECT_EQ(Month, uint(Local.tm_mon + 1));
  EXPECT_TRUE(Day >= 1 && Day <= 31 && Hour <= 23 && Minute <= 59 && Second <= 60);
  EXPECT_EQ(_OpenFileSearch(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
