// The near heap's region on the host: a static block of the size a PC
// program has between its static data and its stack.
#include "stdlib/heapregion.h"

namespace lorvex {

namespace {

constexpr size_t HOST_HEAP_SIZE = 48 * 1024;
alignas(16) unsigned char aHostHeap[HOST_HEAP_SIZE];

}  // namespace

void nearheap_GetRegion(void **ppBegin, size_t *pSize) {
  *ppBegin = aHostHeap;
  *pSize = sizeof aHostHeap;
}

}  // namespace lorvex
