// Formatted output to the console in the current colour.
#include <stdarg.h>

#include "conio/conio.h"
#include "stdio/snprintf.h"

namespace lorvex {

namespace {

constexpr int CPRINTF_BUFFER_SIZE = 1000;

}  // namespace

int cprintf(const char *format, ...) {
  char buffer[CPRINTF_BUFFER_SIZE];
  va_list ap;
  va_start(ap, format);
  pvsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  int count = 0;
  while (count < CPRINTF_BUFFER_SIZE && buffer[count] != '\0') putch(buffer[count++]);
  return count;
}

}  // namespace lorvex
