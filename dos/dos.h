// Register-level services of the PC: software interrupts with given
// registers, the segment registers, and the program's stack size.
#pragma once

#include "types.h"

namespace lorvex {

// The general registers of a software interrupt, as words or as bytes.
// cflag is the carry flag after the call (0 or 1), flags the whole flags word.
struct WORDREGS {
  uint16 ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
  uint8 al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
  WORDREGS x;
  BYTEREGS h;
};
static_assert(sizeof(REGS) == 16);
static_assert(offsetof(WORDREGS, si) == 8 && offsetof(WORDREGS, cflag) == 12);

struct SREGS {
  uint16 es, cs, ss, ds;
};
static_assert(sizeof(SREGS) == 8);

// Calls software interrupt intno (chosen at run time) with AX..DI from
// *inregs and DS, ES from *segregs. Stores AX..DI, the carry flag and the
// flags after the call in *outregs (which may be inregs) and DS, ES after
// the call in *segregs; the caller's DS and ES are restored. Returns AX.
// Interrupts 25h and 26h, which return with an extra word on the stack, are
// balanced.
LORVEX_ASMCALL int int86x(int intno, REGS *inregs, REGS *outregs, SREGS *segregs);

// int86x with the current segment registers.
int int86(int intno, REGS *inregs, REGS *outregs);

// Stores the current ES, CS, SS and DS.
void segread(SREGS *segregs);

// Stack size in bytes at the top of the 64 KiB data segment; the heap ends
// where the stack begins. 4096 unless the program defines its own.
extern unsigned int _stklen;

}  // namespace lorvex
