/*
 * Copies n bytes forward, one byte per step, and returns dst; n of 0 copies nothing.
 */
#include "string/string.h"

namespace lorvex {

void *memcpy(void *dst, const void *src, size_t n) {
  auto *d = static_cast<unsigned char *>(dst);
  auto *s = static_cast<const unsigned char *>(src);
  while (n--) *d++ = *s++;
  return dst;
}

}  // namespace lorvex
