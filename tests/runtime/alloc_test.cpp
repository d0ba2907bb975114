// The boundary-tag allocator over small regions: layouts after each step are
// read back by walking the headers and trailers.
#include "stdlib/alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using lorvex::ALLOC_Alloc;
using lorvex::ALLOC_Free;
using lorvex::ALLOC_Init;
using lorvex::tAlloc;
using lorvex::tAllocInit;
using lorvex::tMCBHead;
using lorvex::tMCBTail;

// Payload sizes are whole grains and payloads start on grain boundaries, so a 1-byte request still
// gets a G-byte payload.
constexpr size_t G = lorvex::ALLOC_GRAIN;
// Layout finds a block's trailer at HEAD plus its size and steps to the next header by size plus
// H, so the heap tiles only if every block costs exactly H bytes beyond its payload.
constexpr size_t H = lorvex::ALLOC_OVERHEAD;
constexpr size_t HEAD = sizeof(tMCBHead);
constexpr size_t TAIL = sizeof(tMCBTail);

unsigned char *Bytes(void *p) {
  return static_cast<unsigned char *>(p);
}

// The blocks in address order, as "U40 F64L" (U in use, F free, L last),
// checking on the way that they tile the region and their trailers agree.
std::string Layout(const tAlloc &a) {
  std::string layout;
  unsigned char *p = Bytes(a.pHeapBegin);
  unsigned char *end = Bytes(a.pHeapEnd);
  while (p < end) {
    auto *head = reinterpret_cast<tMCBHead *>(p);
    // A header whose block would reach past pHeapEnd ends the walk with a marker, so a broken heap
    // shows up in the string and the walk stays inside the region.
    if (head->size > static_cast<size_t>(end - p) - H) return layout + " <block past the end>";
    auto *tail = reinterpret_cast<tMCBTail *>(p + HEAD + head->size);
    if (!layout.empty()) layout += ' ';
    layout += (head->flags & lorvex::mcb_IN_USE) ? 'U' : 'F';
    layout += std::to_string(head->size);
    if (head->flags & lorvex::mcb_LAST) layout += 'L';
    // A trailer that disagrees with its header is marked too; every marker starts with '<', which
    // the random test searches for.
    if (tail->size != head->size) layout += "<trailer " + std::to_string(tail->size) + ">";
    p += head->size + H;
  }
  return layout;
}

// Immediate coalescing never leaves two free blocks side by side.
bool HasFreeNeighbours(const std::string &layout) {
  bool previousFree = false;
  for (size_t i = 0; i < layout.size(); i = layout.find(' ', i) + 1) {
    bool isFree = layout[i] == 'F';
    if (isFree && previousFree) return true;
    previousFree = isFree;
    // The loop steps i to just past the next space; on the last token find gives npos and npos + 1
    // wraps to 0, so without this break the scan would start over.
    if (layout.find(' ', i) == std::string::npos) break;
  }
  return false;
}

std::string N(size_t n) {
  return std::to_string(n);
}

class Alloc : public testing::Test {
 protected:
  // The region is 16-byte aligned, so initialisation moves neither its start nor its end and all S
  // bytes are usable.
  static constexpr size_t S = 1024;  // usable size: the region is aligned
  alignas(16) unsigned char region[S];
  tAlloc a = {};

  void SetUp() override {
    // The 0xA5 fill keeps any test from passing only because the region happened to be zeroed.
    std::memset(region, 0xA5, sizeof region);
    // The fields are the region, its size, a page size of 0 (no paging) and no map or unmap hooks.
    tAllocInit init = {region, S, 0, nullptr, nullptr};
    ASSERT_EQ(ALLOC_Init(&a, &init), 1);
  }
};

// ---- Setting up a region -----------------------------------------------------------

TEST_F(Alloc, InitMakesOneFreeLastBlock) {
  EXPECT_EQ(a.pHeapBegin, region);
  EXPECT_EQ(a.pHeapEnd, region + S);
  // A fresh heap is one free block marked last whose payload is the whole region less one block's
  // overhead.
  EXPECT_EQ(Layout(a), "F" + N(S - H) + "L");
}

