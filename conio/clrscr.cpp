// Clearing the screen through the BIOS video service (interrupt 10h).
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

void clrscr() {
  uint8 lastRow = conio_BiosDataByte(BDA_LAST_ROW);
  if (lastRow == 0) lastRow = 24;  // BIOSes before the EGA leave the byte 0
  REGS regs = {};
  regs.h.ah = 0x06;  // scroll up; AL = 0 clears the window
  regs.h.bh = conio_Attribute;
  regs.h.dh = lastRow;
  regs.h.dl = static_cast<uint8>(conio_BiosDataByte(BDA_COLUMNS) - 1);
  int86(INT_VIDEO, &regs, &regs);
  gotoxy(1, 1);
}

}  // namespace lorvex
