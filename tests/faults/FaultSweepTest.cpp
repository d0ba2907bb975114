// The fault sweep: a fixed sequence of operations on a FAT12, a FAT16 and a
// FAT32 volume, run once per sector transfer of the sequence with that
// transfer failing, in three ways:
//
// - crash: that write and every later one fail; the disk holds what reached
//   it before. The operation that met the failure reports it; after the
//   sequence, a fresh mount sees at most lost clusters (fsck.fat -n), and
//   every file flushed before the failure and not touched since reads back
//   byte for byte.
// - write failure: only that write fails. The operation that met it reports
//   it; the sequence goes on to its end and a last flush; then at most lost
//   clusters, and the flushed files that nothing touched read back.
// - read failure: only that read fails. The operation that met it reports it,
//   or it was recovered (a FAT read from the second copy): then every later
//   operation ends as without the failure and every file reads back as then.
//   At the end, at most lost clusters.
//
// Every run is also free of crashes, hangs and sanitizer reports. The
// sequence starts from a flushed volume holding a long-named file, a file
// that nothing touches and a file filling the clusters up to a few before a
// FAT window boundary, so that new chains cross into the next window. Every
// transfer index is tried, none sampled.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "stdio/FATOpsInt.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/Fsck.h"
#include "tests/support/Partitions.h"
#include "tests/support/Volumes.h"

namespace {

using namespace lorvex;
using namespace testsupport;

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;  // path -> contents

enum class Fault { Crash, WriteFailure, ReadFailure };

Bytes Pattern(size_t Size, unsigned Seed) {
  Bytes Data(Size);
  for (size_t k = 0; k < Size; k++) Data[k] = uint8_t((k * 7 + Seed * 13 + k / 251) % 256);
  return Data;
}

// The engine and its model of one run: the operations of the sequence work
// through the engine and, when they succeed, change the model as well.
struct Session {
  explicit Session(tFATFS* pFATFS) : FS(pFATFS) {}
  tFATFS* FS;
  tIORes R = ior_OK;
  Files Model;
  std::set<std::string> Touched;  // model entries the current operation changed

  void Set(const std::string& Path, const Bytes& Data) { Model[Path] = Data, Touched.insert(Path); }
  void Drop(const std::string& Path) { Model.erase(Path), Touched.insert(Path); }

  // Creates or truncates Path ("wb") and writes Data in pieces of 700 bytes.
  tIORes WriteFile(const std::string& Path, const Bytes& Data, const char* pMode = "wb") {
    Touched.insert(Path);  // even when it fails half way
    tFATFile File{};
    if (!FAT_fopen(FS, &R, &File, Path.c_str(), pMode)) return R;
    tIORes Res = ior_OK;
    for (size_t Done = 0; Done < Data.size() && Res == ior_OK;) {
      const size_t Piece = std::min<size_t>(700, Data.size() - Done);
      if (FAT_fwrite(FS, &R, Data.data() + Done, 1, Piece, &File) != Piece) Res = R;
      Done += Piece;
    }
    if (!FAT_fclose(FS, &R, &File) && Res == ior_OK) Res = R;
    if (Res == ior_OK) Set(Path, Data);
    return Res;
  }

  // Writes Data at Offset of an existing file ("rb+"), past its end too.
  tIORes Patch(const std::string& Path, uint32_t Offset, const Bytes& Data) {
    Touched.insert(Path);
    tFATFile File{};
    if (!FAT_fopen(FS, &R, &File, Path.c_str(), "rb+")) return R;
    tIORes Res = ior_OK;
    if (!FAT_fseek(FS, &R, &File, Offset) || FAT_fwrite(FS, &R, Data.data(), 1, Data.size(), &File) != Data.size())
      Res = R;
    if (!FAT_fclose(FS, &R, &File) && Res == ior_OK) Res = R;
    if (Res == ior_OK) {
      Bytes New = Model[Path];
      if (New.size() < Offset + Data.size()) New.resize(Offset + Data.size());  // the gap holds old bytes
      std::memcpy(New.data() + Offset, Data.data(), Data.size());
      Set(Path, New);
    }
    return Res;
  }

  tIORes Unlink(const std::string& Path) {
    Touched.insert(Path);
    if (!FAT_unlink(FS, &R, Path.c_str())) return R;
    Drop(Path);
    return ior_OK;
  }

