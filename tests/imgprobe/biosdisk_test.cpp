// The BIOS disk services over image files: geometry reports, where sectors
// land in the file, and the transfers that must fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/biosdisk.h"
#include "host/diskimage.h"
#include "tests/imgprobe/scratch.h"

using namespace lorvex;

namespace {

// Drives with images made up of numbered sectors: every 4-byte word of
// sector n holds n, so a read tells which sector of the file it came from.
class BiosDisk : public testing::Test {
 protected:
  void TearDown() override { CloseImageFiles(); }

  // Opens images of the given sizes (in sectors) as the given drives.
  void Open(std::vector<std::pair<uint8, uint32>> Drives) {
    std::vector<tBIOSDriveAndImageFileName> Set;
    for (auto [Drive, Sectors] : Drives) {
      aNames.push_back(Dir.Path("drive" + std::to_string(Drive) + ".img"));
      WriteNumberedImage(aNames.back(), Sectors);
    }
    for (size_t i = 0; i < Drives.size(); i++) Set.push_back({Drives[i].first, aNames[i].c_str()});
    ASSERT_EQ(OpenImageFiles(Set.data(), uint(Set.size())), 1);
  }

  std::string NameOf(uint8 Drive) const { return Dir.Path("drive" + std::to_string(Drive) + ".img"); }

