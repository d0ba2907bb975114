// The volumes the engine writes in the tests are checked by fsck.fat, the
// field's own checker, rather than by the engine that wrote them.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/FakeDrive.h"

namespace testsupport {

// Writes the SectorsCount sectors of the volume at StartLBA into a sparse
// image file and runs "fsck.fat -n" on it. Returns fsck's output (or what
// kept it from running); *pIsClean tells whether it ran and found nothing.
std::string CheckWithFsck(const FakeDrive& Drive, uint32_t StartLBA, uint32_t SectorsCount, bool* pIsClean);

// True when fsck.fat's output reports nothing worse than clusters that are
// allocated but lost: unused clusters it would reclaim, FAT copies that
// differ (the first one used), a wrong free-cluster summary, a file whose
// chain is longer than its size, or long-name parts of a deleted entry that
// fsck deletes by itself. What a crash may leave behind.
bool IsAtWorstLostClusters(const std::string& FsckOutput);

}  // namespace testsupport
