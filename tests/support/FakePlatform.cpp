/*
 * Supplies the engine's callbacks, which Mount hands to FAT_Init and which reach the live
 * FakePlatform through a file-scope pointer set by the constructor and cleared by the destructor.
 * Every sector transfer is logged first. It is then checked against drive presence, pending
 * media-change reports, the test's FailTransfer rule, the drive size and the per-sector failure
 * switches, and only after all of that are sectors copied. The counting helpers scan that log
 * afterwards.
 */
#include "tests/support/FakePlatform.h"

#include <cstring>
#include <stdexcept>

namespace testsupport {

using namespace lorvex;

static FakePlatform* gPlatform = nullptr;

FakePlatform::FakePlatform() {
  // Throwing before the pointer is assigned leaves the first instance registered.
  if (gPlatform) throw std::logic_error("one FakePlatform at a time");
  gPlatform = this;
}

FakePlatform::~FakePlatform() { gPlatform = nullptr; }

// ---------------------------------------------------------------- callbacks

static int DoesDriveExist(tFATFS*, uint8 Drive) {
  const auto It = gPlatform->Drives.find(Drive);
  return It != gPlatform->Drives.end() && It->second.Exists ? 1 : 0;
}

// Logs the transfer, then fails it as the switches say or copies the sectors.
static tIORes DoTransfer(bool IsWrite, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  FakePlatform& P = *gPlatform;
  P.Log.push_back({IsWrite, Drive, LBA, Count, pBPB != nullptr});
  const auto It = P.Drives.find(Drive);
  if (It == P.Drives.end() || !It->second.Exists) return ior_ERR_IO;
  // operator[] gives a drive with no entry a zero count. Each positive count answers one transfer
  // with a changed medium and is used up.
  int& Changed = P.MediaChangedReports[Drive];
  if (Changed > 0) {
    Changed--;
    return ior_ERR_MEDIA_CHANGED;
  }
  // The rule sees the entry just logged, so it can count or pick transfers.
  if (P.FailTransfer && P.FailTransfer(P.Log.back())) return P.FailCode;
  FakeDrive& D = It->second;
  const auto& Failing = IsWrite ? P.FailingWrites : P.FailingReads;
  // Every sector is checked before any byte is copied, so a failed transfer changes neither the
  // drive nor the buffer. For example, LBA 10 and Count 3 on a 12-sector drive fail at sector 12.
  for (uint32 i = 0; i < Count; i++) {
    // A sector past the drive size fails with ior_ERR_IO whatever FailCode holds.
    if (LBA + i >= D.SectorsCount) return ior_ERR_IO;
    if (Failing.count({Drive, LBA + i}) || (IsWrite && P.FailAllWrites)) return P.FailCode;
  }
  auto* pBytes = static_cast<uint8_t*>(pBuf);
  for (uint32 i = 0; i < Count; i++) {
    if (IsWrite)
      std::memcpy(D.At(LBA + i).data(), pBytes + 512 * i, 512);
    else
      std::memcpy(pBytes + 512 * i, D.Get(LBA + i).data(), 512);
  }
  return ior_OK;
}

static tIORes ReadSectors(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  return DoTransfer(false, pBPB, Drive, LBA, Count, pBuf);
}

static tIORes WriteSectors(tFATFS*, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  return DoTransfer(true, pBPB, Drive, LBA, Count, pBuf);
}

static void GetDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute,
                           uint* pSecond) {
  const unsigned* c = gPlatform->Clock;
  *pYear = c[0], *pMonth = c[1], *pDay = c[2], *pHour = c[3], *pMinute = c[4], *pSecond = c[5];
}

// Each stamp is a new tick, as a real clock would give.
static int IsFloppyTooLongUnaccessed(tFATFS*, lorvex::time_t, lorvex::time_t* pNewTime) {
  gPlatform->IdleQueries++;
  // Pre-increment makes the first stamp 1001 and every later one larger.
  if (pNewTime) *pNewTime = ++gPlatform->Ticks;
  return gPlatform->IdleAnswer;
}

static tFATFile* OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pMatch) {
  if (gPlatform->OnOpenFileSearch) gPlatform->OnOpenFileSearch();
  // Files are tried in table order, and the first one the engine's match function accepts is
  // returned.
  for (tFATFile* pFile : gPlatform->OpenFiles)
    if (pMatch(pFATFS, pFile, pReadDirState)) return pFile;
  return nullptr;
}

int FakePlatform::Mount(tFATFS* pFATFS, const std::vector<uint8_t>& BIOSDrives, int BootDiskHint) {
  return FAT_Init(pFATFS, BIOSDrives.data(), uint(BIOSDrives.size()), DoesDriveExist, ReadSectors, WriteSectors,
                  GetDateAndTime, IsFloppyTooLongUnaccessed, OpenFileSearch, nullptr, BootDiskHint);
}

// ---------------------------------------------------------------- the log

size_t FakePlatform::CountReads() const {
  size_t N = 0;
  for (const auto& T : Log) N += !T.IsWrite;
  return N;
}

// Every log entry that is not a read is a write.
size_t FakePlatform::CountWrites() const { return Log.size() - CountReads(); }

static size_t CountTouching(const std::vector<Transfer>& Log, bool IsWrite, uint8_t Drive, uint32_t LBA) {
  size_t N = 0;
  // A transfer touches LBA when T.LBA <= LBA < T.LBA + Count. A 4-sector read from 100 counts for
  // each of 100 through 103.
  for (const auto& T : Log) N += T.IsWrite == IsWrite && T.Drive == Drive && LBA >= T.LBA && LBA < T.LBA + T.Count;
  return N;
}

size_t FakePlatform::CountReadsOf(uint8_t Drive, uint32_t LBA) const { return CountTouching(Log, false, Drive, LBA); }
size_t FakePlatform::CountWritesOf(uint8_t Drive, uint32_t LBA) const { return CountTouching(Log, true, Drive, LBA); }

}  // namespace testsupport
