// The fixture the operation tests share: a fake platform, an instance and
// volumes mounted on it, with short helpers for the calls the tests repeat.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stdio/FATOpsInt.h"
#include "tests/support/Fsck.h"
#include "tests/support/Partitions.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Volumes.h"

namespace opstest {

using namespace lorvex;
using namespace testsupport;

class OpsTest : public PlatformTest {
 protected:
  tIORes R = ior_MEMORY_CORRUPTED;  // the result code of the latest call

  // The floppy layout in drive 0x00 (A:), and optionally a hard disk 0x80
  // with one primary partition holding HardDiskLayout (C:). A: is current.
  void Mount(const VolumeLayout& FloppyLayout);
  void Mount(const VolumeLayout& FloppyLayout, const VolumeLayout& HardDiskLayout);
  // Only a hard disk (C:, current).
  void MountHardDisk(const VolumeLayout& Layout);
  // Starts the instance afresh over the drives as they are (nothing formatted).
  void Remount();

  // fsck.fat -n on A: (or C:) after FAT_Flush; a failure shows fsck's output.
  void ExpectFsckClean(int DiskNo = 0);
  // Runs Prepare (which mounts A:) and then Step followed by FAT_Flush once
  // per write that Step and the flush make, with a crash at that write: it
  // and every later write fail, so A: holds what reached it before. After
  // each crash fsck.fat must find at most lost clusters. Returns the number
  // of crash points tried.
  size_t CrashAtEveryWrite(const std::function<void()>& Prepare, const std::function<void()>& Step);

  // Short calls; each leaves its code in R.
  int Mkdir(const char* pPath, tModeT Mode = mt_S_IWUSR) { return FAT_mkdir(FS, &R, pPath, Mode); }
  int Rmdir(const char* pPath) { return FAT_rmdir(FS, &R, pPath); }
  int Chdir(const char* pPath) { return FAT_chdir(FS, &R, pPath, 0); }
  // Creates the file with Data (mode "wb") and closes it; ior_OK in R on success.
  void WriteFile(const char* pPath, const std::vector<uint8_t>& Data);
  // The whole file read back (mode "rb").
  std::vector<uint8_t> ReadFile(const char* pPath);
  // The lookup of a path that must name a file.
  tFindDirEntryRes FileEntry(const char* pPath) {
    tFindDirEntryRes Found;
    EXPECT_EQ(Lookup(pPath, &Found), ior_FILE_FOUND) << pPath;
    return Found;
  }
  // Lookup result code of the path.
  tIORes Lookup(const char* pPath, tFindDirEntryRes* pFound = nullptr);
  // The cluster chain of a first cluster, as the engine's FAT shows it.
  std::vector<uint32_t> Chain(int DiskNo, uint32_t FirstClusterNo);
  uint32_t FreeClusters(int DiskNo = 0);
  // Names of the entries a listing returns, in order.
  std::vector<std::string> List(const char* pPath);

  VolumeLayout FloppyLayout_, HardDiskLayout_;
};

// Byte k of a test file: k mod 251.
std::vector<uint8_t> Pattern(size_t Size, size_t Offset = 0);

}  // namespace opstest
