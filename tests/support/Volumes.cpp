#include "tests/support/Volumes.h"

#include <algorithm>
#include <cstring>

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

tFATType VolumeSpec::Type() const {
  const uint32_t C = Clusters();
  return C < 4085 ? ft_FAT12 : C < 65525 ? ft_FAT16 : ft_FAT32;
}

// ---------------------------------------------------------------- named layouts

VolumeSpec SpecWithClusters(tFATType Type, uint32_t Clusters, uint8_t SectorsPerCluster) {
  VolumeSpec S;
  S.SectorsPerCluster = SectorsPerCluster;
  S.Media = 0xF8;
  S.IsFAT32 = Type == ft_FAT32;
  S.ReservedSectors = S.IsFAT32 ? 32 : 1;
  S.RootEntries = S.IsFAT32 ? 0 : Type == ft_FAT16 ? 512 : 224;
  const uint32_t FATBytes =
      Type == ft_FAT12 ? ((Clusters + 2) * 3 + 1) / 2 : (Clusters + 2) * (Type == ft_FAT16 ? 2 : 4);
  S.SectorsPerFAT = (FATBytes + 511) / 512;
  S.TotalSectors = S.FirstDataSector() + Clusters * SectorsPerCluster;
  return S;
}

VolumeSpec Floppy144() { return VolumeSpec{}; }

VolumeSpec Floppy720() {
  VolumeSpec S;
  S.TotalSectors = 1440;
  S.SectorsPerCluster = 2;
  S.RootEntries = 112;
  S.SectorsPerFAT = 3;
  S.Media = 0xF9;
  return S;
}

// The hard disk volumes carry serials of their own, so that a floppy and a
// hard disk mounted together are told apart by serial too.
VolumeSpec SmallFAT16() {
  VolumeSpec S = SpecWithClusters(ft_FAT16, 4200, 4);
  S.Serial = 0x4C560043;
  return S;
}

VolumeSpec SmallFAT32() {
  VolumeSpec S = SpecWithClusters(ft_FAT32, 66000);
  S.Serial = 0x4C560045;
  return S;
}

// ---------------------------------------------------------------- boot sector

tFATBPB MakeBPB(const VolumeSpec& Spec) {
  tFATBPB B;
  std::memset(&B, 0, sizeof B);
  B.BPB1.BytesPerSector = 512;
  B.BPB1.SectorsPerCluster = Spec.SectorsPerCluster;
  B.BPB1.ReservedSectorsCount = Spec.ReservedSectors;
  B.BPB1.NumberOfFATs = Spec.NumberOfFATs;
  B.BPB1.RootEntriesCount = Spec.RootEntries;
  if (Spec.TotalSectors < 65536)
    B.BPB1.TotalSectorsCount16 = uint16_t(Spec.TotalSectors);
  else
    B.BPB1.TotalSectorsCount32 = Spec.TotalSectors;
  B.BPB1.MediaType = Spec.Media;
  B.BPB1.SectorsPerTrack = 18;
  B.BPB1.HeadsPerCylinder = 2;
  if (Spec.IsFAT32) {
    tFATBPB2FAT32& B2 = B.BPB2.FAT32;
    B2.SectorsPerFAT32 = Spec.SectorsPerFAT;
    B2.RootDirectoryClusterNo = Spec.RootCluster;
    B2.FSInfoSectorNo = Spec.FSInfoSector;
    B2.BackupBootSectorNo = Spec.BackupBootSector;
    B2.DriveNumber = 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Spec.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, "FAT32   ", 8);
  } else {
    B.BPB1.SectorsPerFAT1x = uint16_t(Spec.SectorsPerFAT);
    tFATBPB2FAT1x& B2 = B.BPB2.FAT1x;
    const bool IsFAT12 = Spec.Type() == ft_FAT12;
    B2.DriveNumber = IsFAT12 ? 0x00 : 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Spec.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, IsFAT12 ? "FAT12   " : "FAT16   ", 8);
  }
  return B;
}

