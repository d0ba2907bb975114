// The fixture most engine tests share: a fake platform, an instance and one
// synthetic volume mounted on it.
#pragma once

#include "tests/support/Partitions.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Volumes.h"

namespace enginetest {

using namespace lorvex;
using namespace testsupport;

class EngineTest : public PlatformTest {
 protected:
  VolumeLayout Layout;
  uint8_t Drive = 0;
  uint8_t DiskNo = 0;
  uint32_t VolumeStart = 0;

  // Layout as a floppy in drive 0x00, mounted as A: (mounted on first use, done here).
  void MountFloppy(const VolumeLayout& S) {
    Layout = S, Drive = 0x00, DiskNo = 0, VolumeStart = 0;
    FormatVolume(P.Drives[0x00], 0, Layout);
    ASSERT_EQ(P.Mount(FS, {0x00}), 1);
    ASSERT_EQ(EnsureDiskValid(FS, 0), ior_OK);
  }

  // Layout as the one primary partition of drive 0x80, mounted as C:.
  void MountHardDisk(const VolumeLayout& S) {
    Layout = S, Drive = 0x80, DiskNo = 2, VolumeStart = PartitionStart;
    FormatHardDisk(P.Drives[0x80], Layout);
    ASSERT_EQ(P.Mount(FS, {0x80}, 2), 1);
    ASSERT_TRUE(Disk().IsValid);
  }

  FakeDrive& D() { return P.Drives[Drive]; }
  tLogicDisk& Disk() { return FS->aLogicDisks[DiskNo]; }
  uint32_t Raw(uint32_t n, uint32_t Copy = 0) { return RawFATEntry(D(), VolumeStart, Layout, n, Copy); }
  void SetRaw(uint32_t n, uint32_t Value) { SetRawFATEntry(D(), VolumeStart, Layout, n, Value); }
  uint32_t Mark() const { return GetLastClusterMarkValue(Layout.Type()); }

  // Writes a chain through the raw FAT: Clusters[0] -> Clusters[1] -> ... -> end mark.
  void RawChain(std::initializer_list<uint32_t> Clusters) {
    const uint32_t* p = Clusters.begin();
    for (size_t i = 0; i < Clusters.size(); i++) SetRaw(p[i], i + 1 < Clusters.size() ? p[i + 1] : Mark());
  }

  uint32_t Get(uint32_t n) {
    uint32_t Value = 0xDEADBEEF;
    EXPECT_EQ(GetFATEntry(FS, DiskNo, n, &Value), ior_OK) << "entry " << n;
    return Value;
  }
};

}  // namespace enginetest
