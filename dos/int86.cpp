// Software interrupts with the current segment registers (int86x itself is
// dos/int86x.asm).
#include "dos/dos.h"

namespace lorvex {

void segread(SREGS *segregs) {
  uint16 es, cs, ss, ds;
  asm volatile("movw %%es, %0\n\tmovw %%cs, %1\n\tmovw %%ss, %2\n\tmovw %%ds, %3"
               : "=r"(es), "=r"(cs), "=r"(ss), "=r"(ds));
  segregs->es = es;
  segregs->cs = cs;
  segregs->ss = ss;
  segregs->ds = ds;
}

int int86(int intno, REGS *inregs, REGS *outregs) {
  SREGS segregs;
  segread(&segregs);
  return int86x(intno, inregs, outregs, &segregs);
}

}  // namespace lorvex
