/*
 * Copies src into dst, terminator included, and returns dst.
 */
#include "string/string.h"

namespace lorvex {

char *strcpy(char *dst, const char *src) {
  char *d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

}  // namespace lorvex
