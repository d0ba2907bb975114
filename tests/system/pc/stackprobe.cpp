// Stack depth by painting (see stackprobe.h).
#include "tests/system/pc/stackprobe.h"

#include "dos/dos.h"

namespace stackprobe {

namespace {

using lorvex::uint32;
using lorvex::uint8;

constexpr uint8 Pattern = 0xA5;
// Left unpainted below the stack pointer: the painting loop's own frame and
// an interrupt arriving meanwhile.
constexpr uint32 Margin = 256;

uint32 StackBottom() { return 0x10000 - lorvex::_stklen; }

}  // namespace

[[gnu::noinline]] uint32 StackPointer() {
  uint32 SP;
  asm volatile("movl %%esp, %0" : "=r"(SP));
  return SP + 4;  // the caller's, before it pushed our return address
}

void Paint() {
  const uint32 End = StackPointer() - Margin;
  for (uint32 p = StackBottom(); p < End; p++) *reinterpret_cast<volatile uint8*>(p) = Pattern;
}

uint32 LowestTouched() {
  const uint32 Top = StackPointer();
  uint32 p = StackBottom();
  while (p < Top && *reinterpret_cast<volatile uint8*>(p) == Pattern) p++;
  return p;
}

}  // namespace stackprobe