TEST_F(Alloc, InitFailsWithoutARegionAndLeavesTheStateCleared) {
  tAllocInit noRegion = {nullptr, S, 0, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(&a, &noRegion), 0);
  EXPECT_EQ(a.pHeapBegin, nullptr);
  EXPECT_EQ(a.pHeapEnd, nullptr);
  EXPECT_EQ(ALLOC_Alloc(&a, 8), nullptr);
  // With the state cleared, a free aimed at the region must leave it alone.
  ALLOC_Free(&a, region + HEAD);  // ignored

  tAllocInit init = {region, S, 0, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(nullptr, &init), 0);
  EXPECT_EQ(ALLOC_Init(&a, nullptr), 0);
  EXPECT_EQ(ALLOC_Alloc(nullptr, 8), nullptr);
}

TEST_F(Alloc, TinyRegions) {
  // H - 1 bytes cannot hold a single block; H bytes hold one block with a zero payload, which no
  // request can ever use.
  tAllocInit tooSmall = {region, H - 1, 0, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(&a, &tooSmall), 0);
  EXPECT_EQ(a.pHeapBegin, nullptr);

  tAllocInit justOverhead = {region, H, 0, nullptr, nullptr};
  ASSERT_EQ(ALLOC_Init(&a, &justOverhead), 1);
  EXPECT_EQ(Layout(a), "F0L");
  EXPECT_EQ(ALLOC_Alloc(&a, 1), nullptr);
  EXPECT_EQ(ALLOC_Alloc(&a, G), nullptr);
  EXPECT_EQ(Layout(a), "F0L");
}

TEST_F(Alloc, StartAndSizeAreAlignedToTheGrain) {
  tAllocInit init = {region + 1, 100, 0, nullptr, nullptr};
  ASSERT_EQ(ALLOC_Init(&a, &init), 1);
  EXPECT_EQ(a.pHeapBegin, region + G);
  // The start rounds up to region + G, losing G - 1 bytes, and the rest rounds down to whole
  // grains; with a grain of 8 that gives (100 - 7) / 8 * 8 = 88 bytes.
  size_t usable = (100 - (G - 1)) / G * G;
  EXPECT_EQ(Bytes(a.pHeapEnd) - Bytes(a.pHeapBegin), static_cast<ptrdiff_t>(usable));
  void *p = ALLOC_Alloc(&a, 3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % G, 0u);
}

// ---- Allocation ----------------------------------------------------------------------

TEST_F(Alloc, ZeroIsRefusedAndOneGetsTheSmallestPayload) {
  EXPECT_EQ(ALLOC_Alloc(&a, 0), nullptr);
  void *p = ALLOC_Alloc(&a, 1);
  EXPECT_EQ(p, region + HEAD);
  // One byte rounds up to G, and the split-off remainder pays for its own header and trailer: S -
  // 2H - G.
  EXPECT_EQ(Layout(a), "U" + N(G) + " F" + N(S - 2 * H - G) + "L");
}

TEST_F(Alloc, RequestsRoundUpSoPayloadsStayAligned) {
  void *p = ALLOC_Alloc(&a, 3);
  void *q = ALLOC_Alloc(&a, G + 1);
  // A request of 3 rounds to G and G + 1 rounds to 2G, so the second payload lies G + H past the
  // first.
  EXPECT_EQ(Layout(a), "U" + N(G) + " U" + N(2 * G) + " F" + N(S - 3 * H - 3 * G) + "L");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % G, 0u);
  EXPECT_EQ(Bytes(q) - Bytes(p), static_cast<ptrdiff_t>(G + H));
  EXPECT_EQ(ALLOC_Alloc(&a, ~size_t{0}), nullptr);  // rounding up must not wrap
}

TEST_F(Alloc, ExactFitTakesTheWholeHeap) {
  EXPECT_EQ(ALLOC_Alloc(&a, S - H), region + HEAD);
  EXPECT_EQ(Layout(a), "U" + N(S - H) + "L");
  EXPECT_EQ(ALLOC_Alloc(&a, 1), nullptr);
  EXPECT_EQ(ALLOC_Alloc(&a, S - H + 1), nullptr);
}

