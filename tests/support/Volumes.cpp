/*
 * Turns a few layout numbers into a FAT volume on a fake drive. VolumeLayout derives the sector
 * positions and the FAT type, and LayoutWithClusters sizes the FAT for an exact cluster count.
 * FormatVolume writes the boot sector from MakeBPB, the FSInfo sector and backups on FAT32, and
 * the reserved FAT entries through SetRawFATEntry. SetRawFATEntry and RawFATEntry write and read
 * entries byte by byte, without going through the engine.
 */
#include "tests/support/Volumes.h"

#include <algorithm>
#include <cstring>

// Values outside the three types print as their number, so a bad parameter still shows up in a
// test name.
void lorvex::PrintTo(tFATType Type, std::ostream* pOut) {
  switch (Type) {
    case ft_FAT12: *pOut << "FAT12"; break;
    case ft_FAT16: *pOut << "FAT16"; break;
    case ft_FAT32: *pOut << "FAT32"; break;
    default: *pOut << "FAT type " << int(Type); break;
  }
}

namespace testsupport {

using namespace lorvex;

tFATType VolumeLayout::Type() const {
  const uint32_t C = Clusters();
  // The cutoffs 4085 and 65525 decide the type: SmallFAT16's 4200 clusters give FAT16, and
  // SmallFAT32's 66000 give FAT32.
  return C < 4085 ? ft_FAT12 : C < 65525 ? ft_FAT16 : ft_FAT32;
}

// ---------------------------------------------------------------- named layouts

VolumeLayout LayoutWithClusters(tFATType Type, uint32_t Clusters, uint8_t SectorsPerCluster) {
  VolumeLayout S;
  S.SectorsPerCluster = SectorsPerCluster;
  S.Media = 0xF8;
  S.IsFAT32 = Type == ft_FAT32;
  S.ReservedSectors = S.IsFAT32 ? 32 : 1;
  S.RootEntries = S.IsFAT32 ? 0 : Type == ft_FAT16 ? 512 : 224;
  // Two reserved entries come before the clusters, and FAT12 takes 1.5 bytes per entry, rounded
  // up. For FAT16 with 4200 clusters this is 4202*2 = 8404 bytes, or 17 sectors. TotalSectors is
  // then 1 + 2*17 + 32 root sectors + 4200*4 = 16867, and Clusters() gives back (16867-67)/4 =
  // 4200.
  const uint32_t FATBytes =
      Type == ft_FAT12 ? ((Clusters + 2) * 3 + 1) / 2 : (Clusters + 2) * (Type == ft_FAT16 ? 2 : 4);
  S.SectorsPerFAT = (FATBytes + 511) / 512;
  // FirstDataSector reads the fields set above, so this line must come last.
  S.TotalSectors = S.FirstDataSector() + Clusters * SectorsPerCluster;
  return S;
}

VolumeLayout Floppy144() { return VolumeLayout{}; }

// Its 1440 - (1 + 2*3 + 7) = 1426 data sectors make 713 two-sector clusters, which is FAT12.
VolumeLayout Floppy720() {
  VolumeLayout S;
  S.TotalSectors = 1440;
  S.SectorsPerCluster = 2;
  S.RootEntries = 112;
  S.SectorsPerFAT = 3;
  S.Media = 0xF9;
  return S;
}

// The hard disk volumes carry serials of their own, so that a floppy and a
// hard disk mounted together are told apart by serial too.
VolumeLayout SmallFAT16() {
  VolumeLayout S = LayoutWithClusters(ft_FAT16, 4200, 4);
  S.Serial = 0x4C560043;
  return S;
}

VolumeLayout SmallFAT32() {
  VolumeLayout S = LayoutWithClusters(ft_FAT32, 66000);
  S.Serial = 0x4C560045;
  return S;
}

// ---------------------------------------------------------------- boot sector

tFATBPB MakeBPB(const VolumeLayout& Layout) {
  tFATBPB B;
  std::memset(&B, 0, sizeof B);
  B.BPB1.BytesPerSector = 512;
  B.BPB1.SectorsPerCluster = Layout.SectorsPerCluster;
  B.BPB1.ReservedSectorsCount = Layout.ReservedSectors;
  B.BPB1.NumberOfFATs = Layout.NumberOfFATs;
  B.BPB1.RootEntriesCount = Layout.RootEntries;
  // Only one of the two counts is set, and the memset leaves the other at zero.
  if (Layout.TotalSectors < 65536)
    B.BPB1.TotalSectorsCount16 = uint16_t(Layout.TotalSectors);
  else
    B.BPB1.TotalSectorsCount32 = Layout.TotalSectors;
  B.BPB1.MediaType = Layout.Media;
  B.BPB1.SectorsPerTrack = 18;
  B.BPB1.HeadsPerCylinder = 2;
  if (Layout.IsFAT32) {
    tFATBPB2FAT32& B2 = B.BPB2.FAT32;
    B2.SectorsPerFAT32 = Layout.SectorsPerFAT;
    B2.RootDirectoryClusterNo = Layout.RootCluster;
    B2.FSInfoSectorNo = Layout.FSInfoSector;
    B2.BackupBootSectorNo = Layout.BackupBootSector;
    B2.DriveNumber = 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Layout.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, "FAT32   ", 8);
  } else {
    B.BPB1.SectorsPerFAT1x = uint16_t(Layout.SectorsPerFAT);
    tFATBPB2FAT1x& B2 = B.BPB2.FAT1x;
    const bool IsFAT12 = Layout.Type() == ft_FAT12;
    B2.DriveNumber = IsFAT12 ? 0x00 : 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Layout.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, IsFAT12 ? "FAT12   " : "FAT16   ", 8);
  }
  return B;
}

