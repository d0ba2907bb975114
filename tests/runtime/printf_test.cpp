// printf and printInsertingCR: what reaches printch (standard output on the
// host) and what they return.
#include "stdio/printf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(Printf, InsertsCarriageReturnBeforeEachLineFeed) {
  CaptureStdout();
  int sent = lorvex::printf("a\nb");
  EXPECT_EQ(GetCapturedStdout(), "a\r\nb");
  EXPECT_EQ(sent, 4);
}

TEST(Printf, FormatsBeforePrinting) {
  CaptureStdout();
  int sent = lorvex::printf("[%5d][%-3s]\n", 42, "x");
  EXPECT_EQ(GetCapturedStdout(), "[   42][x  ]\r\n");
  EXPECT_EQ(sent, 14);
}

TEST(Printf, OutputPast999CharactersIsDropped) {
  CaptureStdout();
  int sent = lorvex::printf("%1200d", 1);
  EXPECT_EQ(GetCapturedStdout(), std::string(999, ' '));
  EXPECT_EQ(sent, 999);
}

TEST(PrintInsertingCR, CountsTheInsertedCarriageReturns) {
  CaptureStdout();
  int sent = lorvex::printInsertingCR("x\n\ny\r");
  EXPECT_EQ(GetCapturedStdout(), "x\r\n\r\ny\r");
  EXPECT_EQ(sent, 7);

  CaptureStdout();
  EXPECT_EQ(lorvex::printInsertingCR(""), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
}

}  // namespace
