// The host console: keys from standard input (here a pipe), extended keys as
// 0 and a scan code, and end of input ending the program through the exit
// handlers.
#include "conio/conio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "stdlib/stdlib.h"

namespace {

// Standard input reads the given bytes, then ends, for the life of the test.
class Keyboard : public testing::Test {
 protected:
  int savedStdin = -1;

  void Type(const std::string &keys) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(fds[1]);
    savedStdin = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  void TearDown() override {
    if (savedStdin >= 0) {
      dup2(savedStdin, STDIN_FILENO);
      close(savedStdin);
    }
    lorvex::conio_ScanCode = 0;
  }
};

TEST_F(Keyboard, KeysAndExtendedKeys) {
  Type("a\n\x7f\x1b[A\x1b[6~\x1b[3~\x1bOP\x1b[15~\x1b[24~\x1bx");
  struct {
    int key;
    const char *what;
  } const expected[] = {
      {'a', "a"},  {13, "Enter"},   {8, "Backspace"}, {0, "Up, first half"},
      {72, "Up"},  {0, "Page Down, first half"},      {81, "Page Down"},
      {0, "Delete, first half"},  {83, "Delete"},      {0, "F1, first half"},
      {59, "F1"},  {0, "F5, first half"},              {63, "F5"},
      {0, "F12, first half"},     {134, "F12"},
      {27, "ESC"}, {'x', "x after a lone ESC"},
  };
  for (const auto &e : expected) {
    if (e.key == 72) {
      EXPECT_EQ(lorvex::kbhit(), 1) << "scan code pending";
    }
    EXPECT_EQ(lorvex::getch(), e.key) << e.what;
  }
}

void SayGoodbye() {
  fputs("handlers ran", stderr);
}

TEST_F(Keyboard, EndOfInputEndsTheProgramThroughTheExitHandlers) {
  Type("");
  EXPECT_EQ(lorvex::kbhit(), 1);  // getch would not wait
  EXPECT_EXIT(
      {
        lorvex::atexit(SayGoodbye);
        lorvex::getch();
      },
      testing::ExitedWithCode(0), "handlers ran");
}

}  // namespace
