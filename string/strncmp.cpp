/*
 * Compares at most n bytes as unsigned chars, stopping at a difference or a shared terminator; n
 * of 0 gives 0.
 */
#include "string/string.h"

namespace lorvex {

int strncmp(const char *s1, const char *s2, size_t n) {
  auto *a = reinterpret_cast<const unsigned char *>(s1);
  auto *b = reinterpret_cast<const unsigned char *>(s2);
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return *a - *b;
    if (!*a) break;
  }
  return 0;
}

}  // namespace lorvex
