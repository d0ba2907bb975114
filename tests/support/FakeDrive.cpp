/*
 * Gives the sparse sector map its read, erase and compare operations, with an absent sector
 * standing for zeros. Lookups never insert, and equality checks each map against the other.
 */
#include "tests/support/FakeDrive.h"

namespace testsupport {

Sector FakeDrive::Get(uint32_t LBA) const {
  const auto It = Sectors.find(LBA);
  return It == Sectors.end() ? Sector{} : It->second;
}

void FakeDrive::Erase(uint32_t FirstLBA, uint32_t Count) {
  // Summing in 64 bits lets a range that runs past LBA 2^32 - 1 erase through the map's end
  // instead of wrapping around.
  const uint64_t End = uint64_t(FirstLBA) + Count;  // may pass the last 32-bit LBA
  auto Last = End > UINT32_MAX ? Sectors.end() : Sectors.lower_bound(uint32_t(End));
  Sectors.erase(Sectors.lower_bound(FirstLBA), Last);
}

bool FakeDrive::operator==(const FakeDrive& Other) const {
  if (Exists != Other.Exists || SectorsCount != Other.SectorsCount) return false;
  for (const auto& [LBA, Data] : Sectors)
    if (Other.Get(LBA) != Data) return false;
  for (const auto& [LBA, Data] : Other.Sectors)
    if (Get(LBA) != Data) return false;
  return true;
}

}  // namespace testsupport
