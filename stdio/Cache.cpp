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
  tCacheEntry* pChosen = nullptr;
  int IsHit = 0;

  for (uint i = 0; i < EntriesCount && !pChosen; i++)
    if (pCacheEntries[i].IsValid && pIsReusable(&pCacheEntries[i], pReuseInfo)) {
      pChosen = &pCacheEntries[i];
      IsHit = 1;
    }
  // The reuse test may have dropped slots (a floppy found exchanged), so the
  // search for a free slot comes after it.
  for (uint i = 0; i < EntriesCount && !pChosen; i++)
    if (!pCacheEntries[i].IsValid) pChosen = &pCacheEntries[i];

  if (!pChosen) {
    pChosen = FindVictim(pCacheEntries, EntriesCount);
    if (pChosen->IsValid && pChosen->IsDirty && !pFlush(pChosen) && pChosen->IsDirty) {
      *pFlushErrorCode = pChosen->ErrorCode;
      return nullptr;
    }
    pChosen->IsDirty = 0;
    pChosen->AccessPattern = 0;
  }

  if (!IsHit) pChosen->IsValid = pRefill(pChosen, pReuseInfo) ? 1 : 0;

  for (uint i = 0; i < EntriesCount; i++) pCacheEntries[i].AccessPattern >>= 1;
  pChosen->AccessPattern |= 0x80000000u;
  return pChosen;
}

}  // namespace lorvex
