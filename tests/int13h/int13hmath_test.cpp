// The arithmetic of the BIOS disk services: the BIOS's packed
// cylinder/sector layout, CHS <-> LBA on floppy and hard-disk geometries,
// which sectors CHS can reach at all, far <-> physical addresses, and where
// the 512-byte window of the 1024-byte bounce area lies.
#include <gtest/gtest.h>

#include "stdio/int13hmath.h"

using namespace lorvex;

namespace {

tFATBPB Geometry(uint16 SectorsPerTrack, uint16 Heads) {
  tFATBPB BPB{};
  BPB.BPB1.SectorsPerTrack = SectorsPerTrack;
  BPB.BPB1.HeadsPerCylinder = Heads;
  return BPB;
}

TEST(PackedCylSec, HoldsTenBitsOfCylinderAndSixOfSector) {
  struct { uint16 Cylinder; uint8 Sector; uint16 Packed; } aCases[] = {
      {0, 1, 0x0001},     {255, 1, 0xFF01},  // the low 8 bits in the high byte
      {256, 1, 0x0041},   {512, 17, 0x0091},  // bits 8 and 9 in bits 6 and 7
      {683, 5, 0xAB85},   {1023, 63, 0xFFFF},
  };
  for (auto c : aCases) {
    EXPECT_EQ(BIOS_PackCylSec(c.Cylinder, c.Sector), c.Packed) << c.Cylinder << "/" << int(c.Sector);
    EXPECT_EQ(BIOS_UnpackCylinder(c.Packed), c.Cylinder) << std::hex << c.Packed;
    EXPECT_EQ(BIOS_UnpackSector(c.Packed), c.Sector) << std::hex << c.Packed;
  }
}

TEST(CHS, ConvertsBothWaysOnFloppyAndHardDiskGeometries) {
  struct { uint16 SectorsPerTrack, Heads; uint32 LBA; uint16 Cylinder; uint8 Head, Sector; } aCases[] = {
      {18, 2, 0, 0, 0, 1},        {18, 2, 35, 0, 1, 18},      {18, 2, 36, 1, 0, 1},
      {18, 2, 2879, 79, 1, 18},   {9, 2, 17, 0, 1, 9},        {9, 2, 18, 1, 0, 1},
      {63, 16, 1007, 0, 15, 63},  {63, 16, 1008, 1, 0, 1},    {63, 16, 20223, 20, 1, 1},
      {63, 255, 16064, 0, 254, 63}, {63, 255, 16450559, 1023, 254, 63},
  };
  for (auto c : aCases) {
    const tFATBPB BPB = Geometry(c.SectorsPerTrack, c.Heads);
    uint16 Cylinder;
    uint8 Head, Sector;
    BIOS_LBA2CHS(&BPB, c.LBA, &Cylinder, &Head, &Sector);
    EXPECT_EQ(Cylinder, c.Cylinder) << c.LBA;
    EXPECT_EQ(Head, c.Head) << c.LBA;
    EXPECT_EQ(Sector, c.Sector) << c.LBA;
    EXPECT_EQ(BIOS_CHS2LBA(&BPB, c.Cylinder, c.Head, c.Sector), c.LBA);
  }
}

TEST(CHS, ReachesOnlyCylindersUpTo1023UnderASoundGeometry) {
  struct { uint16 SectorsPerTrack, Heads; uint32 LBA; int Addressable; } aCases[] = {
      {63, 255, 16450559, 1},  // cylinder 1023, head 254, sector 63
      {63, 255, 16450560, 0},  // cylinder 1024
      {1, 1, 1023, 1},
      {1, 1, 0x10005, 0},      // cylinder 65541: as 16 bits it would be 5
      {0, 2, 5, 0},  {18, 0, 5, 0},  // damaged geometries
      {0, 0, 0, 1},            // sector 0 is cylinder 0, head 0, sector 1 under any
      {64, 1, 1, 0},           // sector numbers have 6 bits
      {63, 256, 1, 1},         // head 255 is the last
      {63, 257, 1, 0},
  };
  for (auto c : aCases) {
    const tFATBPB BPB = Geometry(c.SectorsPerTrack, c.Heads);
    EXPECT_EQ(IsCHSAddressable(&BPB, c.LBA), c.Addressable)
        << c.SectorsPerTrack << "/" << c.Heads << " LBA " << c.LBA;
  }
}

TEST(FarAddress, MapsToTwentyBitPhysicalAndBackNormalised) {
  EXPECT_EQ(FarToPhys({0x5678, 0x1234}), 0x179B8u);
  EXPECT_EQ(FarToPhys({0x0010, 0xFFFF}), 0x100000u);  // past 1 MiB: no wrap here
  const tFarPtr p = PhysToFar(0x179B8);
  EXPECT_EQ(p.Segment, 0x179B);
  EXPECT_EQ(p.Offset, 0x8);
}

TEST(BounceWindow, MovesToTheBoundaryOnlyWhenItWouldCrossIt) {
  struct { uint32 Area; uint32 Window; } aCases[] = {
      {0x1FF9C, 0x20000},  // 100 bytes below: the boundary itself
      {0x1FE01, 0x20000},  // 511 below: one byte too many
      {0x1FE00, 0x1FE00},  // 512 below: ends right at the boundary
      {0x20000, 0x20000},  // at the boundary
      {0x12345, 0x12345},
  };
  for (auto c : aCases) EXPECT_EQ(AlignPhysAddr(c.Area, 512), c.Window) << std::hex << c.Area;
  // 100 bytes below: the window ends 412 bytes before the end of the area.
  EXPECT_EQ((0x1FF9C + 1024) - (AlignPhysAddr(0x1FF9C, 512) + 512), 412u);
}

TEST(BounceWindow, StaysInsideA1024ByteAreaWhereverTheAreaLies) {
  // Every area start around a boundary, to the byte.
  for (uint32 Area = 0x2F800; Area < 0x30400; Area++) {
    const uint32 Window = AlignPhysAddr(Area, 512);
    ASSERT_GE(Window, Area) << std::hex << Area;
    ASSERT_LE(Window + 512, Area + 1024) << std::hex << Area;
    ASSERT_EQ(Window >> 16, (Window + 511) >> 16) << std::hex << Area;
  }
}

TEST(BounceWindow, AFarAreaGetsANormalisedWindowAtTheBoundary) {
  // AlignBuf's rule on a far address: 1FF9:000C is 100 bytes below 20000h.
  const tFarPtr Window = PhysToFar(AlignPhysAddr(FarToPhys({0x000C, 0x1FF9}), 512));
  EXPECT_EQ(Window.Segment, 0x2000);
  EXPECT_EQ(Window.Offset, 0);
}

}  // namespace
