// Fuzz target: the engine over a disk image given as input.
//
// The image goes into two drives, the first floppy (0x00) and the first hard
// disk (0x80), so one input is mounted both as a floppy volume and through
// its partition table (primary, extended and logical partitions). On every
// disk that exists the target walks every directory, reads every file, tries
// odd paths, then creates, writes, grows, changes and removes entries, asks
// for the free space, flushes, and mounts again to walk what it left.
//
// Input (all numbers little-endian):
//   byte 0      fault: 0 none, 1 a crash at transfer FaultAt (it and every
//               later write fail), 2 only transfer FaultAt fails, 3 only
//               read FaultAt fails
//   bytes 1-2   FaultAt
//   bytes 3-6   sectors of the drives (at most MaxSectors)
//   byte 7      a seed for the sizes the operations use
//   then runs of sectors: LBA (4 bytes), length (2 bytes), that many bytes
//   written at the start of sector LBA (the rest of the sector is zero; a
//   length above 512 is cut). Sectors no run names read as zeros.
// So a FAT32 volume costs the few sectors that are not zero, as a floppy does.
//
// What must hold on any input: no crash and no sanitizer report, every
// result code is one of the engine's codes, and no call returns more than
// it was asked for. A broken invariant traps, which the fuzzer reports.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stdio/FATOps.h"
#include "tests/support/FakePlatform.h"

using namespace lorvex;
using testsupport::FakePlatform;
using testsupport::Transfer;