  tIORes Flush() { return FAT_Flush(FS) ? ior_OK : ior_ERR_IO; }

  // The whole file as the engine reads it; empty and *pRes set on failure.
  Bytes ReadFile(const std::string& Path, tIORes* pRes) {
    tFATFile File{};
    Bytes Data;
    *pRes = ior_OK;
    if (!FAT_fopen(FS, &R, &File, Path.c_str(), "rb")) return *pRes = R, Data;
    Data.resize(File.FileSize);
    if (FAT_fread(FS, &R, Data.data(), 1, Data.size(), &File) != Data.size()) *pRes = R;
    (void)FAT_fclose(FS, &R, &File);
    return Data;
  }
};

struct Op {
  const char* pName;
  std::function<tIORes(Session&)> Do;
};

struct VolumeCase {
  tFATType Type;
  VolumeLayout (*pLayout)();
  uint32_t WindowEntries;  // FAT entries in a window
};

const VolumeCase kVolumes[] = {
    {ft_FAT12, Floppy144, 1024},
    {ft_FAT16, SmallFAT16, 768},
    {ft_FAT32, SmallFAT32, 384},
};

// What the reference run (no failure) records.
struct Reference {
  std::vector<tIORes> Codes;        // per operation
  std::vector<size_t> FirstTransfer;  // per operation, and the end
  std::vector<std::set<std::string>> Touched;
  std::vector<Files> Flushed;  // per operation: the files as of the last flush before it
  Files Final;
  FakeDrive FinalDrive;  // after a last flush
  std::vector<Transfer> Log;
};

class FaultSweep : public ::testing::TestWithParam<std::tuple<int, Fault>> {
 protected:
  FakePlatform P;
  std::unique_ptr<tFATFS> Owner = std::make_unique<tFATFS>();
  tFATFS* FS = Owner.get();
  VolumeCase V{};
  VolumeLayout Layout;
  uint8_t Drive = 0, DiskNo = 0;
  uint32_t VolumeStart = 0;
  std::map<uint8_t, FakeDrive> Start;  // the drives the sequence starts from
  Files StartFiles;
  uint32_t FillerSize = 0;
  std::vector<Op> Ops;

  void SetUp() override {
    V = kVolumes[std::get<0>(GetParam())];
    Layout = V.pLayout();
    if (V.Type == ft_FAT12) {
      FormatVolume(P.Drives[0x00], 0, Layout);
    } else {
      Drive = 0x80, DiskNo = 2, VolumeStart = PartitionStart;
      FormatHardDisk(P.Drives[0x80], Layout);
    }
    AddFiller();
    ASSERT_TRUE(Mount());
    Session Setup(FS);
    ASSERT_EQ(Setup.WriteFile("KEEP.TXT", Pattern(1500, 1)), ior_OK);
    ASSERT_EQ(Setup.WriteFile("OLD.BIN", Pattern(3 * Layout.ClusterSize() + 5, 2)), ior_OK);
    ASSERT_TRUE(FAT_mkdir(FS, &Setup.R, "SUB2", mt_S_IWUSR));
    ASSERT_EQ(Setup.WriteFile("SUB2\\X", Pattern(10, 3)), ior_OK);
    AddLongNamedFile(&Setup);
    ASSERT_EQ(Setup.Flush(), ior_OK);
    Start = P.Drives;
    StartFiles = Setup.Model;
    StartFiles["FILLER"] = Bytes(FillerSize, 0);
    DefineOps();
  }

  bool Mount() {
    if (!P.Mount(FS, {Drive}, DiskNo)) return false;
    return EnsureDiskValid(FS, DiskNo) == ior_OK;
  }

  // FILLER takes every cluster from the first free one up to four before the
  // end of the first FAT window, written behind the engine's back.
  void AddFiller() {
    const uint32_t First = Layout.IsFAT32 ? Layout.RootCluster + 1 : 2, Last = V.WindowEntries - 5;
    for (uint32_t c = First; c <= Last; c++)
      SetRawFATEntry(P.Drives[Drive], VolumeStart, Layout, c, c < Last ? c + 1 : GetLastClusterMarkValue(V.Type));
    tFATDirectoryEntry Entry{};
    std::memcpy(Entry.Name, "FILLER     ", 11);
    Entry.Attribute = dea_ARCHIVE;
    SetDirEntryFirstClusterNo(&Entry, First);
    Entry.Size = FillerSize = (Last - First + 1) * Layout.ClusterSize();
    const uint32_t RootSector = Layout.IsFAT32 ? Layout.ClusterSector(Layout.RootCluster)
                                               : Layout.FirstDataSector() - Layout.RootDirSectors();
    std::memcpy(P.Drives[Drive].At(VolumeStart + RootSector).data(), &Entry, sizeof Entry);
  }