TEST_F(Alloc, SplitLeavesTheSmallestRemainder) {
  // Leaving exactly H + G bytes is just enough for a free block with a G-byte payload, so the
  // split still happens.
  ASSERT_NE(ALLOC_Alloc(&a, S - 2 * H - G), nullptr);
  EXPECT_EQ(Layout(a), "U" + N(S - 2 * H - G) + " F" + N(G) + "L");
}

TEST_F(Alloc, NoSplitWhenTheRemainderCannotHoldABlock) {
  // The block is at most the request plus the overhead: it goes out whole.
  ASSERT_NE(ALLOC_Alloc(&a, S - 2 * H), nullptr);
  // The H bytes that could not become a block go to the allocation, so its payload is S - H rather
  // than the S - 2H asked for.
  EXPECT_EQ(Layout(a), "U" + N(S - H) + "L");
}

TEST_F(Alloc, BestFitTakesTheSmallestBlockLargeEnough) {
  // In-use 8-byte blocks between the 96, 40 and 64 keep the freed blocks from merging, so three
  // separate free sizes are left to choose from.
  void *big = ALLOC_Alloc(&a, 96);
  ALLOC_Alloc(&a, 8);
  void *small = ALLOC_Alloc(&a, 40);
  ALLOC_Alloc(&a, 8);
  void *middle = ALLOC_Alloc(&a, 64);
  ALLOC_Alloc(&a, 8);
  ALLOC_Free(&a, big);
  ALLOC_Free(&a, small);
  ALLOC_Free(&a, middle);
  std::string freed = Layout(a);
  ASSERT_EQ(freed.substr(0, freed.find(" U8 F64")), "F96 U8 F40");

  // For 48 both 96 and 64 are large enough; best fit takes 64, and the 40 is too small.
  EXPECT_EQ(ALLOC_Alloc(&a, 48), middle);  // 64 is the closest fit above 48
  EXPECT_EQ(ALLOC_Alloc(&a, 40), small);  // exact fit
  // Only the 96-byte block is left that can hold 90.
  EXPECT_EQ(ALLOC_Alloc(&a, 90), big);
}

// The second block is freed first, so the choice between equal sizes follows address, not the
// order of freeing.
TEST_F(Alloc, EqualCandidatesGoToTheEarliest) {
  void *first = ALLOC_Alloc(&a, 64);
  ALLOC_Alloc(&a, 8);
  void *second = ALLOC_Alloc(&a, 64);
  ALLOC_Alloc(&a, 8);
  ALLOC_Free(&a, second);
  ALLOC_Free(&a, first);
  EXPECT_EQ(ALLOC_Alloc(&a, 48), first);
  EXPECT_EQ(ALLOC_Alloc(&a, 48), second);
}

// ---- Freeing and coalescing ------------------------------------------------------------

TEST_F(Alloc, AdjacentFreesMergeInEitherOrder) {
  for (bool lowFirst : {true, false}) {
    // SetUp runs again so each order starts from a fresh region.
    SetUp();
    void *low = ALLOC_Alloc(&a, 40);
    void *high = ALLOC_Alloc(&a, 64);
    ALLOC_Alloc(&a, 8);  // keeps the rest of the heap apart
    ALLOC_Free(&a, lowFirst ? low : high);
    ALLOC_Free(&a, lowFirst ? high : low);
    // The merged block gains the H bytes of the header and trailer between the two: 40 + 64 + H;
    // the last block is S less 40 + 64 + 8 and four overheads, one of them absorbed by the merge.
    EXPECT_EQ(Layout(a), "F" + N(40 + 64 + H) + " U8 F" + N(S - 4 * H - 112) + "L")
        << (lowFirst ? "low first" : "high first");
  }
}

TEST_F(Alloc, FreeingTheMiddleThenItsNeighboursRestoresOneBlock) {
  void *first = ALLOC_Alloc(&a, 64);
  void *middle = ALLOC_Alloc(&a, 64);
  // This takes everything left, so no free block remains after it and each free below has only
  // in-use neighbours at first.
  void *rest = ALLOC_Alloc(&a, S - 3 * H - 128);  // exactly what is left
  ASSERT_EQ(Layout(a), "U64 U64 U" + N(S - 3 * H - 128) + "L");
  ALLOC_Free(&a, middle);
  ALLOC_Free(&a, first);
  EXPECT_EQ(Layout(a), "F" + N(128 + H) + " U" + N(S - 3 * H - 128) + "L");
  ALLOC_Free(&a, rest);
  EXPECT_EQ(Layout(a), "F" + N(S - H) + "L");
}