namespace {

// Large enough for a FAT32 volume of 512-byte clusters, small enough that a
// scan of a whole FAT stays fast.
constexpr uint32_t MaxSectors = 1u << 17;
constexpr size_t HeaderSize = 8;
constexpr int MaxDepth = 6;
constexpr int MaxEntriesWalked = 400;
constexpr uint32_t MaxBytesRead = 1u << 16;

[[noreturn]] void Broken() { __builtin_trap(); }

void Check(bool IsTrue) {
  if (!IsTrue) Broken();
}

void CheckCode(tIORes Res) { Check(Res >= ior_OK && Res <= ior_MEMORY_CORRUPTED); }

uint32_t Load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct Run {
  tFATFS* FS = nullptr;
  tIORes R = ior_OK;
  uint8_t Seed = 0;
  int EntriesWalked = 0;
  uint32_t BytesRead = 0;
  std::vector<std::string> Files, Dirs;  // found by the walk, with their disk's letter

  // Reads a whole file (up to the budget) in pieces of changing sizes.
  void ReadFile(const std::string& Path) {
    tFATFile File{};
    if (!FAT_fopen(FS, &R, &File, Path.c_str(), "rb")) return CheckCode(R);
    uint32_t Size = 0, Position = 0;
    int IsEOF = 0;
    Check(FAT_fsize(FS, &R, &File, &Size) && Size == File.FileSize);
    uint8_t aBuf[1500];
    size_t Piece = 1 + Seed % 700;
    while (BytesRead < MaxBytesRead) {
      const size_t Got = FAT_fread(FS, &R, aBuf, 1, Piece, &File);
      CheckCode(R);
      Check(Got <= Piece);
      BytesRead += uint32_t(Got);
      if (Got == 0 || R != ior_OK) break;
      Piece = Piece * 3 % sizeof(aBuf) + 1;
    }
    (void)FAT_ftell(FS, &R, &File, &Position);
    (void)FAT_feof(FS, &R, &File, &IsEOF);
    if (FAT_fseek(FS, &R, &File, Size / 2)) (void)FAT_fread(FS, &R, aBuf, 1, 700, &File);
    (void)FAT_fseek(FS, &R, &File, Size + 1);  // past the end of a reading open
    FAT_rewind(FS, &R, &File);
    CheckCode(R);
    (void)FAT_fclose(FS, &R, &File);
    CheckCode(R);
  }

  // Lists Dir ("C:" or "C:\SUB") and everything below it.
  void Walk(const std::string& Dir, int Depth) {
    tReadDirState State;
    if (!FAT_opendir(FS, &R, Dir.c_str(), &State)) return CheckCode(R);
    tFATDirectoryEntry Entry;
    while (EntriesWalked < MaxEntriesWalked && FAT_readdir(FS, &R, &State, &Entry)) {
      EntriesWalked++;
      Check(Entry.Name[0] != 0 && Entry.Name[0] != 0xE5 && Entry.Attribute != dea_LONG_NAME);
      char aName[13];
      DirEntryNameToASCIIZ(&Entry, aName);
      if (aName[0] == '.' || aName[0] == 0) continue;
      const std::string Path = Dir + "\\" + aName;
      tFATFileStatus Status;
      (void)FAT_stat(FS, &R, Path.c_str(), &Status);  // a damaged directory may hold the name twice
      CheckCode(R);
      (void)FAT_access(FS, &R, Path.c_str(), am_W_OK);
      if (Entry.Attribute & dea_DIRECTORY) {
        Dirs.push_back(Path);
        if (Depth < MaxDepth) Walk(Path, Depth + 1);
      } else if (!(Entry.Attribute & dea_VOLUME_ID)) {
        Files.push_back(Path);
        ReadFile(Path);
      }
    }
    CheckCode(R);
    (void)FAT_rewinddir(FS, &R, &State);
    (void)FAT_closedir(FS, &R, &State);
  }

  void OddPaths(char Letter) {
    static const char* const kPaths[] = {
        "",          "\\",          ".",           "..",          "\\..\\..",        "A/B",
        "\\\\",      "NAME.EXTRA.TOOLONG", "ABCDEFGHI.TXT", "FILE.TXT.", "*.*",       "?",
        "\x05" "ABC", "\xE5" "ABC", "CON",         ".\\.\\.\\.",  "SUB\\",           "SUB\\\\X",
        "X:\\",      "[:",          "..\\..\\..\\X", "\\NOSUCH\\X", "A.B.C",          " ",
    };
    for (const char* pPath : kPaths) {
      const std::string Path = pPath[0] == 'X' && pPath[1] == ':' ? std::string(1, Letter) + (pPath + 1) : pPath;
      tFATFileStatus Status;
      (void)FAT_stat(FS, &R, Path.c_str(), &Status);
      CheckCode(R);
      (void)FAT_chdir(FS, &R, Path.c_str(), 0);
      CheckCode(R);
    }
    std::string Long(1, Letter);
    Long += ':';
    for (int i = 0; i < 40; i++) Long += "\\ABCDEFGH";
    tFATFileStatus Status;
    (void)FAT_stat(FS, &R, Long.c_str(), &Status);
    char aCwd[80];
    (void)FAT_getcwd(FS, &R, aCwd, sizeof(aCwd));
    (void)FAT_getcwd(FS, &R, aCwd, 3);
    CheckCode(R);
  }

  // Writes Size bytes of a pattern into Path (mode "wb") and grows it by a
  // seek past its end.
  void WriteFile(const std::string& Path, uint32_t Size, const char* pMode) {
    tFATFile File{};
    if (!FAT_fopen(FS, &R, &File, Path.c_str(), pMode)) return CheckCode(R);
    uint8_t aBuf[700];
    for (size_t i = 0; i < sizeof(aBuf); i++) aBuf[i] = uint8_t(i * 7 + Seed);
    for (uint32_t Done = 0; Done < Size;) {
      const size_t Piece = Size - Done < sizeof(aBuf) ? Size - Done : sizeof(aBuf);
      const size_t Put = FAT_fwrite(FS, &R, aBuf, 1, Piece, &File);
      CheckCode(R);
      Check(Put <= Piece);
      if (Put != Piece) break;
      Done += uint32_t(Put);
    }
    if (FAT_fseek(FS, &R, &File, File.FileSize + 1 + Seed * 13)) (void)FAT_fwrite(FS, &R, "end", 1, 3, &File);
    (void)FAT_fflush(FS, &R, &File);
    (void)FAT_fclose(FS, &R, &File);
    CheckCode(R);
  }

  void Change(char Letter) {
    const std::string Root = std::string(1, Letter) + ":\\";
    (void)FAT_mkdir(FS, &R, (Root + "FZDIR").c_str(), mt_S_IWUSR);
    CheckCode(R);
    WriteFile(Root + "FZDIR\\NEW.BIN", 1 + Seed * 37u, "wb");
    for (int i = 0; i < Seed % 20; i++) WriteFile(Root + "FZDIR\\E" + std::to_string(i), 0, "w");
    WriteFile(Root + "ROOTNEW", 600, "w+b");
    if (!Files.empty()) {
      const std::string& Victim = Files[Seed % Files.size()];
      WriteFile(Victim, 100 + Seed, "r+");
      (void)FAT_chmod(FS, &R, Files.front().c_str(), 0);
      (void)FAT_utime(FS, &R, Files.back().c_str(), 2001, 2, 3, 4, 5, 6);
      (void)FAT_chmod(FS, &R, Files.front().c_str(), mt_S_IWUSR);
      (void)FAT_unlink(FS, &R, Files.back().c_str());
      WriteFile(Files.front(), 10, "w");  // truncates
      CheckCode(R);
    }
    if (!Dirs.empty()) {
      (void)FAT_rmdir(FS, &R, Dirs.back().c_str());  // often not empty
      CheckCode(R);
      (void)FAT_chdir(FS, &R, Dirs.front().c_str(), 1);
      WriteFile("HERE.TXT", 50, "wb");
      (void)FAT_chdir(FS, &R, Root.c_str(), 0);
    }
    (void)FAT_unlink(FS, &R, (Root + "FZDIR\\NEW.BIN").c_str());
    (void)FAT_rmdir(FS, &R, (Root + "FZDIR").c_str());
    // A count of the free clusters visits every FAT entry, which on FAT32 is
    // most of a run's time; the flush at the end counts them there anyway.
    if (Seed & 1) {
      tFATFSStatus Space;
      if (FAT_statvfs(FS, &R, Root.c_str(), &Space)) Check(Space.TotalFreeClusterCount <= Space.TotalClusterCount);
      CheckCode(R);
    }
  }
};

// The transfers of one input fail as its first byte says.
struct FaultRule {
  uint8_t Mode = 0;
  uint32_t At = 0;
  uint32_t Transfers = 0, Reads = 0;
  bool IsCrashed = false;
  bool operator()(const Transfer& T) {
    const uint32_t n = Transfers++;
    switch (Mode) {
      case 1: IsCrashed = IsCrashed || n == At; return IsCrashed && T.IsWrite;
      case 2: return n == At;
      case 3: return !T.IsWrite && Reads++ == At;
      default: return false;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < HeaderSize) return 0;
  FakePlatform P;
  uint32_t SectorsCount = Load32(pData + 3) % MaxSectors;
  if (SectorsCount == 0) SectorsCount = 2880;
  testsupport::FakeDrive Drive;
  Drive.SectorsCount = SectorsCount;
  for (size_t i = HeaderSize; i + 6 <= Size;) {
    const uint32_t LBA = Load32(pData + i) % SectorsCount;
    size_t Len = pData[i + 4] | pData[i + 5] << 8;
    i += 6;
    if (Len > Size - i) Len = Size - i;
    testsupport::Sector& Sector = Drive.At(LBA);
    Sector.fill(0);
    std::memcpy(Sector.data(), pData + i, Len < 512 ? Len : 512);
    i += Len;
  }
  P.Drives[0x00] = Drive;
  P.Drives[0x80] = Drive;
  FaultRule Faults;
  Faults.Mode = uint8_t(pData[0] % 4);
  Faults.At = uint32_t(pData[1] | pData[2] << 8);
  P.FailTransfer = Faults;

  tFATFS FS;
  Run Work;
  Work.FS = &FS;
  Work.Seed = pData[7];
  if (!P.Mount(&FS, {0x00, 0x80})) return 0;
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    if (!FS.aLogicDisks[DiskNo].Exists) continue;
    const char Letter = char('A' + DiskNo);
    Work.Files.clear();
    Work.Dirs.clear();
    Work.Walk(std::string(1, Letter) + ":", 0);
    Work.OddPaths(Letter);
    Work.Change(Letter);
  }
  (void)FAT_Done(&FS);  // the flush; on FAT32 it counts the free clusters, as statvfs did

  // A fresh start over what was left: the walk again.
  Work.EntriesWalked = 0;
  Work.BytesRead = 0;
  if (P.Mount(&FS, {0x00, 0x80}))
    for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++)
      if (FS.aLogicDisks[DiskNo].Exists) Work.Walk(std::string(1, char('A' + DiskNo)) + ":", 0);
  return 0;  // nothing changed since the mount: no flush
}