  ScratchDir Dir;
  std::vector<std::string> aNames;
};

tFATBPB Geometry(uint16 SectorsPerTrack, uint16 Heads) {
  tFATBPB BPB{};
  BPB.BPB1.SectorsPerTrack = SectorsPerTrack;
  BPB.BPB1.HeadsPerCylinder = Heads;
  return BPB;
}

TEST(BiosDiskCHS, PackingAndConversionFollowTheBIOSLayout) {
  EXPECT_EQ(BIOS_PackCylSec(1023, 63), 0xFFFF);
  EXPECT_EQ(BIOS_UnpackCylinder(0xFFFF), 1023);
  EXPECT_EQ(BIOS_UnpackSector(0xFFFF), 63);
  const tFATBPB Floppy = Geometry(18, 2);
  struct { uint32 LBA; uint16 Cylinder; uint8 Head, Sector; } aCases[] = {
      {0, 0, 0, 1}, {35, 0, 1, 18}, {36, 1, 0, 1}, {2879, 79, 1, 18}};
  for (auto c : aCases) {
    uint16 Cylinder;
    uint8 Head, Sector;
    BIOS_LBA2CHS(&Floppy, c.LBA, &Cylinder, &Head, &Sector);
    EXPECT_EQ(Cylinder, c.Cylinder) << c.LBA;
    EXPECT_EQ(Head, c.Head) << c.LBA;
    EXPECT_EQ(Sector, c.Sector) << c.LBA;
    EXPECT_EQ(BIOS_CHS2LBA(&Floppy, Cylinder, Head, Sector), c.LBA);
  }
}

TEST_F(BiosDisk, ReportsTheGeometryOfEachDrive) {
  // Hard disks: 256 heads of 63 sectors; the cylinder value is the size in
  // cylinders, at most 1023. Floppies: the standard format of their size, else 1.44 MB's.
  Open({{0x00, 1440}, {0x01, 3000}, {0x80, 204800}, {0x81, 20000000}, {0x83, 100}});
  struct { uint8 Drive; uint8 MaxHead; uint8 SectorsPerTrack; uint16 Cylinder; } aCases[] = {
      {0x00, 1, 9, 80}, {0x01, 1, 18, 80}, {0x80, 255, 63, 12}, {0x81, 255, 63, 1023}, {0x83, 255, 63, 0}};
  for (auto c : aCases) {
    uint8 MaxHead = 0;
    uint16 Packed = 0;
    ASSERT_EQ(BIOS_GetDriveParameters(c.Drive, &MaxHead, &Packed), 1) << int(c.Drive);
    EXPECT_EQ(MaxHead, c.MaxHead) << int(c.Drive);
    EXPECT_EQ(BIOS_UnpackSector(Packed), c.SectorsPerTrack) << int(c.Drive);
    EXPECT_EQ(BIOS_UnpackCylinder(Packed), c.Cylinder) << int(c.Drive);
  }
}

TEST_F(BiosDisk, TakesTheStandardFloppyFormatsFromTheSize) {
  struct { uint32 Sectors; uint8 MaxHead, SectorsPerTrack; uint16 Cylinder; } aCases[] = {
      {320, 0, 8, 40}, {360, 0, 9, 40}, {640, 1, 8, 40}, {720, 1, 9, 40}, {1440, 1, 9, 80},
      {2400, 1, 15, 80}, {2880, 1, 18, 80}, {3360, 1, 21, 80}, {5760, 1, 36, 80}, {1441, 1, 18, 80}};
  for (auto c : aCases) {
    Open({{0x00, c.Sectors}});
    uint8 MaxHead;
    uint16 Packed;
    ASSERT_EQ(BIOS_GetDriveParameters(0x00, &MaxHead, &Packed), 1);
    EXPECT_EQ(MaxHead, c.MaxHead) << c.Sectors;
    EXPECT_EQ(BIOS_UnpackSector(Packed), c.SectorsPerTrack) << c.Sectors;
    EXPECT_EQ(BIOS_UnpackCylinder(Packed), c.Cylinder) << c.Sectors;
    CloseImageFiles();
    aNames.clear();
  }
}

TEST_F(BiosDisk, KnowsOnlyTheDrivesOfTheSetWithKnownNumbers) {
  Open({{0x00, 2880}, {0x80, 1000}, {0x84, 1000}});
  EXPECT_EQ(BIOS_GetDriveType(0x00), bdt_REMOVABLE_NO_CHANGE_CTRL);
  EXPECT_EQ(BIOS_GetDriveType(0x80), bdt_HARD_DRIVE);
  for (uint8 Drive : {0x01, 0x02, 0x81, 0x82, 0x84}) {
    EXPECT_EQ(BIOS_GetDriveType(Drive), bdt_NO_DRIVE) << int(Drive);
    uint8 MaxHead = 0x5A;
    uint16 Packed = 0x5A5A;
    EXPECT_EQ(BIOS_GetDriveParameters(Drive, &MaxHead, &Packed), 0) << int(Drive);
    EXPECT_EQ(MaxHead, 0x5A);  // nothing stored
    EXPECT_EQ(Packed, 0x5A5A);
  }
  EXPECT_EQ(BIOS_IsExtendedRWSupported(0x82), 1);  // by number, image or not
  EXPECT_EQ(BIOS_IsExtendedRWSupported(0x01), 0);
}

// Where an engine sector lands: image size, the volume's geometry (0: none
// passed), engine sector, sector of the file.
struct tMapping {
  uint8 Drive;
  uint32 ImageSectors;
  uint16 SectorsPerTrack, Heads;
  uint32 LBA, FileSector;
};

void PrintTo(const tMapping& m, std::ostream* pOut) {
  *pOut << "drive " << int(m.Drive) << ", " << m.ImageSectors << " sectors, geometry " << m.SectorsPerTrack << "x"
        << m.Heads << ", sector " << m.LBA << " -> file sector " << m.FileSector;
}

class SectorMapping : public BiosDisk, public testing::WithParamInterface<tMapping> {};

TEST_P(SectorMapping, ReadsAndWritesTheSameFileSector) {
  const tMapping m = GetParam();
  Open({{m.Drive, m.ImageSectors}});
  tFATBPB BPB = Geometry(m.SectorsPerTrack, m.Heads);
  tFATBPB* pBPB = m.SectorsPerTrack ? &BPB : nullptr;
  uint8 aSector[512];
  ASSERT_EQ(BIOS_ReadSectorLBA(pBPB, m.Drive, m.LBA, 1, aSector), ior_OK);
  EXPECT_EQ(SectorNumberIn(aSector), m.FileSector);

  memset(aSector, 0xA5, sizeof aSector);
  ASSERT_EQ(BIOS_WriteSectorLBA(pBPB, m.Drive, m.LBA, 1, aSector), ior_OK);
  // Written through at once: another reader of the file sees it.
  EXPECT_EQ(ReadFileBytes(NameOf(m.Drive), off_t(m.FileSector) * 512, 512), std::vector<uint8>(512, 0xA5));
}

std::string MappingName(const testing::TestParamInfo<tMapping>& Info) {
  const tMapping& m = Info.param;
  return "Drive" + std::to_string(m.Drive) + "_" + std::to_string(m.ImageSectors) + "sectors_BPB" +
         std::to_string(m.SectorsPerTrack) + "x" + std::to_string(m.Heads) + "_LBA" + std::to_string(m.LBA);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, SectorMapping,
    testing::Values(
        // A 1.44 MB floppy as its boot sector describes it: sector n at n x 512.
        tMapping{0x00, 2880, 18, 2, 9, 9}, tMapping{0x00, 2880, 18, 2, 2879, 2879},
        // A standard 720 KB floppy (9 sectors per track) reads where it was recorded.
        tMapping{0x01, 1440, 9, 2, 9, 9}, tMapping{0x01, 1440, 9, 2, 1439, 1439},
        // Without a parameter block the drive's own geometry is used.
        tMapping{0x01, 1440, 0, 0, 20, 20}, tMapping{0x00, 2880, 0, 0, 40, 40},
        // A parameter block that does not describe its 1.44 MB disk goes
        // through the 1.44 MB geometry: sector 9 is cylinder 0, head 1, sector 1.
        tMapping{0x00, 2880, 9, 2, 9, 18},
        // Hard disks are addressed by LBA whatever the parameter block says.
        tMapping{0x80, 5000, 9, 2, 9, 9}, tMapping{0x81, 5000, 0, 0, 4999, 4999}),
    MappingName);

// A request of several sectors: where each lands in the file.
struct tRequest {
  uint8 Drive;
  uint32 ImageSectors;
  uint16 SectorsPerTrack, Heads;  // the volume's geometry
  uint32 LBA;
  uint32 aFileSectors[3];
};

void PrintTo(const tRequest& r, std::ostream* pOut) {
  *pOut << "drive " << int(r.Drive) << ", geometry " << r.SectorsPerTrack << "x" << r.Heads << ", sectors "
        << r.LBA << "-" << r.LBA + 2;
}

class Requests : public BiosDisk, public testing::WithParamInterface<tRequest> {};

TEST_P(Requests, MoveEverySectorOfTheRequestToItsPlace) {
  const tRequest r = GetParam();
  Open({{r.Drive, r.ImageSectors}});
  tFATBPB BPB = Geometry(r.SectorsPerTrack, r.Heads);
  uint8 aBuf[3 * 512];
  ASSERT_EQ(BIOS_ReadSectorLBA(&BPB, r.Drive, r.LBA, 3, aBuf), ior_OK);
  for (int i = 0; i < 3; i++) EXPECT_EQ(SectorNumberIn(aBuf + i * 512), r.aFileSectors[i]) << i;

  for (int i = 0; i < 3; i++) memset(aBuf + i * 512, 0xB0 + i, 512);
  ASSERT_EQ(BIOS_WriteSectorLBA(&BPB, r.Drive, r.LBA, 3, aBuf), ior_OK);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(ReadFileBytes(NameOf(r.Drive), off_t(r.aFileSectors[i]) * 512, 512), std::vector<uint8>(512, 0xB0 + i))
        << i;
}

INSTANTIATE_TEST_SUITE_P(
    Drives, Requests,
    testing::Values(
        // Across a track and a head of a 1.44 MB floppy described by its own geometry.
        tRequest{0x00, 2880, 18, 2, 17, {17, 18, 19}}, tRequest{0x00, 2880, 18, 2, 35, {35, 36, 37}},
        // A 9-sector geometry on a 1.44 MB disk: sector 9 is cylinder 0, head 1, sector 1 (file sector 18).
        tRequest{0x00, 2880, 9, 2, 8, {8, 18, 19}},
        // Hard disks: consecutive sectors whatever the parameter block says.
        tRequest{0x80, 5000, 9, 2, 8, {8, 9, 10}}));

TEST_F(BiosDisk, DeliversTheSectorsBeforeAFailingOne) {
  Open({{0x80, 200}, {0x00, 2880}});
  uint8 aBuf[3 * 512];
  for (uint8 Drive : {0x80, 0x00}) {
    BIOS_SetFailingSectors(Drive, 100, 100);
    memset(aBuf, 0x11, sizeof aBuf);
    EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, Drive, 98, 3, aBuf), ior_ERR_IO) << int(Drive);
    EXPECT_EQ(SectorNumberIn(aBuf), 98u);
    EXPECT_EQ(SectorNumberIn(aBuf + 512), 99u);
    EXPECT_EQ(aBuf[1024], 0x11);  // the failing sector is not delivered

