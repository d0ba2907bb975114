/*
 * Walks to the terminator remembering the last match, so c of 0 returns the terminator.
 */
#include "string/string.h"

namespace lorvex {

char *strrchr(const char *s, int c) {
  char ch = static_cast<char>(c);
  const char *found = nullptr;
  for (;; ++s) {
    if (*s == ch) found = s;
    if (!*s) return const_cast<char *>(found);
  }
}

}  // namespace lorvex