// The FSInfo sector of a volume whose free count the engine must find itself.
static tFAT32FSInfoSector MakeFSInfo(const VolumeLayout& Layout) {
  tFAT32FSInfoSector Info;
  std::memset(&Info, 0, sizeof Info);
  Info.LeadingSignature0x41615252 = 0x41615252;
  Info.StrucSignature0x61417272 = 0x61417272;
  // An all-ones free count marks it as unknown, so the engine has to count the free clusters
  // itself.
  Info.LastKnownFreeClusterCount = 0xFFFFFFFF;
  Info.FirstClusterToCheckIfFree = Layout.FSInfoFreeHint;
  Info.TrailingSignature0xAA550000 = 0xAA550000;
  return Info;
}

void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout) {
  Drive.Erase(StartLBA, Layout.TotalSectors);
  // The drive only grows, so a larger drive keeps its size.
  Drive.SectorsCount = std::max(Drive.SectorsCount, StartLBA + Layout.TotalSectors);

  auto& Boot = Drive.As<tFATBootSector>(StartLBA);
  Boot.aJump[0] = 0xEB, Boot.aJump[1] = Layout.IsFAT32 ? 0x58 : 0x3C, Boot.aJump[2] = 0x90;
  std::memcpy(Boot.OEMName, "LORVEX  ", 8);
  Boot.BPB = MakeBPB(Layout);
  // Set here because MakeBPB leaves it zero.
  Boot.BPB.BPB1.HiddenSectorsCount = StartLBA;
  Boot.Signature0xAA55 = 0xAA55;
  if (Layout.IsFAT32) {
    const tFAT32FSInfoSector Info = MakeFSInfo(Layout);
    Drive.As<tFAT32FSInfoSector>(StartLBA + Layout.FSInfoSector) = Info;
    if (Layout.BackupBootSector) {
      // The boot sector is copied only once it is complete, and the backup FSInfo sits the same
      // distance past the backup as the primary does past the boot sector.
      Drive.At(StartLBA + Layout.BackupBootSector) = Drive.Get(StartLBA);
      Drive.As<tFAT32FSInfoSector>(StartLBA + Layout.BackupBootSector + Layout.FSInfoSector) = Info;
    }
  }

  // Written out here, not taken from the engine under test.
  const uint32_t Mark = Layout.Type() == ft_FAT12 ? 0xFFF : Layout.Type() == ft_FAT16 ? 0xFFFF : 0x0FFFFFFF;
  // Entry 0 carries the media byte in its low byte: FAT16 with media F8h stores FFF8h, and the
  // default floppy with F0h stores FF0h.
  SetRawFATEntry(Drive, StartLBA, Layout, 0, (Mark & ~0xFFu) | Layout.Media);
  SetRawFATEntry(Drive, StartLBA, Layout, 1, Mark);
  if (Layout.IsFAT32) SetRawFATEntry(Drive, StartLBA, Layout, Layout.RootCluster, Mark);
}

