// malloc and free over the program's near heap (a static region on the host).
#include <gtest/gtest.h>

#include "stdlib/heapregion.h"
#include "stdlib/stdlib.h"

namespace {

using lorvex::nearheap_Alloc;

// Reads the header placed right before a payload; its size field is the payload size the allocator
// recorded for the block, so the tests can check how a request was rounded.
size_t HeadSize(void *payload) {
  return reinterpret_cast<lorvex::tMCBHead *>(static_cast<unsigned char *>(payload) -
                                              sizeof(lorvex::tMCBHead))
      ->size;
}

TEST(NearHeap, FreeBeforeTheHeapExistsDoesNothingAndMallocCreatesIt) {
  // With the flag cleared, the free that follows finds no heap and must do nothing; the next
  // malloc then sets the heap up over the region.
  lorvex::nearheap_IsInit = 0;  // as at program start
  void *region;
  size_t regionSize;
  lorvex::nearheap_GetRegion(&region, &regionSize);
  lorvex::free(static_cast<unsigned char *>(region) + sizeof(lorvex::tMCBHead));

  void *p = lorvex::malloc(10);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(lorvex::nearheap_IsInit, 0);
  EXPECT_EQ(nearheap_Alloc.pHeapBegin, region);
  // The first payload sits right after one header at the start of the region.
  EXPECT_EQ(p, static_cast<unsigned char *>(region) + sizeof(lorvex::tMCBHead));
  lorvex::free(p);
}

TEST(NearHeap, ZeroIsRefusedAndOneGetsTheSmallestPayload) {
  EXPECT_EQ(lorvex::malloc(0), nullptr);
  void *p = lorvex::malloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeadSize(p), lorvex::ALLOC_GRAIN);
  lorvex::free(p);
}

TEST(NearHeap, TheWholeHeapIsOneBlockAgainAfterEverythingIsFreed) {
  void *a = lorvex::malloc(100);
  void *b = lorvex::malloc(200);
  lorvex::free(a);
  lorvex::free(b);
  lorvex::free(nullptr);

  // The heap's span minus ALLOC_OVERHEAD is the largest single request once everything has merged
  // back into one free block, so one byte more must fail.
  size_t largest = static_cast<size_t>(static_cast<unsigned char *>(nearheap_Alloc.pHeapEnd) -
                                       static_cast<unsigned char *>(nearheap_Alloc.pHeapBegin)) -
                   lorvex::ALLOC_OVERHEAD;
  EXPECT_GE(largest, 40000u);  // about what a PC program has
  EXPECT_EQ(lorvex::malloc(largest + 1), nullptr);
  void *all = lorvex::malloc(largest);
  ASSERT_NE(all, nullptr);
  // With the whole heap taken, even one byte is refused.
  EXPECT_EQ(lorvex::malloc(1), nullptr);
  lorvex::free(all);
}

}  // namespace
