// A general allocator over one contiguous region: boundary tags (a header and
// a trailer around every block), best fit, immediate coalescing of free
// neighbours, and hooks through which a page-mapped region is backed.
#pragma once

#include <stddef.h>

namespace lorvex {

struct tAlloc;

// Makes [p, p + size) usable: maps every page the range touches. 1 = success.
using tMapPagesFxn = int (*)(tAlloc *pAlloc, void *p, size_t size);
// Releases the whole pages that lie inside [p, p + size).
using tUnmapPagesFxn = void (*)(tAlloc *pAlloc, void *p, size_t size);

// A region, described by the caller for ALLOC_Init.
struct tAllocInit {
  void *pHeapBegin;  // first byte; null means there is no region
  size_t HeapSize;
  size_t PageSize;  // 0 for plain memory, else a power of two
  tMapPagesFxn pMapPages;  // used when PageSize is not 0; may be null (always mapped)
  tUnmapPagesFxn pUnmapPages;  // used when PageSize is not 0; may be null
};

// The allocator's state, one per region.
struct tAlloc {
  void *pHeapBegin;  // first block's header; null while not initialised
  void *pHeapEnd;  // one past the last block's trailer
  size_t PageSize;
  tMapPagesFxn pMapPages;
  tUnmapPagesFxn pUnmapPages;
};

// Blocks tile the region without gaps: header, payload, trailer.
//
// The fields are the platform's size_t (32 bits in the PC build, 64 on the
// host) rather than 16 bits: a block then costs 12 bytes on the PC instead of
// 6, but every header, trailer and payload is aligned to size_t, which the
// records stored on the heap (pointers, 32-bit fields) need, and the
// allocator serves regions of any size. Requests are rounded up to a multiple
// of ALLOC_GRAIN, so a 1-byte request gets the smallest payload, ALLOC_GRAIN.
struct tMCBHead {
  size_t size;  // payload bytes
  size_t flags;  // mcb_IN_USE, mcb_LAST
};
struct tMCBTail {
  size_t size;  // equal to the header's size in a sound block
};

enum : size_t {
  mcb_IN_USE = 1,
  mcb_LAST = 2,  // the last block of the region
};

inline constexpr size_t ALLOC_GRAIN = sizeof(size_t);
// Per-block overhead: header and trailer.
inline constexpr size_t ALLOC_OVERHEAD = sizeof(tMCBHead) + sizeof(tMCBTail);
static_assert(sizeof(tMCBHead) == 2 * ALLOC_GRAIN && sizeof(tMCBTail) == ALLOC_GRAIN);

// Sets the region up as one free block. Returns 1, or 0 (and pAlloc left
// uninitialised) when an argument is missing, PageSize is not a power of two,
// or less than ALLOC_OVERHEAD bytes remain after aligning the start (to
// ALLOC_GRAIN, or to PageSize with pages) and cutting the size down (to a
// multiple of ALLOC_GRAIN and of PageSize).
int ALLOC_Init(tAlloc *pAlloc, const tAllocInit *pAllocInit);

// Returns a payload of at least size bytes, aligned to ALLOC_GRAIN, or null
// when size is 0, pAlloc is missing or uninitialised, no free block is large
// enough, or the page hook fails.
void *ALLOC_Alloc(tAlloc *pAlloc, size_t size);

// Frees a payload that ALLOC_Alloc handed out. Anything else (null, a pointer
// outside the region or into the middle of a block, a block already free) is
// ignored.
void ALLOC_Free(tAlloc *pAlloc, void *pBuf);

}  // namespace lorvex
