// The base of the engine test fixtures: a live fake platform and an engine
// instance for it. Header only, for the test executables (they link
// GoogleTest; the support library does not).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/FakePlatform.h"

namespace testsupport {

class PlatformTest : public ::testing::Test {
 protected:
  FakePlatform P;
  // An allocation of its own: in the sanitizer build a write past the
  // instance's end is caught instead of landing in the next member.
  std::unique_ptr<lorvex::tFATFS> Owner = std::make_unique<lorvex::tFATFS>();
  lorvex::tFATFS* FS = Owner.get();
};

}  // namespace testsupport
