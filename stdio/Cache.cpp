// The slot manager: flags, access history and the one lookup with its aging
// replacement rule. What a slot holds and how it is loaded or written is the
// owner's business, reached only through the callbacks of each lookup.
#include "stdio/Cache.h"

namespace lorvex {

// ---------------------------------------------------------------- slot flags

void Cache_InitEntry(tCacheEntry* pCacheEntry, void* pAttachedData) {
  pCacheEntry->IsValid = 0;
  pCacheEntry->IsDirty = 0;
  pCacheEntry->AccessPattern = 0;
  pCacheEntry->ErrorCode = 0;
  pCacheEntry->pAttachedData = pAttachedData;
}

void Cache_ResetIsValid(tCacheEntry* pCacheEntry) {
  pCacheEntry->IsValid = 0;
  pCacheEntry->IsDirty = 0;
  pCacheEntry->AccessPattern = 0;
}

// ---------------------------------------------------------------- lookup

// The least recently used slot: smallest history, lower index on a tie.
static tCacheEntry* FindVictim(tCacheEntry* pCacheEntries, uint EntriesCount) {
  tCacheEntry* pVictim = &pCacheEntries[0];
  for (uint i = 1; i < EntriesCount; i++)
    if (pCacheEntries[i].AccessPattern < pVictim->AccessPattern) pVictim = &pCacheEntries[i];
  return pVictim;
}

tCacheEntry* Cache_FindEntryForUse(tCacheEntry* pCacheEntries, uint EntriesCount, void* pReuseInfo,
                                   tCacheEntryRefillFxn pRefill, tCacheEntryFlushFxn pFlush,
                                   tCacheEntryIsReusableFxn pIsReusable, int* pFlushErrorCode) {
  tCacheEntry* const pEnd = pCacheEntries + EntriesCount;
  tCacheEntry* pChosen = pCacheEntries;
  while (pChosen != pEnd && !(pChosen->IsValid && pIsReusable(pChosen, pReuseInfo))) pChosen++;

  if (pChosen == pEnd) {  // a miss
    // The reuse test may have dropped slots (a floppy found exchanged), so
    // the search for a free slot comes after it.
    pChosen = pCacheEntries;
    while (pChosen != pEnd && pChosen->IsValid) pChosen++;
    if (pChosen == pEnd) {
      pChosen = FindVictim(pCacheEntries, EntriesCount);
      if (pChosen->IsValid && pChosen->IsDirty && !pFlush(pChosen) && pChosen->IsDirty) {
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
