/*
 * Fills n bytes with the low byte of c and returns s.
 */
#include "string/string.h"

namespace lorvex {

void *memset(void *s, int c, size_t n) {
  auto *p = static_cast<unsigned char *>(s);
  while (n--) *p++ = static_cast<unsigned char>(c);
  return s;
}

}  // namespace lorvex