// Every invalid pointer below must leave every byte of the region as it was, checked against a
// snapshot taken after q is already free.
TEST_F(Alloc, InvalidFreesChangeNothing) {
  void *p = ALLOC_Alloc(&a, 64);
  void *q = ALLOC_Alloc(&a, 64);
  ALLOC_Free(&a, q);
  unsigned char before[S];
  std::memcpy(before, region, S);

  int outside = 0;
  void *const invalid[] = {
      nullptr,
      Bytes(p) + G,  // into the middle of a block
      Bytes(p) + 1,  // not even aligned
      &outside,  // outside the region
      region,  // the first header itself
      region + S - TAIL,  // the last trailer
      q,  // already free
  };
  for (void *bad : invalid) {
    ALLOC_Free(&a, bad);
    EXPECT_EQ(std::memcmp(before, region, S), 0) << "freeing " << bad;
  }
  ALLOC_Free(&a, p);
  std::memcpy(before, region, S);
  ALLOC_Free(&a, p);  // twice in a row
  EXPECT_EQ(std::memcmp(before, region, S), 0);
  // Freeing p merges it with the free q and the rest, so the heap is back to one block.
  EXPECT_EQ(Layout(a), "F" + N(S - H) + "L");
}

TEST_F(Alloc, RandomWorkKeepsBlocksSoundAndPayloadsIntact) {
  struct tLive {
    unsigned char *p;
    size_t size;
    unsigned char fill;
  };
  std::vector<tLive> live;
  // A fixed seed makes every failure repeat on the next run.
  std::mt19937 random(4242);
  auto freeOne = [&](size_t i) {
    for (size_t k = 0; k < live[i].size; ++k)
      ASSERT_EQ(live[i].p[k], live[i].fill) << "payload overwritten";
    ALLOC_Free(&a, live[i].p);
    live.erase(live.begin() + static_cast<ptrdiff_t>(i));
  };
  for (int step = 0; step < 3000; ++step) {
    // With nothing live the step always allocates; otherwise it allocates about two steps in
    // three.
    if (live.empty() || random() % 3 != 0) {
      size_t size = 1 + random() % 120;
      auto *p = Bytes(ALLOC_Alloc(&a, size));
      if (p) {
        // Each payload is filled with a byte taken from its step, so a neighbour writing over it
        // shows up when it is freed.
        auto fill = static_cast<unsigned char>(step);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
      }
    } else {
      freeOne(random() % live.size());
    }
    std::string layout = Layout(a);
    ASSERT_EQ(layout.find('<'), std::string::npos) << layout;
    // Coalescing on every free means two free blocks may never sit side by side after any step.
    ASSERT_FALSE(HasFreeNeighbours(layout)) << layout;
  }
  while (!live.empty()) freeOne(live.size() - 1);
  EXPECT_EQ(Layout(a), "F" + N(S - H) + "L");
}

// ---- Page-mapped regions -----------------------------------------------------------------

struct tPageCall {
  char kind;  // 'm' map, 'u' unmap
  ptrdiff_t offset;  // from the heap's start
  size_t size;
};
// The hooks receive only the tAlloc pointer, so what they record lives in globals, with offsets
// counted from pageBase, the heap start SetUp expects.
std::vector<tPageCall> pageCalls;
unsigned char *pageBase;
bool mapFails;

int RecordMap(tAlloc *, void *p, size_t size) {
  pageCalls.push_back({'m', Bytes(p) - pageBase, size});
  return mapFails ? 0 : 1;
}

void RecordUnmap(tAlloc *, void *p, size_t size) {
  pageCalls.push_back({'u', Bytes(p) - pageBase, size});
}

bool operator==(const tPageCall &x, const tPageCall &y) {
  return x.kind == y.kind && x.offset == y.offset && x.size == y.size;
}

