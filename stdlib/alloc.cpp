// Boundary-tag allocator over one region. Addresses are compared as integers
// (uintptr_t), so checking a pointer that lies outside the region is defined
// behaviour.
#include "stdlib/alloc.h"

#include <stdint.h>

namespace lorvex {

namespace {

constexpr size_t HEAD = sizeof(tMCBHead);
constexpr size_t TAIL = sizeof(tMCBTail);
constexpr size_t H = ALLOC_OVERHEAD;

// ---- Block access -------------------------------------------------------------

tMCBHead *HeadAt(uintptr_t address) {
  return reinterpret_cast<tMCBHead *>(address);
}

tMCBTail *TailAt(uintptr_t address) {
  return reinterpret_cast<tMCBTail *>(address);
}

uintptr_t Begin(const tAlloc *pAlloc) {
  return reinterpret_cast<uintptr_t>(pAlloc->pHeapBegin);
}

uintptr_t End(const tAlloc *pAlloc) {
  return reinterpret_cast<uintptr_t>(pAlloc->pHeapEnd);
}

bool IsGrainMultiple(uintptr_t value) {
  return (value & (ALLOC_GRAIN - 1)) == 0;
}

// The block whose header is at head, if its header, payload and trailer lie
// inside the region, its size keeps the alignment and its trailer agrees.
// A damaged neighbour is then simply not merged.
bool IsSoundBlock(const tAlloc *pAlloc, uintptr_t head) {
  uintptr_t end = End(pAlloc);
  if (head < Begin(pAlloc) || head > end - H) return false;
  size_t size = HeadAt(head)->size;
  if (!IsGrainMultiple(size) || size > end - H - head) return false;
  return TailAt(head + HEAD + size)->size == size;
}

// ---- Page hooks ---------------------------------------------------------------
// Called only for page-mapped regions. Without a hook the memory counts as
// always mapped.

[[nodiscard]] int map(tAlloc *pAlloc, uintptr_t p, size_t size) {
  return pAlloc->pMapPages ? pAlloc->pMapPages(pAlloc, reinterpret_cast<void *>(p), size) : 1;
}

void unmap(tAlloc *pAlloc, uintptr_t p, size_t size) {
  if (pAlloc->pUnmapPages) pAlloc->pUnmapPages(pAlloc, reinterpret_cast<void *>(p), size);
}

}  // namespace

// ---- Operations ---------------------------------------------------------------

int ALLOC_Init(tAlloc *pAlloc, const tAllocInit *pAllocInit) {
  if (pAlloc) {
    pAlloc->pHeapBegin = nullptr;
    pAlloc->pHeapEnd = nullptr;
  }
  if (!pAlloc || !pAllocInit || !pAllocInit->pHeapBegin) return 0;

  size_t pageSize = pAllocInit->PageSize;
  if (pageSize & (pageSize - 1)) return 0;
  pAlloc->PageSize = pageSize;
  pAlloc->pMapPages = pageSize ? pAllocInit->pMapPages : nullptr;
  pAlloc->pUnmapPages = pageSize ? pAllocInit->pUnmapPages : nullptr;

  // Start on a page (or at least a grain) boundary; use whole pages (grains).
  size_t alignment = pageSize > ALLOC_GRAIN ? pageSize : ALLOC_GRAIN;
  uintptr_t start = reinterpret_cast<uintptr_t>(pAllocInit->pHeapBegin);
  size_t skip = (alignment - (start & (alignment - 1))) & (alignment - 1);
  if (pAllocInit->HeapSize <= skip) return 0;
  size_t usable = (pAllocInit->HeapSize - skip) & ~(alignment - 1);
  if (usable < H) return 0;
  start += skip;
  uintptr_t end = start + usable;

  if (pageSize) {
    if (!map(pAlloc, start, HEAD) || !map(pAlloc, end - TAIL, TAIL)) {
      unmap(pAlloc, start, usable);
      return 0;
    }
  }
  HeadAt(start)->size = usable - H;
  HeadAt(start)->flags = mcb_LAST;
  TailAt(end - TAIL)->size = usable - H;
  pAlloc->pHeapBegin = reinterpret_cast<void *>(start);
  pAlloc->pHeapEnd = reinterpret_cast<void *>(end);
  return 1;
}

void *ALLOC_Alloc(tAlloc *pAlloc, size_t size) {
  if (!pAlloc || !pAlloc->pHeapBegin || size == 0) return nullptr;
  if (size > ~size_t{0} - (ALLOC_GRAIN - 1)) return nullptr;
  size = (size + ALLOC_GRAIN - 1) & ~(ALLOC_GRAIN - 1);

  // Best fit, the first exact fit ending the walk. The walk also ends at a
  // block that does not fit the region (a damaged heap).
  uintptr_t end = End(pAlloc);
  tMCBHead *pBest = nullptr;
  for (uintptr_t block = Begin(pAlloc); block < end;) {
    tMCBHead *pHead = HeadAt(block);
    if (!IsGrainMultiple(pHead->size) || pHead->size > end - H - block) break;
    if (!(pHead->flags & mcb_IN_USE)) {
      if (pHead->size == size) {
        pBest = pHead;
        break;
      }
      if (pHead->size > size && (!pBest || pHead->size < pBest->size)) pBest = pHead;
    }
    block += pHead->size + H;
  }
  if (!pBest) return nullptr;

  uintptr_t payload = reinterpret_cast<uintptr_t>(pBest) + HEAD;
  if (pBest->size <= size + H) {
    // Too small to split off a block: hand out all of it.
    if (pAlloc->PageSize && !map(pAlloc, payload, pBest->size)) return nullptr;
    pBest->flags |= mcb_IN_USE;
    return reinterpret_cast<void *>(payload);
  }

  // Split: the caller's part first, the free remainder after it.
  if (pAlloc->PageSize && !map(pAlloc, payload, size + H)) return nullptr;
  size_t last = pBest->flags & mcb_LAST;
  size_t rest = pBest->size - size - H;
  pBest->flags = mcb_IN_USE;
  TailAt(payload + pBest->size)->size = rest;
  pBest->size = size;
  TailAt(payload + size)->size = size;
  tMCBHead *pRest = HeadAt(payload + size + TAIL);
  pRest->size = rest;
  pRest->flags = last;
  return reinterpret_cast<void *>(payload);
}

void ALLOC_Free(tAlloc *pAlloc, void *pBuf) {
  if (!pAlloc || !pBuf || !pAlloc->pHeapBegin) return;
  uintptr_t payload = reinterpret_cast<uintptr_t>(pBuf);
  if (payload < Begin(pAlloc) + HEAD || payload >= End(pAlloc) - TAIL || !IsGrainMultiple(payload))
    return;
  uintptr_t head = payload - HEAD;
  if (!IsSoundBlock(pAlloc, head) || !(HeadAt(head)->flags & mcb_IN_USE)) return;

  tMCBHead *pHead = HeadAt(head);
  pHead->flags &= ~size_t{mcb_IN_USE};

  uintptr_t next = payload + pHead->size + TAIL;
  if (IsSoundBlock(pAlloc, next) && !(HeadAt(next)->flags & mcb_IN_USE)) {
    tMCBHead *pNext = HeadAt(next);
    pHead->flags |= pNext->flags & mcb_LAST;
    pHead->size += pNext->size + H;
    TailAt(payload + pHead->size)->size = pHead->size;
  }

  if (head >= Begin(pAlloc) + H) {
    tMCBTail *pPrevTail = TailAt(head - TAIL);
    uintptr_t previous = head - TAIL - pPrevTail->size - HEAD;
    if (pPrevTail->size <= head - H - Begin(pAlloc) && IsSoundBlock(pAlloc, previous) &&
        !(HeadAt(previous)->flags & mcb_IN_USE)) {
      tMCBHead *pPrevious = HeadAt(previous);
      pPrevious->flags |= pHead->flags & mcb_LAST;
      pPrevious->size += pHead->size + H;
      TailAt(previous + HEAD + pPrevious->size)->size = pPrevious->size;
      pHead = pPrevious;
    }
  }

  if (pAlloc->PageSize)
    unmap(pAlloc, reinterpret_cast<uintptr_t>(pHead) + HEAD, pHead->size);
}

}  // namespace lorvex
