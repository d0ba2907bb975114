// Screen output on the host: standard output stands in for the BIOS teletype.
#include <stdio.h>

#include "stdio/printch.h"

namespace lorvex {

int printch(int ch) {
  fputc(ch, stdout);
  return ch;
}

}  // namespace lorvex
