// printf and printInsertingCR: what reaches standard output through the
// host's printch, and what they return. The host's line end is the line feed
// alone: printch drops the carriage return inserted before it, which the
// returned counts still include.
#include "stdio/printf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(Printf, HostLineEndIsTheLineFeedAndTheInsertedReturnIsCounted) {
  CaptureStdout();
  int sent = lorvex::printf("a\nb");
  EXPECT_EQ(GetCapturedStdout(), "a\nb");
  EXPECT_EQ(sent, 4);
}

TEST(Printf, FormatsBeforePrinting) {
  CaptureStdout();
  int sent = lorvex::printf("[%5d][%-3s]\n", 42, "x");
  EXPECT_EQ(GetCapturedStdout(), "[   42][x  ]\n");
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
  int sent = lorvex::printInsertingCR("x\n\ny\rz");
  EXPECT_EQ(GetCapturedStdout(), "x\n\ny\rz");
  EXPECT_EQ(sent, 8);

  // A carriage return already before a line feed: the host keeps the text's
  // own one and drops the inserted one.
  CaptureStdout();
  EXPECT_EQ(lorvex::printInsertingCR("a\r\n"), 4);
  EXPECT_EQ(GetCapturedStdout(), "a\r\n");

  CaptureStdout();
  EXPECT_EQ(lorvex::printInsertingCR(""), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
}

}  // namespace
