// Far copy (declared in string/movedata.h): the one place above the start-up
// where data moves between segments.
#include "string/movedata.h"
#include "types.h"

namespace lorvex {

// Copies with DS:SI -> ES:DI; our DS and ES (both the data segment) are
// restored before the compiler's code runs again.
void movedata(unsigned srcseg, unsigned srcoff, unsigned dstseg, unsigned dstoff, size_t n) {
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "movw %w4, %%ds\n\t"
      "rep movsb\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+S"(srcoff), "+D"(dstoff), "+c"(n)
      : "r"(dstseg), "r"(srcseg)
      : "memory");
}

}  // namespace lorvex
