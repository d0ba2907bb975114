/*
 * Compares bytes as unsigned chars until a mismatch or the end of s1; "ab" against "ac" gives 'b'
 * minus 'c', -1.
 */
#include "string/string.h"

namespace lorvex {

int strcmp(const char *s1, const char *s2) {
  auto *a = reinterpret_cast<const unsigned char *>(s1);
  auto *b = reinterpret_cast<const unsigned char *>(s2);
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a - *b;
}

}  // namespace lorvex
