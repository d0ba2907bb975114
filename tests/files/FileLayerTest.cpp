/*
 * Test helpers that build FAT disk images with host tools (truncate, sfdisk, mkfs.fat), attach
 * them to BIOS drives, and inspect them afterwards with mtools and the images/check-image script.
 * SetUp unmounts the library and makes a scratch folder. Each Add call records an image path and
 * the byte offset of its first volume in the parallel Images and Offsets vectors, which Mtools and
 * TearDown read later. Mount must come after the Add calls, and Mtools flushes the library before
 * an outside tool reads the image.
 */
#include "tests/files/FileLayerTest.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace filetest {

// Runs Command through popen with stderr merged into stdout and collects the output in 512-byte
// pieces. IsOk is true only when pclose reports exit status 0; if popen fails, it stays false and
// the output is empty.
CommandResult Shell(const std::string& Command) {
  CommandResult Result{"", false};
  FILE* Pipe = popen((Command + " 2>&1").c_str(), "r");
  if (!Pipe) return Result;
  char aLine[512];
  while (fgets(aLine, sizeof aLine, Pipe)) Result.Output += aLine;
  Result.IsOk = pclose(Pipe) == 0;
  return Result;
}

void Unmount() {
  // Done is called only while the library reports itself mounted. The flag is cleared either way
  // so the next stdio_InitFATFS starts fresh, and the images are closed only after the unmount.
  if (lorvex::stdio_IsFATFSInit) (void)lorvex::stdio_DoneFATFS();
  lorvex::stdio_IsFATFSInit = 0;
  lorvex::CloseImageFiles();
}

void FileLayer::SetUp() {
  // An earlier test may have left the library mounted or images attached.
  Unmount();
  char aTemplate[] = "/tmp/lorvex_files_XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so Folder takes the created name; a null result aborts
  // the fixture.
  ASSERT_NE(mkdtemp(aTemplate), nullptr);
  Folder = aTemplate;
  // Clears the library's errno so each test's checks see only its own errors.
  LibErrno() = 0;
}

void FileLayer::TearDown() {
  // Unmounting before the checks lets the library finish its writes before any image is read.
  Unmount();
  // fsck.fat -n on every volume of every image the test made.
  for (const std::string& Image : Images) {
    const CommandResult Check = Shell(std::string(LORVEX_SOURCE_DIR) + "/images/check-image " + Image);
    EXPECT_TRUE(Check.IsOk) << Image << ":\n" << Check.Output;
  }
  (void)Shell("rm -rf " + Folder);
}

std::string FileLayer::AddFloppy(uint8_t Drive, unsigned SizeKB) {
  // The image count in the name keeps images distinct even for the same drive, e.g. fd0-0.img,
  // then fd0-2.img after a hard disk.
  const std::string Image = Folder + "/fd" + std::to_string(Drive) + "-" + std::to_string(Images.size()) + ".img";
  const CommandResult Made = Shell("mkfs.fat -C -F 12 -i 12345678 " + Image + " " + std::to_string(SizeKB));
  EXPECT_TRUE(Made.IsOk) << Made.Output;
  EXPECT_EQ(lorvex::AttachImageFile(Drive, Image.c_str()), lorvex::iar_OK);
  Images.push_back(Image);
  // A floppy has no partition table, so its volume starts at byte 0.
  Offsets.push_back(0);
  return Image;
}

