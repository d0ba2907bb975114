// The file layer's tests run the host library as a program does: image
// files made by mkfs.fat are attached to BIOS drives, stdio_InitFATFS mounts
// them, and afterwards fsck.fat and mtools judge what the library wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/diskimage.h"
#include "stdio/files.h"
#include "stdio/mystdio.h"
#include "tests/support/LibNames.h"

namespace filetest {

// A shell command's output and whether it exited with 0.
struct CommandResult {
  std::string Output;
  bool IsOk;
};
CommandResult Shell(const std::string& Command);

// The library unmounted and every image closed: the state before a program's
// stdio_InitFATFS. Tests may mount again afterwards.
void Unmount();

// A scratch folder with images that a test attaches and mounts; at the end
// the library is unmounted and every image made is checked with fsck.fat -n.
class FileLayer : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh FAT12 floppy of SizeKB (mkfs.fat) attached to BIOS drive Drive.
  std::string AddFloppy(uint8_t Drive, unsigned SizeKB = 1440);
  // A hard disk of SizeMB with one primary partition of FAT type Bits
  // (12, 16 or 32) filling it, attached to Drive.
  std::string AddHardDisk(uint8_t Drive, unsigned SizeMB, int Bits);
  // Mounts what is attached: stdio_InitFATFS must succeed.
  void Mount();

  // mtools on the first volume of an image (offset of its partition, if
  // any), after writing back what the library holds.
  CommandResult Mtools(const std::string& Image, const std::string& Command, const std::string& Args);
  // The bytes of NAME on the image's first volume, read with mcopy.
  std::vector<uint8_t> McopyOut(const std::string& Image, const std::string& Name);
  // Puts Data on the image as NAME with mcopy.
  void McopyIn(const std::string& Image, const std::string& Name, const std::string& Data);

  // Creates a file through the library with the given bytes.
  static void WriteFile(const char* pPath, const std::string& Data);
  // The whole file through the library.
  static std::string ReadFile(const char* pPath);

  std::string Folder;
  std::vector<std::string> Images;
  std::vector<uint64_t> Offsets;  // byte offset of the first volume, per image
};

}  // namespace filetest
