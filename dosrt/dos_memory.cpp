// The memory functions the compiler may call on its own in freestanding code.
// The attribute keeps it from turning these very loops back into calls.
#include <stddef.h>

#define PLAIN_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))

extern "C" {

PLAIN_LOOPS void* memcpy(void* pTo, const void* pFrom, size_t count) {
  auto* d = static_cast<unsigned char*>(pTo);
  auto* s = static_cast<const unsigned char*>(pFrom);
  while (count-- != 0) *d++ = *s++;
  return pTo;
}

PLAIN_LOOPS void* memmove(void* pTo, const void* pFrom, size_t count) {
  auto* d = static_cast<unsigned char*>(pTo);
  auto* s = static_cast<const unsigned char*>(pFrom);
  if (d < s) {
    while (count-- != 0) *d++ = *s++;
  } else {
    while (count-- != 0) d[count] = s[count];
  }
  return pTo;
}

PLAIN_LOOPS void* memset(void* pTo, int value, size_t count) {
  auto* d = static_cast<unsigned char*>(pTo);
  while (count-- != 0) *d++ = static_cast<unsigned char>(value);
  return pTo;
}

PLAIN_LOOPS int memcmp(const void* pA, const void* pB, size_t count) {
  auto* a = static_cast<const unsigned char*>(pA);
  auto* b = static_cast<const unsigned char*>(pB);
  for (; count != 0; --count, ++a, ++b)
    if (*a != *b) return *a - *b;
  return 0;
}

}  // extern "C"