    memset(aBuf, 0xC3, sizeof aBuf);
    EXPECT_EQ(BIOS_WriteSectorLBA(nullptr, Drive, 98, 3, aBuf), ior_ERR_IO) << int(Drive);
    EXPECT_EQ(ReadFileBytes(NameOf(Drive), 98 * 512, 1024), std::vector<uint8>(1024, 0xC3));
    EXPECT_EQ(ReadFileBytes(NameOf(Drive), 100 * 512, 4), std::vector<uint8>({100, 0, 0, 0}));  // untouched
    BIOS_SetFailingSectors(Drive, NoFailingSector, NoFailingSector);
  }
}

TEST_F(BiosDisk, ReportsAWriteTheHostRefuses) {
  // The host refuses writes past 50 sectors of any file from here on, as a
  // full disk under a sparse image would.
  Open({{0x80, 100}});
  struct rlimit Before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Before), 0);
  void (*pOldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Limited = Before;
  Limited.rlim_cur = 50 * 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limited), 0);
  uint8 aBuf[2 * 512];
  memset(aBuf, 0x6E, sizeof aBuf);
  const tIORes Inside = BIOS_WriteSectorLBA(nullptr, 0x80, 10, 2, aBuf);
  const tIORes Refused = BIOS_WriteSectorLBA(nullptr, 0x80, 60, 2, aBuf);
  const tIORes Straddling = BIOS_WriteSectorLBA(nullptr, 0x80, 49, 2, aBuf);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Before), 0);
  signal(SIGXFSZ, pOldHandler);
  EXPECT_EQ(Inside, ior_OK);
  EXPECT_EQ(Refused, ior_ERR_IO);
  EXPECT_EQ(Straddling, ior_ERR_IO);
  EXPECT_EQ(ReadFileBytes(NameOf(0x80), 60 * 512, 4), std::vector<uint8>({60, 0, 0, 0}));
}

