// The slot manager: flags, access history and the one lookup with its aging
// replacement rule. What a slot holds and how it is loaded or written is the
// owner's business, reached only through the callbacks of each lookup.
#include "stdio/Cache.h"

namespace lorvex {

// ---------------------------------------------------------------- slot flags

[[gnu::noinline]] void Cache_ResetIsValid(tCacheEntry* pCacheEntry) {
  pCacheEntry->IsValid = 0;
  pCacheEntry->IsDirty = 0;
  pCacheEntry->AccessPattern = 0;
}

void Cache_InitEntry(tCacheEntry* pCacheEntry, void* pAttachedData) {
  Cache_ResetIsValid(pCacheEntry);
  pCacheEntry->ErrorCode = 0;
  pCacheEntry->pAttachedData = pAttachedData;
}

// ---------------------------------------------------------------- lookup

tCacheEntry* Cache_FindEntryForUse(tCacheEntry* pCacheEntries, uint EntriesCount, void* pReuseInfo,
                                   tCacheEntryRefillFxn pRefill, tCacheEntryFlushFxn pFlush,
                                   tCacheEntryIsReusableFxn pIsReusable, int* pFlushErrorCode) {
  tCacheEntry* const pEnd = pCacheEntries + EntriesCount;
  tCacheEntry* pChosen = pCacheEntries;
  while (pChosen != pEnd && !(pChosen->IsValid && pIsReusable(pChosen, pReuseInfo))) pChosen++;

  if (pChosen == pEnd) {  // a miss
    // The first slot that is not valid, else the least recently used one
    // (smallest history, lower index on a tie). The reuse test may have
    // dropped slots (a floppy found exchanged), so this search comes after it.
    pChosen = pCacheEntries;
    for (tCacheEntry* p = pCacheEntries; p != pEnd; p++) {
      if (!p->IsValid) {
        pChosen = p;
        break;
      }
      if (p->AccessPattern < pChosen->AccessPattern) pChosen = p;
    }
    if (pChosen->IsValid) {  // the victim
      if (pChosen->IsDirty && !pFlush(pChosen) && pChosen->IsDirty) {
        *pFlushErrorCode = pChosen->ErrorCode;
        return nullptr;
      }
      pChosen->IsDirty = 0;
      pChosen->AccessPattern = 0;
    }
    pChosen->IsValid = pRefill(pChosen, pReuseInfo) ? 1 : 0;
  }

  for (tCacheEntry* p = pCacheEntries; p != pEnd; p++) p->AccessPattern >>= 1;
  pChosen->AccessPattern |= 0x80000000u;
  return pChosen;
}

}  // namespace lorvex
