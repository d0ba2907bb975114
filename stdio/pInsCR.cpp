// Text to the screen with the carriage return a teletype needs before each
// line feed.
#include "stdio/printch.h"
#include "stdio/printf.h"

namespace lorvex {

int printInsertingCR(const char *str) {
  int sent = 0;
  for (; *str; ++str) {
    if (*str == '\n') {
      printch('\r');
      ++sent;
    }
    printch(static_cast<unsigned char>(*str));
    ++sent;
  }
  return sent;
}

}  // namespace lorvex