TEST_F(BiosDisk, RefusesSectorsOutsideTheImage) {
  Open({{0x00, 2880}, {0x80, 100}});
  const off_t SizeBefore = off_t(100) * 512;
  uint8 aBuf[3 * 512];
  memset(aBuf, 0x11, sizeof aBuf);
  // The last sector is there; the one after it is not, for reads or writes.
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x80, 99, 1, aBuf), ior_OK);
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x80, 100, 1, aBuf), ior_ERR_IO);
  EXPECT_EQ(BIOS_ExtendedWriteSector(0x80, 100, 1, aBuf), ior_ERR_IO);
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x00, 2880, 1, aBuf), ior_ERR_IO);
  // A transfer that runs off the end stops there; the sectors before it are delivered.
  memset(aBuf, 0x11, sizeof aBuf);
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x80, 98, 3, aBuf), ior_ERR_IO);
  EXPECT_EQ(SectorNumberIn(aBuf), 98u);
  EXPECT_EQ(SectorNumberIn(aBuf + 512), 99u);
  EXPECT_EQ(BIOS_WriteSectorLBA(nullptr, 0x80, 99, 2, aBuf), ior_ERR_IO);
  EXPECT_EQ(FileSize(NameOf(0x80)), SizeBefore);  // the disk never grows
  // No image, no transfer.
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x81, 0, 1, aBuf), ior_ERR_IO);
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x01, 0, 1, aBuf), ior_ERR_IO);
}