std::string FileLayer::AddHardDisk(uint8_t Drive, unsigned SizeMB, int Bits) {
  // Drive is a BIOS hard-disk number, so 0x80 gives hd0.
  const std::string Image = Folder + "/hd" + std::to_string(Drive - 0x80) + "-" + std::to_string(Images.size()) + ".img";
  // 2048 sectors of 512 bytes per megabyte. For example, 40 MB gives 81920 sectors; the partition
  // starts at sector 2048, and mkfs.fat gets (81920-2048)/2 = 39936 KB.
  const unsigned Sectors = SizeMB * 2048;
  const unsigned Start = 2048;
  // MBR partition type ids: c for FAT32 with LBA, 6 for FAT16, 1 for FAT12.
  const std::string Type = Bits == 32 ? "c" : Bits == 16 ? "6" : "1";
  const CommandResult Made =
      Shell("truncate -s " + std::to_string(SizeMB) + "M " + Image + " && echo 'start=" + std::to_string(Start) +
          ", type=" + Type + "' | sfdisk -q " + Image + " && mkfs.fat -s 1 -F " + std::to_string(Bits) + " -h " +
          std::to_string(Start) + " --offset " + std::to_string(Start) + " " + Image + " " +
          std::to_string((Sectors - Start) / 2));
  EXPECT_TRUE(Made.IsOk) << Made.Output;
  EXPECT_EQ(lorvex::AttachImageFile(Drive, Image.c_str()), lorvex::iar_OK);
  Images.push_back(Image);
  // The partition's byte offset: 2048*512 = 1048576.
  Offsets.push_back(uint64_t(Start) * 512);
  return Image;
}

void FileLayer::Mount() { ASSERT_NE(lorvex::stdio_InitFATFS(), 0); }

CommandResult FileLayer::Mtools(const std::string& Image, const std::string& Command, const std::string& Args) {
  // What the library holds must be on the image before another program looks.
  if (lorvex::stdio_IsFATFSInit) {
    EXPECT_EQ(lorvex::stdio_FlushFATFS(), 1);
  }
  // For an image the fixture did not make, Offset stays 0 and mtools reads from the start of the
  // file.
  uint64_t Offset = 0;
  for (size_t i = 0; i < Images.size(); i++)
    if (Images[i] == Image) Offset = Offsets[i];
  // The image@@offset form points mtools at the partition's volume inside the image.
  const std::string Target = Offset ? Image + "@@" + std::to_string(Offset) : Image;
  return Shell("MTOOLS_SKIP_CHECK=1 " + Command + " -i " + Target + " " + Args);
}

std::vector<uint8_t> FileLayer::McopyOut(const std::string& Image, const std::string& Name) {
  // Every call shares one scratch file in Folder, which the next call overwrites.
  const std::string Out = Folder + "/mcopy.out";
  const CommandResult Copied = Mtools(Image, "mcopy", "-o -n ::" + Name + " " + Out);
  EXPECT_TRUE(Copied.IsOk) << Copied.Output;
  std::ifstream In(Out, std::ios::binary);
  // If the copy produced no file, the result is an empty vector.
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void FileLayer::McopyIn(const std::string& Image, const std::string& Name, const std::string& Data) {
  const std::string In = Folder + "/mcopy.in";
  std::ofstream(In, std::ios::binary) << Data;
  const CommandResult Copied = Mtools(Image, "mcopy", "-o " + In + " ::" + Name);
  ASSERT_TRUE(Copied.IsOk) << Copied.Output;
}

void FileLayer::WriteFile(const char* pPath, const std::string& Data) {
  lorvex::FILE* pFile = lorvex::fopen(pPath, "wb");
  // ASSERT returns from WriteFile when the open fails, so nothing is written through a null
  // stream.
  ASSERT_NE(pFile, nullptr) << pPath << " LibErrno() " << LibErrno();
  EXPECT_EQ(lorvex::fwrite(Data.data(), 1, Data.size(), pFile), Data.size());
  EXPECT_EQ(lorvex::fclose(pFile), 0);
}

std::string FileLayer::ReadFile(const char* pPath) {
  std::string Data;
  lorvex::FILE* pFile = lorvex::fopen(pPath, "rb");
  // EXPECT rather than ASSERT, so the method can still return an empty string after a failed open.
  EXPECT_NE(pFile, nullptr) << pPath << " LibErrno() " << LibErrno();
  if (!pFile) return Data;
  char aBuf[700];
  // Reads in 700-byte pieces until fread returns 0, appending exactly the count each call reports.
  for (size_t Read; (Read = lorvex::fread(aBuf, 1, sizeof aBuf, pFile)) > 0;) Data.append(aBuf, Read);
  EXPECT_EQ(lorvex::fclose(pFile), 0);
  return Data;
}

}  // namespace filetest
