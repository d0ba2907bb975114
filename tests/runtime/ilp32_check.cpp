// The portable runtime in the PC build's data model, run on the host.
//
// Built as a 32-bit program with the PC build's code generation flags and no
// library at all (no C library, no libgcc): int, long, size_t and pointers are
// 32 bits, as in the PC build, so the figures below are the ones the PC
// prints and allocates. Linking also proves the runtime needs nothing the PC
// build lacks (no 64-bit division helpers, no host functions). The results go
// to standard output through Linux's 32-bit system calls; the exit status is
// the number of failed checks.
#include <stdint.h>

#include "stdio/printch.h"
#include "stdio/snprintf.h"
#include "stdlib/alloc.h"
#include "stdlib/heapregion.h"
#include "stdlib/stdlib.h"
#include "string/string.h"
#include "time/rtc.h"
#include "time/time.h"

static_assert(sizeof(long) == 4 && sizeof(size_t) == 4 && sizeof(void *) == 4,
              "built with the PC build's data model");

// ---- What the platform layer and the compiler expect ----------------------------

namespace {

int SysCall3(int number, int a, int b, int c) {
  int result;
  asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
  return result;
}

void Write(const char *text) {
  (void)SysCall3(4, 1, static_cast<int>(reinterpret_cast<uintptr_t>(text)),
                 static_cast<int>(lorvex::strlen(text)));
}

[[noreturn]] void Exit(int status) {
  (void)SysCall3(1, status, 0, 0);
  __builtin_unreachable();
}

alignas(4) unsigned char aHeap[1024];  // for the allocator's own figures
alignas(4) unsigned char aNearHeap[2048];

}  // namespace

extern "C" void *memcpy(void *dst, const void *src, size_t n) {
  return lorvex::memcpy(dst, src, n);
}

extern "C" void *memset(void *s, int c, size_t n) {
  return lorvex::memset(s, c, n);
}

namespace lorvex {

int printch(int ch) {
  char c = static_cast<char>(ch);
  (void)SysCall3(4, 1, static_cast<int>(reinterpret_cast<uintptr_t>(&c)), 1);
  return ch;
}

int BIOS_ReadRTC(tRTCFunction, tRTCRegs *pRegs) {
  *pRegs = {};
  return 0;
}

void nearheap_GetRegion(void **ppBegin, size_t *pSize) {
  *ppBegin = aNearHeap;
  *pSize = sizeof aNearHeap;
}

}  // namespace lorvex

// ---- Checks -----------------------------------------------------------------------

namespace {

int passed;
int failed;

void ExpectText(const char *what, const char *got, const char *expected) {
  if (lorvex::strcmp(got, expected) == 0) {
    ++passed;
    return;
  }
  ++failed;
  char line[200];
  lorvex::psnprintf(line, sizeof line, "FAILED %s: got \"%s\", expected \"%s\"\n", what, got,
                    expected);
  Write(line);
}

void ExpectNumber(const char *what, unsigned long got, unsigned long expected) {
  char gotText[16];
  char expectedText[16];
  lorvex::psnprintf(gotText, sizeof gotText, "%lu", got);
  lorvex::psnprintf(expectedText, sizeof expectedText, "%lu", expected);
  ExpectText(what, gotText, expectedText);
}

void CheckLongFormats() {
  struct tCase {
    const char *format;
    long value;
    const char *expected;
  };
  const long longMin = -2147483647L - 1;
  const tCase cases[] = {
      {"%ld", longMin, "-2147483648"},   {"%ld", 2147483647L, "2147483647"},
      {"%lu", -1L, "4294967295"},        {"%lo", -1L, "37777777777"},
      {"%lX", -1L, "FFFFFFFF"},          {"%#lx", longMin, "0x80000000"},
      {"%d", longMin, "-2147483648"},    {"%+012ld", longMin, "-02147483648"},
      {"%lld", -5L, "-5"},
  };
  for (const auto &c : cases) {
    char out[40];
    lorvex::psnprintf(out, sizeof out, c.format, c.value);
    ExpectText(c.format, out, c.expected);
  }
  char out[40];
  lorvex::psnprintf(out, sizeof out, "%p", reinterpret_cast<void *>(0x1234));
  ExpectText("%p", out, "0x1234");
}

// The block figures of a 32-bit size_t: 4-byte grain, 12 bytes per block.
void CheckHeapFigures() {
  ExpectNumber("grain", lorvex::ALLOC_GRAIN, 4);
  ExpectNumber("block overhead", lorvex::ALLOC_OVERHEAD, 12);

  const size_t S = sizeof aHeap;
  struct tCase {
    const char *what;
    size_t request;
    size_t firstBlock;  // payload of the block handed out
  };
  const tCase cases[] = {
      {"whole heap", S - 12, S - 12},
      {"smallest remainder", S - 28, S - 28},
      {"no split", S - 24, S - 12},
      {"one byte", 1, 4},
  };
  for (const auto &c : cases) {
    lorvex::tAlloc a;
    lorvex::tAllocInit init = {aHeap, S, 0, nullptr, nullptr};
    (void)lorvex::ALLOC_Init(&a, &init);
    void *p = lorvex::ALLOC_Alloc(&a, c.request);
    ExpectNumber(c.what, p ? reinterpret_cast<lorvex::tMCBHead *>(aHeap)->size : 0, c.firstBlock);
  }

  // What rtdemo's first line reports on an untouched heap: its size less one block.
  void *all = lorvex::malloc(sizeof aNearHeap - 12);
  ExpectNumber("malloc of the whole near heap", all != nullptr, 1);
  lorvex::free(all);
}

void CheckCalendar() {
  lorvex::tm last = {59, 59, 23, 31, 11, 138, 0, 0, 0};
  lorvex::time_t t = lorvex::mktime(&last);
  ExpectNumber("mktime 2038-12-31 23:59:59", t, 2177452799u);
  lorvex::tm *back = lorvex::gmtime(&t);
  ExpectNumber("gmtime back: day of year", static_cast<unsigned long>(back->tm_yday), 364);
  ExpectNumber("gmtime back: weekday", static_cast<unsigned long>(back->tm_wday), 5);
  ExpectNumber("time() of a stopped clock", lorvex::time(nullptr), 0xFFFFFFFFu);
}

}  // namespace

extern "C" [[noreturn]] void _start() {
  CheckLongFormats();
  CheckHeapFigures();
  CheckCalendar();
  char summary[60];
  lorvex::psnprintf(summary, sizeof summary, "ilp32: %d passed, %d failed\n", passed, failed);
  Write(summary);
  Exit(failed);
}