// ---------------------------------------------------------------- raw FAT entries

// Byte offset of entry n in a FAT copy.
static uint32_t EntryOffset(const VolumeLayout& Layout, uint32_t n) {
  switch (Layout.Type()) {
    // FAT12 packs two entries into three bytes. Entry 3 starts at byte 4 and uses the top 12 bits
    // of bytes 4 and 5.
    case ft_FAT12: return n * 3 / 2;
    case ft_FAT16: return n * 2;
    default: return n * 4;
  }
}

static uint32_t FATSector(uint32_t StartLBA, const VolumeLayout& Layout, uint32_t Copy, uint32_t Offset) {
  return StartLBA + Layout.ReservedSectors + Copy * Layout.SectorsPerFAT + Offset / 512;
}

uint32_t RawFATEntry(const FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout, uint32_t n, uint32_t Copy) {
  const uint32_t Offset = EntryOffset(Layout, n);
  // Each byte finds its own sector, so a FAT12 entry at offset 511 takes its second byte from the
  // next sector.
  auto Byte = [&](uint32_t i) -> uint32_t {
    return Drive.Get(FATSector(StartLBA, Layout, Copy, Offset + i))[(Offset + i) % 512];
  };
  switch (Layout.Type()) {
    case ft_FAT12: {
      const uint32_t W = Byte(0) | Byte(1) << 8;
      return (n & 1) ? W >> 4 : W & 0xFFF;
    }
    case ft_FAT16: return Byte(0) | Byte(1) << 8;
    default: return Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
  }
}

void SetRawFATEntry(FakeDrive& Drive, uint32_t StartLBA, const VolumeLayout& Layout, uint32_t n, uint32_t Value) {
  const uint32_t Offset = EntryOffset(Layout, n);
  // Every FAT copy gets the value, so the copies stay equal.
  for (uint32_t Copy = 0; Copy < Layout.NumberOfFATs; Copy++) {
    auto Byte = [&](uint32_t i) -> uint8_t& {
      return Drive.At(FATSector(StartLBA, Layout, Copy, Offset + i))[(Offset + i) % 512];
    };
    switch (Layout.Type()) {
      case ft_FAT12: {
        uint32_t W = Byte(0) | Byte(1) << 8;
        // Only this entry's 12 bits change, and the nibble shared with the neighbouring entry is
        // kept. Writing ABCh to entry 3 keeps W's low nibble and puts ABC0h over the rest.
        W = (n & 1) ? (W & 0x000F) | (Value & 0xFFF) << 4 : (W & 0xF000) | (Value & 0xFFF);
        Byte(0) = uint8_t(W), Byte(1) = uint8_t(W >> 8);
        break;
      }
      case ft_FAT16: Byte(0) = uint8_t(Value), Byte(1) = uint8_t(Value >> 8); break;
      default:
        for (uint32_t i = 0; i < 4; i++) Byte(i) = uint8_t(Value >> (8 * i));
        break;
    }
  }
}

}  // namespace testsupport