  // LONGNAME.TXT with a long name another system gave it: two parts before it.
  void AddLongNamedFile(Session* pRun) {
    const char* pShort = "LONGNA~1TXT";
    uint8_t Sum = 0;
    for (int i = 0; i < 11; i++) Sum = uint8_t((Sum >> 1) + ((Sum & 1) << 7) + uint8_t(pShort[i]));
    const std::string Long = "A long file name.txt";  // 20 characters: two parts
    for (int n = 2; n >= 1; n--) {
      uint8_t Raw[32] = {};
      Raw[0] = uint8_t(n | (n == 2 ? 0x40 : 0));
      Raw[11] = 0x0F;
      Raw[13] = Sum;
      static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
      for (int i = 0; i < 13; i++) {
        const size_t k = size_t(n - 1) * 13 + size_t(i);
        const uint16_t c = k < Long.size() ? uint8_t(Long[k]) : k == Long.size() ? 0 : 0xFFFF;
        Raw[kOffsets[i]] = uint8_t(c), Raw[kOffsets[i] + 1] = uint8_t(c >> 8);
      }
      tFATDirectoryEntry Part;
      std::memcpy(&Part, Raw, 32);
      tReadDirState State;
      ASSERT_EQ(CreateNewDirEntry(FS, DiskNo, 0, &Part, &State), ior_OK);
    }
    ASSERT_EQ(pRun->WriteFile("LONGNA~1.TXT", Pattern(700, 4)), ior_OK);
  }

  void DefineOps() {
    const uint32_t CS = Layout.ClusterSize();
    const uint32_t EntriesPerCluster = CS / 32;
    const uint32_t RootFiles = Layout.IsFAT32 ? EntriesPerCluster : 4;
    Ops = {
        {"mkdir DIR", [](Session& r) { return FAT_mkdir(r.FS, &r.R, "DIR", mt_S_IWUSR) ? ior_OK : r.R; }},
        // Crosses from the first FAT window into the second.
        {"write DIR\\A.BIN", [=](Session& r) { return r.WriteFile("DIR\\A.BIN", Pattern(6 * CS + 100, 5)); }},
        {"write B.TXT", [](Session& r) { return r.WriteFile("B.TXT", Pattern(100, 6)); }},
        {"flush", [](Session& r) { return r.Flush(); }},
        {"grow DIR", [=](Session& r) {  // one entry more than its first cluster holds
           for (uint32_t i = 0; i + 2 < EntriesPerCluster; i++) {
             const tIORes Res = r.WriteFile("DIR\\E" + std::to_string(i), {});
             if (Res != ior_OK) return Res;
           }
           return ior_OK;
         }},
        {"grow the root", [=](Session& r) {  // on FAT32 the root grows too
           for (uint32_t i = 0; i < RootFiles; i++) {
             const tIORes Res = r.WriteFile("R" + std::to_string(i), Pattern(i, 7));
             if (Res != ior_OK) return Res;
           }
           return ior_OK;
         }},
        {"overwrite DIR\\A.BIN", [=](Session& r) { return r.Patch("DIR\\A.BIN", CS - 10, Pattern(600, 8)); }},
        {"append to B.TXT", [=](Session& r) { return r.Patch("B.TXT", 100, Pattern(2 * CS, 9)); }},
        {"seek past the end of B.TXT", [=](Session& r) { return r.Patch("B.TXT", 5 * CS, Pattern(3, 10)); }},
        {"flush", [](Session& r) { return r.Flush(); }},
        {"truncate OLD.BIN with w", [](Session& r) { return r.WriteFile("OLD.BIN", Pattern(300, 11)); }},
        {"chmod B.TXT", [](Session& r) { return FAT_chmod(r.FS, &r.R, "B.TXT", 0) ? ior_OK : r.R; }},
        {"write to read-only B.TXT", [](Session& r) { return r.WriteFile("B.TXT", {1}); }},  // ior_PROHIBITED
        {"chmod B.TXT back", [](Session& r) { return FAT_chmod(r.FS, &r.R, "B.TXT", mt_S_IWUSR) ? ior_OK : r.R; }},
        {"utime DIR\\A.BIN", [](Session& r) { return FAT_utime(r.FS, &r.R, "DIR\\A.BIN", 1999, 12, 31, 23, 59, 58) ? ior_OK : r.R; }},
        {"unlink the long-named file", [](Session& r) { return r.Unlink("LONGNA~1.TXT"); }},
        {"unlink DIR\\E1", [](Session& r) { return r.Unlink("DIR\\E1"); }},
        {"rmdir SUB2 (not empty)", [](Session& r) { return FAT_rmdir(r.FS, &r.R, "SUB2") ? ior_OK : r.R; }},
        {"unlink SUB2\\X", [](Session& r) { return r.Unlink("SUB2\\X"); }},
        {"rmdir SUB2", [](Session& r) { return FAT_rmdir(r.FS, &r.R, "SUB2") ? ior_OK : r.R; }},
        {"write C.BIN into the freed clusters", [=](Session& r) {
           r.FS->aLogicDisks[r.FS->CurrentLogicDiskNo].FirstClusterToCheckIfFree = 2;
           return r.WriteFile("C.BIN", Pattern(4 * CS, 12));
         }},
        {"statvfs", [](Session& r) {
           tFATFSStatus s;
           return FAT_statvfs(r.FS, &r.R, "\\", &s) ? ior_OK : r.R;
         }},
        {"read DIR\\A.BIN", [](Session& r) {
           tIORes Res;
           const Bytes Data = r.ReadFile("DIR\\A.BIN", &Res);
           return Res != ior_OK ? Res : Data == r.Model["DIR\\A.BIN"] ? ior_OK : ior_MEMORY_CORRUPTED;
         }},
        {"unlink DIR\\A.BIN", [](Session& r) { return r.Unlink("DIR\\A.BIN"); }},
        {"flush", [](Session& r) { return r.Flush(); }},
        {"mkdir DIR\\SUB", [](Session& r) { return FAT_mkdir(r.FS, &r.R, "DIR\\SUB", mt_S_IWUSR) ? ior_OK : r.R; }},
        {"write DIR\\SUB\\D.BIN", [=](Session& r) { return r.WriteFile("DIR\\SUB\\D.BIN", Pattern(2 * CS + 1, 13)); }},
        {"flush", [](Session& r) { return r.Flush(); }},
    };
  }