// The FSInfo sector of a volume whose free count the engine must find itself.
static tFAT32FSInfoSector MakeFSInfo(const VolumeSpec& Spec) {
  tFAT32FSInfoSector Info;
  std::memset(&Info, 0, sizeof Info);
  Info.LeadingSignature0x41615252 = 0x41615252;
  Info.StrucSignature0x61417272 = 0x61417272;
  Info.LastKnownFreeClusterCount = 0xFFFFFFFF;
  Info.FirstClusterToCheckIfFree = Spec.FSInfoFreeHint;
  Info.TrailingSignature0xAA550000 = 0xAA550000;
  return Info;
}

void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec) {
  Drive.Erase(StartLBA, Spec.TotalSectors);
  Drive.SectorsCount = std::max(Drive.SectorsCount, StartLBA + Spec.TotalSectors);

  auto& Boot = Drive.As<tFATBootSector>(StartLBA);
  Boot.aJump[0] = 0xEB, Boot.aJump[1] = Spec.IsFAT32 ? 0x58 : 0x3C, Boot.aJump[2] = 0x90;
  std::memcpy(Boot.OEMName, "LORVEX  ", 8);
  Boot.BPB = MakeBPB(Spec);
  Boot.BPB.BPB1.HiddenSectorsCount = StartLBA;
  Boot.Signature0xAA55 = 0xAA55;
  if (Spec.IsFAT32) {
    const tFAT32FSInfoSector Info = MakeFSInfo(Spec);
    Drive.As<tFAT32FSInfoSector>(StartLBA + Spec.FSInfoSector) = Info;
    if (Spec.BackupBootSector) {
      Drive.At(StartLBA + Spec.BackupBootSector) = Drive.Get(StartLBA);
      Drive.As<tFAT32FSInfoSector>(StartLBA + Spec.BackupBootSector + Spec.FSInfoSector) = Info;
    }
  }

  // Written out here, not taken from the engine under test.
  const uint32_t Mark = Spec.Type() == ft_FAT12 ? 0xFFF : Spec.Type() == ft_FAT16 ? 0xFFFF : 0x0FFFFFFF;
  SetRawFATEntry(Drive, StartLBA, Spec, 0, (Mark & ~0xFFu) | Spec.Media);
  SetRawFATEntry(Drive, StartLBA, Spec, 1, Mark);
  if (Spec.IsFAT32) SetRawFATEntry(Drive, StartLBA, Spec, Spec.RootCluster, Mark);
}

// ---------------------------------------------------------------- raw FAT entries

// Byte offset of entry n in a FAT copy.
static uint32_t EntryOffset(const VolumeSpec& Spec, uint32_t n) {
  switch (Spec.Type()) {
    case ft_FAT12: return n * 3 / 2;
    case ft_FAT16: return n * 2;
    default: return n * 4;
  }
}

static uint32_t FATSector(uint32_t StartLBA, const VolumeSpec& Spec, uint32_t Copy, uint32_t Offset) {
  return StartLBA + Spec.ReservedSectors + Copy * Spec.SectorsPerFAT + Offset / 512;
}

uint32_t RawFATEntry(const FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Copy) {
  const uint32_t Offset = EntryOffset(Spec, n);
  auto Byte = [&](uint32_t i) -> uint32_t {
    return Drive.Get(FATSector(StartLBA, Spec, Copy, Offset + i))[(Offset + i) % 512];
  };
  switch (Spec.Type()) {
    case ft_FAT12: {
      const uint32_t W = Byte(0) | Byte(1) << 8;
      return (n & 1) ? W >> 4 : W & 0xFFF;
    }
    case ft_FAT16: return Byte(0) | Byte(1) << 8;
    default: return Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
  }
}

void SetRawFATEntry(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec, uint32_t n, uint32_t Value) {
  const uint32_t Offset = EntryOffset(Spec, n);
  for (uint32_t Copy = 0; Copy < Spec.NumberOfFATs; Copy++) {
    auto Byte = [&](uint32_t i) -> uint8_t& {
      return Drive.At(FATSector(StartLBA, Spec, Copy, Offset + i))[(Offset + i) % 512];
    };
    switch (Spec.Type()) {
      case ft_FAT12: {
        uint32_t W = Byte(0) | Byte(1) << 8;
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
