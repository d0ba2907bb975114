/*
 * Backs the engine's platform callbacks with memory: each BIOS drive is a sparse map of 512-byte
 * sectors, FormatVolume lays a FAT12, FAT16 or FAT32 volume into it from a VolumeSpec, and
 * CheckWithFsck copies a volume into a temporary image for fsck.fat. The static callbacks that
 * Mount hands to FAT_Init reach the live FakePlatform through g_pPlatform and dereference it
 * unchecked, so a FakePlatform must be built before Mount and outlive every engine call.
 * Transfers, the clock, the floppy idle query and the open-file search all read or change that one
 * object's fields.
 */
#include "tests/engine_ops/FakeDisks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace opstest {

using namespace lorvex;

// Set by the FakePlatform constructor and cleared by its destructor; a second live platform takes
// the callbacks over, and destroying either clears the pointer.
static FakePlatform* g_pPlatform = nullptr;

// ---------------------------------------------------------------- drives

Sector FakeDrive::Get(uint32_t LBA) const {
  const auto It = Sectors.find(LBA);
  if (It != Sectors.end()) return It->second;
  Sector Zero{};
  return Zero;
}

// Checking each map against the other's Get makes a stored all-zero sector equal an absent one.
bool FakeDrive::operator==(const FakeDrive& Other) const {
  if (SectorsCount != Other.SectorsCount) return false;
  for (const auto& [LBA, Data] : Sectors)
    if (Other.Get(LBA) != Data) return false;
  for (const auto& [LBA, Data] : Other.Sectors)
    if (Get(LBA) != Data) return false;
  return true;
}

// ---------------------------------------------------------------- volumes

static uint32_t FatBits(FatKind Kind) { return Kind == FatKind::FAT12 ? 12 : Kind == FatKind::FAT16 ? 16 : 32; }

// The FAT size shrinks the data area it must cover, so this repeats until an estimate covers the
// clusters it leaves plus two reserved entries. Floppy144: one sector leaves 2863 data sectors
// needing 9; with 9, 2847 still need 9.
uint32_t VolumeSpec::SectorsPerFAT() const {
  uint32_t Sectors = 1;
  for (;;) {
    const uint32_t Data = TotalSectors - ReservedSectors() - 2 * Sectors - RootDirSectors();
    const uint32_t Entries = Data / SectorsPerCluster + 2;
    const uint32_t Needed = ((Entries * FatBits(Kind) + 7) / 8 + 511) / 512;
    if (Needed <= Sectors) return Sectors;
    Sectors = Needed;
  }
}

VolumeSpec Floppy144() { return VolumeSpec{}; }

VolumeSpec Floppy720() {
  VolumeSpec Spec;
  Spec.TotalSectors = 1440;
  Spec.SectorsPerCluster = 2;
  Spec.RootEntries = 112;
  Spec.Serial = 0x4C560042;
  Spec.Media = 0xF9;
  return Spec;
}

VolumeSpec SmallFAT16() {
  VolumeSpec Spec;
  Spec.Kind = FatKind::FAT16;
  Spec.SectorsPerCluster = 4;
  Spec.RootEntries = 512;
  // 4200 four-sector clusters plus one reserved sector, two 17-sector FATs and 32 root sectors;
  // 4202 16-bit entries fill 8404 bytes, which is 17 sectors.
  Spec.TotalSectors = 4200 * 4 + 1 + 2 * 17 + 32;
  Spec.Serial = 0x4C560043;
  Spec.Media = 0xF8;
  return Spec;
}

VolumeSpec SmallFAT32() {
  VolumeSpec Spec;
  Spec.Kind = FatKind::FAT32;
  Spec.SectorsPerCluster = 1;
  Spec.RootEntries = 0;
  Spec.TotalSectors = 66000 + 32 + 2 * 516;
  Spec.Serial = 0x4C560045;
  Spec.Media = 0xF8;
  return Spec;
}

// FAT12 entry n sits at byte n*3/2: even n take the low 12 bits of that little-endian word, odd n
// the high 12, so n = 3 fills bits 4 to 15 of bytes 4 and 5. Byte maps an offset to its FAT
// sector, creating it when absent.
static void StoreFATEntry(FakeDrive& Drive, uint32_t FATStart, FatKind Kind, uint32_t n, uint32_t Value) {
  auto Byte = [&](uint32_t Offset) -> uint8_t& { return Drive.At(FATStart + Offset / 512)[Offset % 512]; };
  if (Kind == FatKind::FAT12) {
    const uint32_t Offset = n * 3 / 2;
    uint16_t Word = uint16_t(Byte(Offset) | Byte(Offset + 1) << 8);
    Word = (n & 1) ? uint16_t((Word & 0x000F) | (Value & 0xFFF) << 4) : uint16_t((Word & 0xF000) | (Value & 0xFFF));
    Byte(Offset) = uint8_t(Word), Byte(Offset + 1) = uint8_t(Word >> 8);
  } else {
    const uint32_t Width = Kind == FatKind::FAT16 ? 2 : 4;
    for (uint32_t i = 0; i < Width; i++) Byte(n * Width + i) = uint8_t(Value >> (8 * i));
  }
}