  // Runs the whole sequence from the start state; *pCodes receives each
  // operation's code.
  void RunSequence(Session* pRun, std::vector<tIORes>* pCodes) {
    pRun->Model = StartFiles;
    for (const Op& o : Ops) pCodes->push_back(o.Do(*pRun));
  }

  Reference MakeReference() {
    Reference Ref;
    P.Drives = Start;
    P.FailTransfer = nullptr;
    EXPECT_TRUE(Mount());
    P.Log.clear();
    Session r(FS);
    r.Model = StartFiles;
    Files LastFlushed = StartFiles;
    for (const Op& o : Ops) {
      Ref.FirstTransfer.push_back(P.Log.size());
      Ref.Flushed.push_back(LastFlushed);
      r.Touched.clear();
      const tIORes Res = o.Do(r);
      EXPECT_TRUE(Res == ior_OK || std::string(o.pName).find("read-only") != std::string::npos ||
                  std::string(o.pName).find("not empty") != std::string::npos)
          << o.pName << ": " << Res;
      Ref.Codes.push_back(Res);
      Ref.Touched.push_back(r.Touched);
      if (std::string(o.pName) == "flush" && Res == ior_OK) LastFlushed = r.Model;
    }
    Ref.FirstTransfer.push_back(P.Log.size());
    Ref.Log = P.Log;
    EXPECT_EQ(r.Flush(), ior_OK);
    Ref.Final = r.Model;
    Ref.FinalDrive = P.Drives[Drive];
    return Ref;
  }

  size_t OpOfTransfer(const Reference& Ref, size_t k) {
    size_t i = 0;
    while (i + 1 < Ref.FirstTransfer.size() && Ref.FirstTransfer[i + 1] <= k) i++;
    return i;
  }

