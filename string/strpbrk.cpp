/*
 * Tests each byte of s1 against every byte of s2; terminators never match.
 */
#include "string/string.h"

namespace lorvex {

char *strpbrk(const char *s1, const char *s2) {
  for (; *s1; ++s1)
    for (const char *p = s2; *p; ++p)
      if (*p == *s1) return const_cast<char *>(s1);
  return nullptr;
}

}  // namespace lorvex