// Erasing the range first makes leftovers of an earlier format read as zeros; SectorsCount grows
// to cover the volume but never shrinks.
void FormatVolume(FakeDrive& Drive, uint32_t StartLBA, const VolumeSpec& Spec) {
  for (uint32_t i = 0; i < Spec.TotalSectors; i++) Drive.Sectors.erase(StartLBA + i);
  Drive.SectorsCount = std::max(Drive.SectorsCount, StartLBA + Spec.TotalSectors);

  tFATBootSector Boot{};
  Boot.aJump[0] = 0xEB, Boot.aJump[1] = 0x58, Boot.aJump[2] = 0x90;
  std::memcpy(Boot.OEMName, "LORVEX  ", 8);
  tFATBPB1& B1 = Boot.BPB.BPB1;
  B1.BytesPerSector = 512;
  B1.SectorsPerCluster = Spec.SectorsPerCluster;
  B1.ReservedSectorsCount = Spec.ReservedSectors();
  B1.NumberOfFATs = 2;
  B1.MediaType = Spec.Media;
  B1.SectorsPerTrack = 18;
  B1.HeadsPerCylinder = 2;
  B1.HiddenSectorsCount = StartLBA;
  if (Spec.TotalSectors < 65536) B1.TotalSectorsCount16 = uint16_t(Spec.TotalSectors);
  else B1.TotalSectorsCount32 = Spec.TotalSectors;
  if (Spec.Kind == FatKind::FAT32) {
    tFATBPB2FAT32& B2 = Boot.BPB.BPB2.FAT32;
    B2.SectorsPerFAT32 = Spec.SectorsPerFAT();
    B2.RootDirectoryClusterNo = 2;
    B2.FSInfoSectorNo = 1;
    B2.BackupBootSectorNo = 6;
    B2.DriveNumber = 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Spec.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, "FAT32   ", 8);
  } else {
    B1.RootEntriesCount = Spec.RootEntries;
    B1.SectorsPerFAT1x = uint16_t(Spec.SectorsPerFAT());
    tFATBPB2FAT1x& B2 = Boot.BPB.BPB2.FAT1x;
    B2.DriveNumber = Spec.Kind == FatKind::FAT12 ? 0x00 : 0x80;
    B2.ExtendedBootSignature = 0x29;
    B2.VolumeSerialNumber = Spec.Serial;
    std::memcpy(B2.VolumeLabel, "NO NAME    ", 11);
    std::memcpy(B2.FileSystemName, Spec.Kind == FatKind::FAT12 ? "FAT12   " : "FAT16   ", 8);
  }
  Boot.Signature0xAA55 = 0xAA55;
  std::memcpy(Drive.At(StartLBA).data(), &Boot, 512);

  // Entry 0 holds the media byte under the end mark's high bits, entry 1 the end mark, in both
  // copies; for Floppy144 entry 0 is (0xFFF & ~0xFF) | 0xF0 = 0xFF0. On FAT32 entry 2 ends at
  // once, a one-cluster root.
  const uint32_t EndMark = Spec.Kind == FatKind::FAT12 ? 0xFFF : Spec.Kind == FatKind::FAT16 ? 0xFFFF : 0x0FFFFFFF;
  for (uint32_t Copy = 0; Copy < 2; Copy++) {
    const uint32_t FATStart = StartLBA + Spec.ReservedSectors() + Copy * Spec.SectorsPerFAT();
    StoreFATEntry(Drive, FATStart, Spec.Kind, 0, (EndMark & ~0xFFu) | Spec.Media);
    StoreFATEntry(Drive, FATStart, Spec.Kind, 1, EndMark);
    if (Spec.Kind == FatKind::FAT32) StoreFATEntry(Drive, FATStart, Spec.Kind, 2, EndMark);  // the root
  }
  if (Spec.Kind == FatKind::FAT32) {
    tFAT32FSInfoSector Info{};
    Info.LeadingSignature0x41615252 = 0x41615252;
    Info.StrucSignature0x61417272 = 0x61417272;
    // Every cluster but the root's is free, and the search hint starts just after it.
    Info.LastKnownFreeClusterCount = Spec.Clusters() - 1;
    Info.FirstClusterToCheckIfFree = 3;
    Info.TrailingSignature0xAA550000 = 0xAA550000;
    std::memcpy(Drive.At(StartLBA + 1).data(), &Info, 512);
    // Sectors 6 and 7 receive copies of the boot and FSInfo sectors, matching BackupBootSectorNo.
    Drive.At(StartLBA + 6) = Drive.Get(StartLBA);
    Drive.At(StartLBA + 7) = Drive.Get(StartLBA + 1);
  }
}

// ---------------------------------------------------------------- callbacks

static int DoesDriveExist(tFATFS*, uint8 Drive) { return g_pPlatform->Drives.count(Drive) ? 1 : 0; }

