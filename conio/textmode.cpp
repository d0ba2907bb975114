// Video mode through the BIOS video service (interrupt 10h).
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

void textmode(int newmode) {
  REGS regs = {};
  regs.h.ah = 0x00;
  regs.h.al = static_cast<uint8>(newmode);
  int86(INT_VIDEO, &regs, &regs);
}

}  // namespace lorvex
