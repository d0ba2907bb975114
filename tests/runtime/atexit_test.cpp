// Exit handlers: order, the full table, and the error it reports.
#include <gtest/gtest.h>

#include <string>

#include "stdlib/stdlib.h"
#include "tests/support/LibNames.h"

namespace {

// Each handler appends its letter, so the string records the order they ran in.
std::string ran;

void F() { ran += 'f'; }
void G() { ran += 'g'; }
void Hh() { ran += 'h'; }

class AtExit : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    // The table of handlers is global, so every slot is cleared before and after each test.
    for (auto &slot : lorvex::_apAtExitFxns) slot = nullptr;
    ran.clear();
  }
};

TEST_F(AtExit, HandlersRunInReverseOrderOfRegistration) {
  EXPECT_EQ(lorvex::atexit(F), 0);
  EXPECT_EQ(lorvex::atexit(G), 0);
  EXPECT_EQ(lorvex::atexit(Hh), 0);
  EXPECT_EQ(lorvex::atexit(F), 0);  // the same function may come twice
  lorvex::_atexitIterator();
  // Registered as f, g, h, f, they run last first: f, h, g, f.
  EXPECT_EQ(ran, "fhgf");
}

TEST_F(AtExit, The33rdRegistrationFailsWithENOMEM) {
  // The table holds 32 handlers; the 33rd registration returns -1 with ENOMEM, and the 32 already
  // in place still run.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(lorvex::atexit(G), 0) << "registration " << i + 1;
  LibErrno() = 0;
  EXPECT_EQ(lorvex::atexit(F), -1);
  EXPECT_EQ(LibErrno(), lorvex::ENOMEM);
  lorvex::_atexitIterator();
  EXPECT_EQ(ran, std::string(32, 'g'));
}

}  // namespace
