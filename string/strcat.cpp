/*
 * Copies append, terminator included, over the terminator of s; returns s.
 */
#include "string/string.h"

namespace lorvex {

char *strcat(char *s, const char *append) {
  char *d = s;
  while (*d) ++d;
  while ((*d++ = *append++) != 0) {
  }
  return s;
}

}  // namespace lorvex
