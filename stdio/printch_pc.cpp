// One character to the screen through the BIOS teletype (interrupt 10h,
// function 0Eh): the PC side of stdio/printch.h.
#include "dos/dos.h"
#include "stdio/printch.h"

namespace lorvex {

int printch(int ch) {
  REGS regs = {};
  regs.h.ah = 0x0E;
  regs.h.al = static_cast<uint8>(ch);
  regs.h.bl = 0;  // colour (graphics modes); the page in BH is not set
  int86(0x10, &regs, &regs);
  return ch;
}

}  // namespace lorvex
