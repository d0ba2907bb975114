/*
 * Counts the bytes before the terminator; a null str gives 0.
 */
#include "string/string.h"

namespace lorvex {

size_t strlen(const char *str) {
  if (!str) return 0;
  const char *p = str;
  while (*p) ++p;
  return static_cast<size_t>(p - str);
}

}  // namespace lorvex
