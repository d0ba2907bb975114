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

}  // namespace testsupport
