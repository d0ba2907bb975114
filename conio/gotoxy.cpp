// Cursor position through the BIOS video service (interrupt 10h).
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

void gotoxy(int x, int y) {
  REGS regs = {};
  regs.h.ah = 0x02;
  regs.h.bh = conio_BiosDataByte(BDA_ACTIVE_PAGE);
  regs.h.dh = static_cast<uint8>(y - 1);
  regs.h.dl = static_cast<uint8>(x - 1);
  int86(INT_VIDEO, &regs, &regs);
}

}  // namespace lorvex
