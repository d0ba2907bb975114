// The program's one heap, created on the first malloc.
#include "stdlib/heapregion.h"
#include "stdlib/stdlib.h"

namespace lorvex {

tAlloc nearheap_Alloc;
int nearheap_IsInit;

int nearheap_Init() {
  tAllocInit init = {};
  nearheap_GetRegion(&init.pHeapBegin, &init.HeapSize);
  return ALLOC_Init(&nearheap_Alloc, &init);
}

void *malloc(size_t size) {
  if (!nearheap_IsInit) {
    nearheap_IsInit = nearheap_Init();
    if (!nearheap_IsInit) return nullptr;  // the next call tries again
  }
  return ALLOC_Alloc(&nearheap_Alloc, size);
}

void free(void *buf) {
  if (nearheap_IsInit) ALLOC_Free(&nearheap_Alloc, buf);
}

}  // namespace lorvex
