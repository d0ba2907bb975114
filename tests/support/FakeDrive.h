// An in-memory BIOS drive: a sparse map of 512-byte sectors. Sectors never
// written read as zeros, so even a FAT32 volume costs only what is written.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace testsupport {

using Sector = std::array<uint8_t, 512>;

struct FakeDrive {
  bool Exists = true;         // false: the BIOS reports no such drive
  uint32_t SectorsCount = 0;  // transfers past it fail; 0 is a drive without a medium
  std::map<uint32_t, Sector> Sectors;

  // The sector at LBA, created zeroed when absent.
  Sector& At(uint32_t LBA) { return Sectors[LBA]; }
  // A copy of the sector at LBA (zeros when absent); adds nothing.
  Sector Get(uint32_t LBA) const;
  // The sector at LBA viewed as an on-disk record (created zeroed when absent).
  template <typename T>
  T& As(uint32_t LBA) {
    static_assert(sizeof(T) == 512);
    return *reinterpret_cast<T*>(At(LBA).data());
  }
  // Drops the sectors in [FirstLBA, FirstLBA + Count): they read as zeros again.
  void Erase(uint32_t FirstLBA, uint32_t Count);

  // Same presence, size and contents; a zero sector and an absent one are alike.
  bool operator==(const FakeDrive& Other) const;
};

}  // namespace testsupport
