// A small slot manager: a fixed array of slots, each with attached data that
// belongs to the owner, valid and dirty flags, an access history and the code
// of its last transfer. It knows nothing of what the slots hold; the owner
// passes a key and three callbacks (reuse test, refill, write-back) to every
// lookup. The FAT windows and the directory sectors of the engine use it.
#pragma once

#include "types.h"

namespace lorvex {

struct tCacheEntry {
  int IsValid;            // the attached data holds what its key says
  int IsDirty;            // changed and not yet written back
  uint32 AccessPattern;   // bit 31 set on use; every lookup shifts all right by one
  int ErrorCode;          // owner's code of the last refill or write-back
  void* pAttachedData;    // the owner's record, fixed at initialisation
};

// Nonzero when the valid slot already holds what pReuseInfo asks for.
using tCacheEntryIsReusableFxn = int (*)(tCacheEntry* pCacheEntry, void* pReuseInfo);
// Loads what pReuseInfo asks for; nonzero on success (becomes IsValid).
using tCacheEntryRefillFxn = int (*)(tCacheEntry* pCacheEntry, void* pReuseInfo);
// Writes the slot's changes back; nonzero on success. Records its outcome in
// the slot's ErrorCode (Cache_SetErrorCode).
using tCacheEntryFlushFxn = int (*)(tCacheEntry* pCacheEntry);

void Cache_InitEntry(tCacheEntry* pCacheEntry, void* pAttachedData);
inline int Cache_GetIsValid(const tCacheEntry* pCacheEntry) { return pCacheEntry->IsValid; }
inline int Cache_GetIsDirty(const tCacheEntry* pCacheEntry) { return pCacheEntry->IsDirty; }
inline void Cache_SetIsDirty(tCacheEntry* pCacheEntry) { pCacheEntry->IsDirty = 1; }
inline void Cache_ResetIsDirty(tCacheEntry* pCacheEntry) { pCacheEntry->IsDirty = 0; }
// Drops the slot's contents without writing them back.
void Cache_ResetIsValid(tCacheEntry* pCacheEntry);
inline void Cache_SetErrorCode(tCacheEntry* pCacheEntry, int ErrorCode) { pCacheEntry->ErrorCode = ErrorCode; }
inline int Cache_GetErrorCode(const tCacheEntry* pCacheEntry) { return pCacheEntry->ErrorCode; }

// Returns the slot to use for pReuseInfo: a valid slot that pIsReusable
// accepts (a hit), else the first slot that is not valid, else the least
// recently used slot, written back first when dirty and then refilled.
// The caller tests Cache_GetIsValid on the result: a slot that is not valid
// means the refill failed and Cache_GetErrorCode gives the reason.
//
// Returns none when the chosen victim was dirty, its write-back failed and it
// is still dirty afterwards: it keeps its contents for the next flush, nothing
// is refilled or aged, and *pFlushErrorCode receives the victim's ErrorCode.
// Dropping the changes silently would let FAT or directory updates vanish
// while the caller sees success. (A victim that its owner dropped during the
// failed write-back, as on a change of medium, is simply reused.)
tCacheEntry* Cache_FindEntryForUse(tCacheEntry* pCacheEntries, uint EntriesCount, void* pReuseInfo,
                                   tCacheEntryRefillFxn pRefill, tCacheEntryFlushFxn pFlush,
                                   tCacheEntryIsReusableFxn pIsReusable, int* pFlushErrorCode);

}  // namespace lorvex