// Unknown drives and ranges past SectorsCount fail, so a drive of zero sectors fails every
// transfer.
static tIORes Transfer(uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf, bool IsWrite) {
  const auto It = g_pPlatform->Drives.find(Drive);
  if (It == g_pPlatform->Drives.end()) return ior_ERR_IO;
  FakeDrive& D = It->second;
  // Subtracting rather than adding LBA + SectorCount keeps the check from wrapping.
  if (LBA >= D.SectorsCount || D.SectorsCount - LBA < SectorCount) return ior_ERR_IO;
  uint8_t* p = static_cast<uint8_t*>(pBuf);
  // Failing reads are found before any byte is copied, so a failed read leaves the buffer
  // unchanged; writes ignore FailingReads.
  for (uint32_t i = 0; i < SectorCount && !IsWrite; i++)
    if (g_pPlatform->FailingReads.count({Drive, LBA + i})) return ior_ERR_IO;
  for (uint32_t i = 0; i < SectorCount; i++) {
    if (IsWrite) std::memcpy(D.At(LBA + i).data(), p + 512 * i, 512);
    else std::memcpy(p + 512 * i, D.Get(LBA + i).data(), 512);
  }
  // Counts calls, not sectors.
  if (IsWrite) g_pPlatform->WritesCount[Drive]++;
  return ior_OK;
}

static tIORes ReadSectorLBA(tFATFS*, tFATBPB*, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return Transfer(Drive, LBA, SectorCount, pBuf, false);
}

static tIORes WriteSectorLBA(tFATFS*, tFATBPB*, uint8 Drive, uint32 LBA, uint8 SectorCount, void* pBuf) {
  return Transfer(Drive, LBA, SectorCount, pBuf, true);
}

static void GetDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute, uint* pSecond) {
  const unsigned* c = g_pPlatform->Clock;
  *pYear = c[0], *pMonth = c[1], *pDay = c[2], *pHour = c[3], *pMinute = c[4], *pSecond = c[5];
}

static int IsFloppyTooLongUnaccessed(tFATFS*, lorvex::time_t, lorvex::time_t* pNewTime) {
  if (pNewTime) *pNewTime = 1000;
  return g_pPlatform->IdleAnswer;
}

// The hook runs before the search so a test can change the platform in the middle of an operation;
// the first listed record pMatch accepts is returned, so listing alone does not make a record
// count.
static tFATFile* OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pMatch) {
  if (g_pPlatform->OnOpenFileSearch) g_pPlatform->OnOpenFileSearch();
  for (tFATFile* pFile : g_pPlatform->OpenFiles)
    if (pMatch(pFATFS, pFile, pReadDirState)) return pFile;
  return nullptr;
}

FakePlatform::FakePlatform() { g_pPlatform = this; }
FakePlatform::~FakePlatform() { g_pPlatform = nullptr; }

// The drives are sorted into ascending BIOS numbers because map order is unspecified; FAT_Init's
// result is returned unchanged.
int FakePlatform::Mount(tFATFS* pFATFS, int BootDiskHint) {
  std::vector<uint8_t> List;
  for (const auto& [Drive, D] : Drives) List.push_back(Drive);
  std::sort(List.begin(), List.end());
  return FAT_Init(pFATFS, List.data(), uint(List.size()), DoesDriveExist, ReadSectorLBA, WriteSectorLBA, GetDateAndTime,
                  IsFloppyTooLongUnaccessed, OpenFileSearch, nullptr, BootDiskHint);
}

// ---------------------------------------------------------------- fsck

std::string CheckWithFsck(const FakeDrive& Drive, uint32_t StartLBA, uint32_t SectorsCount, bool* pIsClean) {
  char Path[] = "/tmp/engine_ops_fsck_XXXXXX";
  const int Fd = mkstemp(Path);
  *pIsClean = false;
  if (Fd < 0) return "mkstemp failed";
  // ftruncate makes the whole volume a hole and only stored sectors inside it are written, at
  // their offset from StartLBA, so absent sectors read as zeros.
  bool IsWritten = ftruncate(Fd, off_t(SectorsCount) * 512) == 0;
  for (const auto& [LBA, Data] : Drive.Sectors)
    if (LBA >= StartLBA && LBA - StartLBA < SectorsCount)
      IsWritten = IsWritten && pwrite(Fd, Data.data(), 512, off_t(LBA - StartLBA) * 512) == 512;
  close(Fd);
  std::string Output;
  if (IsWritten) {
    // -n checks the image without changing it; 2>&1 gathers error messages into the output.
    const std::string Command = std::string("fsck.fat -n ") + Path + " 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (Pipe) {
      char aLine[256];
      while (fgets(aLine, sizeof(aLine), Pipe)) Output += aLine;
      *pIsClean = pclose(Pipe) == 0;
    }
  }
  // The image is removed whether or not fsck ran.
  unlink(Path);
  return Output;
}

}  // namespace opstest
