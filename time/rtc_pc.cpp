// The real-time clock through the BIOS time services (interrupt 1Ah): the PC
// side of time/rtc.h.
#include "dos/dos.h"
#include "time/rtc.h"

namespace lorvex {

int BIOS_ReadRTC(tRTCFunction function, tRTCRegs *pRegs) {
  REGS regs = {};
  regs.h.ah = function;
  int86(0x1A, &regs, &regs);
  pRegs->ch = regs.h.ch;
  pRegs->cl = regs.h.cl;
  pRegs->dh = regs.h.dh;
  pRegs->dl = regs.h.dl;
  return regs.x.cflag == 0;
}

}  // namespace lorvex