  // Files of the last flush before operation i that no operation from that
  // flush up to operation Until (inclusive) touched.
  Files UntouchedFlushed(const Reference& Ref, size_t i, size_t Until) {
    Files Kept = Ref.Flushed[i];
    size_t From = i;
    while (From > 0 && !(std::string(Ops[From - 1].pName) == "flush")) From--;
    for (size_t j = From; j <= Until && j < Ops.size(); j++)
      for (const std::string& Path : Ref.Touched[j]) Kept.erase(Path);
    return Kept;
  }

  std::string Fsck() {
    bool IsClean = false;
    return CheckWithFsck(P.Drives[Drive], VolumeStart, Layout.TotalSectors, &IsClean);
  }

  // A fresh mount reads each file back as expected.
  void ExpectFilesReadBack(const Files& Expected, const std::string& Where) {
    P.FailTransfer = nullptr;
    ASSERT_TRUE(Mount()) << Where;
    Session r(FS);
    for (const auto& [Path, Data] : Expected) {
      tIORes Res;
      const Bytes Got = r.ReadFile(Path, &Res);
      EXPECT_EQ(Res, ior_OK) << Where << ": " << Path;
      EXPECT_TRUE(Got == Data) << Where << ": " << Path << " reads back other bytes";
    }
  }
};

TEST_P(FaultSweep, EveryTransferFailing) {
  const Fault Mode = std::get<1>(GetParam());
  const Reference Ref = MakeReference();
  ASSERT_FALSE(HasFailure()) << "the sequence must run without failures first";
  size_t Runs = 0;
  for (size_t k = Ref.FirstTransfer.front(); k < Ref.FirstTransfer.back(); k++) {
    const bool IsWrite = Ref.Log[k].IsWrite;
    if (IsWrite != (Mode != Fault::ReadFailure)) continue;
    Runs++;
    const size_t FailingOp = OpOfTransfer(Ref, k);
    const std::string Where = std::string("transfer ") + std::to_string(k) + " (" + (IsWrite ? "write" : "read") +
                              ") in \"" + Ops[FailingOp].pName + "\"";
    SCOPED_TRACE(Where);

    P.Drives = Start;
    P.FailTransfer = nullptr;
    ASSERT_TRUE(Mount());
    P.Log.clear();  // so transfer numbers count as in the reference
    size_t n = 0;
    bool IsCrashed = false;
    P.FailTransfer = [&](const Transfer& T) {
      const size_t This = n++;
      if (Mode != Fault::Crash) return This == k;
      IsCrashed = IsCrashed || This == k;
      return IsCrashed && T.IsWrite;
    };
    Session r(FS);
    std::vector<tIORes> Codes;
    RunSequence(&r, &Codes);
    const tIORes FinalFlush = r.Flush();
    P.FailTransfer = nullptr;

    const bool IsReported = Codes[FailingOp] != Ref.Codes[FailingOp];
    if (Mode == Fault::ReadFailure && !IsReported) {
      // Recovered: nothing after it may differ.
      for (size_t i = FailingOp; i < Ops.size(); i++) EXPECT_EQ(Codes[i], Ref.Codes[i]) << Ops[i].pName;
      EXPECT_EQ(FinalFlush, ior_OK);
      EXPECT_TRUE(P.Drives[Drive] == Ref.FinalDrive) << "the disk differs from the run without the failure";
      continue;
    }
    EXPECT_TRUE(IsReported) << "the failure went unreported: " << Codes[FailingOp];
    const std::string Output = Fsck();
    EXPECT_TRUE(IsAtWorstLostClusters(Output)) << Output;
    // A crash stops every change at the failure; otherwise the sequence
    // went on to its end.
    ExpectFilesReadBack(UntouchedFlushed(Ref, FailingOp, Mode == Fault::Crash ? FailingOp : Ops.size()), Where);
    if (HasFailure()) break;  // one broken run tells enough
  }
  if (!HasFailure()) {
    EXPECT_GT(Runs, 20u);
  }
  RecordProperty("runs", int(Runs));
}

std::string SweepName(const ::testing::TestParamInfo<std::tuple<int, Fault>>& Info) {
  static const char* const kTypes[] = {"FAT12", "FAT16", "FAT32"};
  static const char* const kModes[] = {"Crash", "WriteFailure", "ReadFailure"};
  return std::string(kTypes[std::get<0>(Info.param)]) + "_" + kModes[int(std::get<1>(Info.param))];
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FaultSweep,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Fault::Crash, Fault::WriteFailure, Fault::ReadFailure)),
                         SweepName);

}  // namespace
