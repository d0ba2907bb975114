// The four memory functions that g++ may call on its own (structure copies,
// zero-filled arrays, comparisons), with C linkage, for every PC program.
// The library's own string functions live in namespace lorvex (string/);
// these serve only the compiler. Written with string instructions so that the
// compiler cannot turn them back into calls to themselves. ES = DS and the
// direction flag is clear throughout the program (startup/c0.asm).
#include <stddef.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  const char* s = static_cast<const char*>(src);
  char* d = static_cast<char*>(dst);
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  // Overlapping with the destination above: copy backwards.
  s += n - 1;
  d += n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory", "cc");
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (; n != 0; --n, ++p, ++q) {
    if (*p != *q) return *p - *q;
  }
  return 0;
}

}  // extern "C"
