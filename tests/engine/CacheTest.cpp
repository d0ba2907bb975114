// The slot manager on its own, with a toy owner whose keys are letters.
#include <gtest/gtest.h>

#include <string>

#include "stdio/Cache.h"

namespace enginetest {
namespace {

using namespace lorvex;

// Per-slot data the callbacks reach through pAttachedData: the letter the slot holds and how often
// Flush ran on it.
struct ToyData {
  char Key = 0;
  int FlushCalls = 0;
};

struct ToyOwner {
  ToyData aData[4];
  tCacheEntry aSlots[4];
  std::string Refills;  // keys in refill order
  bool FlushFails = false;
  bool DropOnFailedFlush = false;  // as a change of medium does
  // The code Flush records when FlushFails is set; the failure test expects the lookup to report
  // it.
  int FailureCode = 11;

  // Attaches aData[i] to aSlots[i], so slot and data indices match, which SlotOf relies on.
  ToyOwner() {
    for (int i = 0; i < 4; i++) Cache_InitEntry(&aSlots[i], &aData[i]);
  }
};

// The callbacks get only the entry and the key, so they reach the running test's owner through
// this pointer, set in SetUp.
ToyOwner* gOwner;

int IsReusable(tCacheEntry* p, void* pKey) { return static_cast<ToyData*>(p->pAttachedData)->Key == *static_cast<char*>(pKey); }
int Refill(tCacheEntry* p, void* pKey) {
  static_cast<ToyData*>(p->pAttachedData)->Key = *static_cast<char*>(pKey);
  gOwner->Refills += *static_cast<char*>(pKey);
  return 1;
}
// Success clears the dirty flag; failure records FailureCode and, with DropOnFailedFlush,
// invalidates the slot as a medium change would.
int Flush(tCacheEntry* p) {
  static_cast<ToyData*>(p->pAttachedData)->FlushCalls++;
  if (!gOwner->FlushFails) {
    Cache_ResetIsDirty(p);
    return 1;
  }
  Cache_SetErrorCode(p, gOwner->FailureCode);
  if (gOwner->DropOnFailedFlush) Cache_ResetIsValid(p);
  return 0;
}

class CacheTest : public ::testing::Test {
 protected:
  ToyOwner Owner;
  void SetUp() override { gOwner = &Owner; }

  // Looks Key up across all four slots with the toy callbacks and passes the lookup's error code
  // back through pError when asked.
  tCacheEntry* Use(char Key, int* pError = nullptr) {
    int Error = -1;
    tCacheEntry* p = Cache_FindEntryForUse(Owner.aSlots, 4, &Key, Refill, Flush, IsReusable, &Error);
    if (pError) *pError = Error;
    return p;
  }
  // An invalidated slot does not count, even if its data still holds the letter.
  int SlotOf(char Key) {
    for (int i = 0; i < 4; i++)
      if (Owner.aSlots[i].IsValid && Owner.aData[i].Key == Key) return i;
    return -1;
  }
};

TEST_F(CacheTest, LeastRecentlyUsedSlotIsReplaced) {
  for (char Key : std::string("ABCDA")) Use(Key);
  EXPECT_EQ(Owner.Refills, "ABCD");  // the second A was a hit
  Use('E');
  // After A, B, C, D, A the repeated use of A puts slot 0 ahead, so E replaces slot 1, which holds
  // B.
  EXPECT_EQ(SlotOf('E'), 1);  // B has the smallest history
  EXPECT_EQ(SlotOf('A'), 0);
}

TEST_F(CacheTest, SlotsUsedOnceInOrderReplaceTheFirst) {
  for (char Key : std::string("ABCDE")) Use(Key);
  EXPECT_EQ(SlotOf('E'), 0);
}

TEST_F(CacheTest, DirtyVictimIsWrittenBackBeforeReuse) {
  for (char Key : std::string("ABCD")) Use(Key);
  Cache_SetIsDirty(&Owner.aSlots[0]);
  tCacheEntry* p = Use('E');
  EXPECT_EQ(p, &Owner.aSlots[0]);
  EXPECT_EQ(Owner.aData[0].FlushCalls, 1);
  EXPECT_TRUE(Cache_GetIsValid(p));
  EXPECT_FALSE(Cache_GetIsDirty(p));
}

TEST_F(CacheTest, FailedWriteBackOfVictimFailsTheLookupAndKeepsTheChanges) {
  for (char Key : std::string("ABCD")) Use(Key);
  Cache_SetIsDirty(&Owner.aSlots[0]);
  Owner.FlushFails = true;
  int Error = 0;
  // The lookup returns null with Flush's code 11; A stays dirty in slot 0 and nothing is refilled.
  EXPECT_EQ(Use('E', &Error), nullptr);
  EXPECT_EQ(Error, 11);
  EXPECT_EQ(SlotOf('A'), 0);
  EXPECT_TRUE(Cache_GetIsDirty(&Owner.aSlots[0]));
  EXPECT_EQ(Owner.Refills, "ABCD");

  // Once the write-back works again the same victim is taken.
  Owner.FlushFails = false;
  EXPECT_EQ(Use('E'), &Owner.aSlots[0]);
  EXPECT_EQ(Owner.aData[0].FlushCalls, 2);
}

TEST_F(CacheTest, VictimDroppedByItsOwnerDuringAFailedWriteBackIsReused) {
  for (char Key : std::string("ABCD")) Use(Key);
  Cache_SetIsDirty(&Owner.aSlots[0]);
  Owner.FlushFails = true;
  Owner.DropOnFailedFlush = true;
  // Flush fails but drops the slot, so the lookup is expected to refill that slot with E instead
  // of failing.
  tCacheEntry* p = Use('E');
  ASSERT_EQ(p, &Owner.aSlots[0]);
  EXPECT_TRUE(Cache_GetIsValid(p));
  EXPECT_EQ(Owner.aData[0].Key, 'E');
}

TEST_F(CacheTest, ResetIsValidDropsWithoutWriteBack) {
  Use('A');
  Cache_SetIsDirty(&Owner.aSlots[0]);
  Cache_ResetIsValid(&Owner.aSlots[0]);
  EXPECT_FALSE(Cache_GetIsValid(&Owner.aSlots[0]));
  EXPECT_FALSE(Cache_GetIsDirty(&Owner.aSlots[0]));
  EXPECT_EQ(Owner.aSlots[0].AccessPattern, 0u);
  Use('B');  // takes the free slot 0 without a write-back
  EXPECT_EQ(SlotOf('B'), 0);
  EXPECT_EQ(Owner.aData[0].FlushCalls, 0);
}

}  // namespace
}  // namespace enginetest
