// The data segment's split between heap and stack.
#include "dos/dos.h"
#include "stdlib/heapregion.h"

// First byte after the static data: set by the linker script (cmake/pc.ld).
extern char aStaticDataEnd[] asm("_end");

namespace lorvex {

// The program's stack size. A program that needs more defines its own
// lorvex::_stklen; this weak default gives the others 4 KiB.
[[gnu::weak]] unsigned int _stklen = 0x1000;

// The heap lies between the static data and the stack, which occupies the top
// _stklen bytes of the 64 KiB data segment. Size 0 when nothing is left.
void nearheap_GetRegion(void **ppBegin, size_t *pSize) {
  const size_t begin = reinterpret_cast<size_t>(aStaticDataEnd);
  const size_t stackBottom = _stklen < 0x10000 ? 0x10000 - _stklen : 0;
  *ppBegin = aStaticDataEnd;
  *pSize = begin < stackBottom ? stackBottom - begin : 0;
}

}  // namespace lorvex