TEST_F(BiosDisk, RefusesCHSAddressesOutsideTheDriveGeometry) {
  Open({{0x00, 2880}});
  uint8 aBuf[512];
  EXPECT_EQ(BIOS_ReadSector(0x00, 1, BIOS_PackCylSec(79, 18), 1, aBuf), ior_OK);
  EXPECT_EQ(SectorNumberIn(aBuf), 2879u);
  EXPECT_EQ(BIOS_ReadSector(0x00, 2, BIOS_PackCylSec(0, 1), 1, aBuf), ior_ERR_IO);   // head
  EXPECT_EQ(BIOS_ReadSector(0x00, 0, BIOS_PackCylSec(0, 0), 1, aBuf), ior_ERR_IO);   // sector 0
  EXPECT_EQ(BIOS_ReadSector(0x00, 0, BIOS_PackCylSec(0, 19), 1, aBuf), ior_ERR_IO);  // past the track
  EXPECT_EQ(BIOS_ReadSector(0x00, 0, BIOS_PackCylSec(80, 1), 1, aBuf), ior_ERR_IO);  // past the disk
  // A damaged parameter block without a geometry cannot be followed.
  tFATBPB Damaged = Geometry(0, 2);
  EXPECT_EQ(BIOS_ReadSectorLBA(&Damaged, 0x00, 5, 1, aBuf), ior_ERR_IO);
  Damaged = Geometry(18, 0);
  EXPECT_EQ(BIOS_WriteSectorLBA(&Damaged, 0x00, 5, 1, aBuf), ior_ERR_IO);
  // Past cylinder 1023 of the parameter block's geometry: the packed word
  // would wrap to cylinder 0 (sector 0 of the file), so nothing is read.
  tFATBPB OneSectorTracks = Geometry(1, 1);
  EXPECT_EQ(BIOS_ReadSectorLBA(&OneSectorTracks, 0x00, 1024, 1, aBuf), ior_ERR_IO);
}

TEST_F(BiosDisk, TransfersNothingForZeroSectors) {
  Open({{0x80, 100}});
  uint8 aBuf[512];
  memset(aBuf, 0x77, sizeof aBuf);
  // Far past the end: no transfer is tried at all.
  EXPECT_EQ(BIOS_ReadSectorLBA(nullptr, 0x80, 5000, 0, aBuf), ior_OK);
  EXPECT_EQ(BIOS_WriteSectorLBA(nullptr, 0x80, 5000, 0, aBuf), ior_OK);
  EXPECT_EQ(aBuf[0], 0x77);
  EXPECT_EQ(FileSize(NameOf(0x80)), off_t(100) * 512);
}

TEST_F(BiosDisk, ImageSizeIsTakenInWholeSectorsAndLeavesThePosition) {
  const std::string Name = Dir.Path("odd.img");
  WriteNumberedImage(Name, 10);
  ASSERT_EQ(truncate(Name.c_str(), 10 * 512 + 100), 0);
  FILE* pFile = fopen(Name.c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  ASSERT_EQ(fseeko(pFile, 700, SEEK_SET), 0);
  EXPECT_EQ(fsize(pFile), off_t(10 * 512 + 100));
  EXPECT_EQ(ftello(pFile), 700);
  fclose(pFile);
  EXPECT_EQ(fsize(nullptr), -1);

  const tBIOSDriveAndImageFileName Set[] = {{0x80, Name.c_str()}};
  ASSERT_EQ(OpenImageFiles(Set, 1), 1);
  EXPECT_EQ(GetImage(0x80)->SectorsCount, 10u);
  uint8 aBuf[512];
  EXPECT_EQ(BIOS_ExtendedReadSector(0x80, 10, 1, aBuf), ior_ERR_IO);  // the partial sector
}

TEST_F(BiosDisk, AddressesImagesOfTwoGiBAndMore) {
  // 5 GiB, sparse: the last sector lies far beyond any 32-bit offset.
  const std::string Name = Dir.Path("big.img");
  const uint32 Sectors = 5u * 2 * 1024 * 1024;
  WriteNumberedImage(Name, Sectors);
  const tBIOSDriveAndImageFileName Set[] = {{0x80, Name.c_str()}};
  ASSERT_EQ(OpenImageFiles(Set, 1), 1);
  EXPECT_EQ(GetImage(0x80)->SectorsCount, Sectors);
  uint8 aBuf[512];
  memset(aBuf, 0x3C, sizeof aBuf);
  ASSERT_EQ(BIOS_WriteSectorLBA(nullptr, 0x80, Sectors - 1, 1, aBuf), ior_OK);
  EXPECT_EQ(ReadFileBytes(Name, off_t(Sectors - 1) * 512, 512), std::vector<uint8>(512, 0x3C));
  memset(aBuf, 0, sizeof aBuf);
  ASSERT_EQ(BIOS_ReadSectorLBA(nullptr, 0x80, Sectors - 1, 1, aBuf), ior_OK);
  EXPECT_EQ(aBuf[511], 0x3C);
  // The 32-bit offset of that sector would be this one: untouched.
  const off_t Cut = off_t(uint32(uint64_t(Sectors - 1) * 512));
  EXPECT_EQ(ReadFileBytes(Name, Cut, 1), std::vector<uint8>(1, 0));
}

}  // namespace
