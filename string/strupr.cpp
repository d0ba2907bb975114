/*
 * Walks s to its terminator, shifting a to z by the letter offset; returns s.
 */
#include "string/string.h"

namespace lorvex {

char *strupr(char *s) {
  for (char *p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}

}  // namespace lorvex
