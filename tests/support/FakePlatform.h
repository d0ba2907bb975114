// The platform the engine sees in the unit tests: in-memory BIOS drives
// behind the engine's callbacks, a log of every transfer, switches that make
// transfers fail, report a changed medium or make floppies look idle, a
// settable calendar, and an open-file table for the engine's open-file search.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "stdio/FATInt.h"
#include "tests/support/FakeDrive.h"

namespace testsupport {

struct Transfer {
  bool IsWrite;
  uint8_t Drive;
  uint32_t LBA;
  uint8_t Count;
  bool HasBPB;  // the engine passed the volume's parameter block
};

// One is live at a time (the callbacks reach it through a global), which is
// all a single-threaded test needs; a second one throws.
struct FakePlatform {
  std::map<uint8_t, FakeDrive> Drives;
  std::vector<Transfer> Log;  // every transfer asked for, failed ones too
  std::set<std::pair<uint8_t, uint32_t>> FailingReads;   // (drive, sector): reads give FailCode
  std::set<std::pair<uint8_t, uint32_t>> FailingWrites;  // (drive, sector): writes give FailCode
  bool FailAllWrites = false;
  lorvex::tIORes FailCode = lorvex::ior_ERR_IO;
  std::map<uint8_t, int> MediaChangedReports;  // transfers on a drive still to answer "changed"
  int IdleAnswer = 0;                          // what the floppy idle test answers
  size_t IdleQueries = 0;                      // idle tests asked: one per cache lookup on a floppy
  lorvex::time_t Ticks = 1000;                 // the idle test's clock, one tick a stamp
  unsigned Clock[6] = {2004, 2, 29, 13, 45, 58};   // year, month, day, hour, minute, second
  std::vector<lorvex::tFATFile*> OpenFiles;        // searched by the open-file search
  std::function<void()> OnOpenFileSearch;          // a test's hook into the middle of an operation
  // A test's own rule, asked for every transfer after it is logged: true
  // fails it with FailCode (a crash, one failure in a sequence, ...).
  std::function<bool(const Transfer&)> FailTransfer;

  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // FAT_Init over the given BIOS drives with this platform's callbacks;
  // returns what FAT_Init returns.
  int Mount(lorvex::tFATFS* pFATFS, const std::vector<uint8_t>& BIOSDrives, int BootDiskHint = 0);

  size_t CountReads() const;
  size_t CountWrites() const;
  // Transfers that touch sector LBA of Drive.
  size_t CountReadsOf(uint8_t Drive, uint32_t LBA) const;
  size_t CountWritesOf(uint8_t Drive, uint32_t LBA) const;
};

}  // namespace testsupport
