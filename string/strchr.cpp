/*
 * Compares before the end check, so c of 0 finds the terminator.
 */
#include "string/string.h"

namespace lorvex {

char *strchr(const char *s, int c) {
  char ch = static_cast<char>(c);
  for (;; ++s) {
    if (*s == ch) return const_cast<char *>(s);
    if (!*s) return nullptr;
  }
}

}  // namespace lorvex
