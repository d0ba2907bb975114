// In-memory BIOS drives behind the engine's platform callbacks, with a log
// of every transfer and switches to make transfers fail, report a changed
// medium or make floppies look idle.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "stdio/FATInt.h"

namespace enginetest {

using lorvex::tFATFS;
using lorvex::tIORes;

using Sector = std::array<uint8_t, 512>;

// A drive of SectorsCount sectors; sectors never written read as zeros, so
// large volumes cost only what is written to them.
struct FakeDrive {
  bool Exists = true;
  uint32_t SectorsCount = 0;
  std::map<uint32_t, Sector> Sectors;

  Sector& At(uint32_t LBA) { return Sectors[LBA]; }
  Sector Get(uint32_t LBA) const;
  // The sector at LBA viewed as a record (created zeroed when absent).
  template <typename T>
  T& As(uint32_t LBA) {
    static_assert(sizeof(T) == 512);
    return *reinterpret_cast<T*>(At(LBA).data());
  }
};

struct Transfer {
  bool IsWrite;
  uint8_t Drive;
  uint32_t LBA;
  uint8_t Count;
  bool HasBPB;
};

// The platform the engine sees. One is live at a time (the callbacks reach
// it through a global), which is what a single-threaded test needs.
struct FakePlatform {
  std::map<uint8_t, FakeDrive> Drives;
  std::vector<Transfer> Log;
  std::set<std::pair<uint8_t, uint32_t>> FailingReads;   // (drive, sector)
  std::set<std::pair<uint8_t, uint32_t>> FailingWrites;  // (drive, sector)
  bool FailAllWrites = false;
  tIORes FailCode = lorvex::ior_ERR_IO;
  std::map<uint8_t, int> MediaChangedReports;  // transfers on a drive still to answer "changed"
  int IdleAnswer = 0;                          // what the floppy idle test returns
  lorvex::time_t Clock = 1000;

  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // FAT_Init over the given BIOS drives with this platform's callbacks.
  int Mount(tFATFS* pFATFS, const std::vector<uint8_t>& BIOSDrives, int BootDiskHint = 0);

  size_t CountReads() const;
  size_t CountWrites() const;
  // Transfers that touch sector LBA of Drive.
  size_t CountReadsOf(uint8_t Drive, uint32_t LBA) const;
  size_t CountWritesOf(uint8_t Drive, uint32_t LBA) const;
};

}  // namespace enginetest
