// printf: the engine into a stack buffer, then to the screen.
#include "stdio/printf.h"

namespace lorvex {

int printf(const char *format, ...) {
  char buffer[1000];
  va_list ap;
  va_start(ap, format);
  (void)pvsnprintf(buffer, sizeof buffer, format, ap);  // what does not fit is dropped
  va_end(ap);
  return printInsertingCR(buffer);
}

}  // namespace lorvex