void PrintTo(const tPageCall &c, std::ostream *os) {
  *os << c.kind << '@' << c.offset << '+' << c.size;
}

class PagedAlloc : public testing::Test {
 protected:
  static constexpr size_t PAGE = 4096;
  alignas(4096) static inline unsigned char pages[3 * 4096];
  tAlloc a = {};

  void SetUp() override {
    pageCalls.clear();
    mapFails = false;
    pageBase = pages + PAGE;
  }
};

TEST_F(PagedAlloc, StartMovesToThePageBoundaryAndSizeToWholePages) {
  // Starting at pages + 100, the start moves 3996 bytes on to the boundary; the 6004 bytes left
  // are cut down to one whole page.
  tAllocInit init = {pages + 100, 10000, PAGE, nullptr, nullptr};
  ASSERT_EQ(ALLOC_Init(&a, &init), 1);
  EXPECT_EQ(a.pHeapBegin, pages + PAGE);  // 3996 bytes on
  EXPECT_EQ(a.pHeapEnd, pages + 2 * PAGE);  // 6004 bytes cut down to one page
  EXPECT_EQ(Layout(a), "F" + N(PAGE - H) + "L");
}

TEST_F(PagedAlloc, BadPageSizesAndRegionsWithoutAWholePageFail) {
  // A page size of 3000 is not a power of two.
  tAllocInit notPowerOfTwo = {pages, 10000, 3000, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(&a, &notPowerOfTwo), 0);
  // pages + 100 plus 3996 ends exactly at the first boundary, so no byte lies past it.
  tAllocInit endsBeforeBoundary = {pages + 100, 3996, PAGE, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(&a, &endsBeforeBoundary), 0);
  // This leaves 4095 bytes past the boundary, one short of a page.
  tAllocInit lessThanAPage = {pages + 100, 3996 + PAGE - 1, PAGE, nullptr, nullptr};
  EXPECT_EQ(ALLOC_Init(&a, &lessThanAPage), 0);
  EXPECT_EQ(a.pHeapBegin, nullptr);
}

TEST_F(PagedAlloc, HooksMapWhatIsTouchedAndUnmapFreedPayloads) {
  tAllocInit init = {pages + 100, 10000, PAGE, RecordMap, RecordUnmap};
  ASSERT_EQ(ALLOC_Init(&a, &init), 1);
  const ptrdiff_t head = HEAD;
  const ptrdiff_t end = PAGE;
  // Setting up maps only the free block's header at the start and its trailer at the end of the
  // page.
  EXPECT_EQ(pageCalls, (std::vector<tPageCall>{{'m', 0, HEAD}, {'m', end - ptrdiff_t(TAIL), TAIL}}));

  pageCalls.clear();
  void *p = ALLOC_Alloc(&a, 100);
  // The payload, its trailer and the next block's header.
  EXPECT_EQ(pageCalls, (std::vector<tPageCall>{{'m', head, 104 + H}}));

  pageCalls.clear();
  ALLOC_Free(&a, p);
  // Freeing unmaps the payload of the merged free block, the page less one block's overhead, and
  // keeps its header and trailer.
  EXPECT_EQ(pageCalls, (std::vector<tPageCall>{{'u', head, PAGE - H}}));
}

TEST_F(PagedAlloc, FailedMappingFailsTheCallAndChangesNothing) {
  tAllocInit init = {pages + 100, 10000, PAGE, RecordMap, RecordUnmap};
  ASSERT_EQ(ALLOC_Init(&a, &init), 1);
  std::string before = Layout(a);
  mapFails = true;
  // A failed map makes the allocation return null with the block layout as before.
  EXPECT_EQ(ALLOC_Alloc(&a, 100), nullptr);
  EXPECT_EQ(Layout(a), before);

  pageCalls.clear();
  EXPECT_EQ(ALLOC_Init(&a, &init), 0);
  EXPECT_EQ(a.pHeapBegin, nullptr);
  // A failed map during setup fails it, clears the state and, as its last hook call, unmaps the
  // whole page.
  EXPECT_EQ(pageCalls.back(), (tPageCall{'u', 0, PAGE}));
}

}  // namespace
