// One character at the cursor in the current colour.
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

int putch(int c) {
  const uint8 page = conio_BiosDataByte(BDA_ACTIVE_PAGE);
  REGS regs = {};
  if (c != 7 && c != 8 && c != 10 && c != 13) {
    // Paint the cell first: the teletype below keeps a cell's attribute.
    regs.h.ah = 0x09;
    regs.h.al = static_cast<uint8>(c);
    regs.h.bh = page;
    regs.h.bl = conio_Attribute;
    regs.x.cx = 1;
    int86(INT_VIDEO, &regs, &regs);
  }
  // The teletype moves the cursor, wraps, scrolls and acts on the control
  // characters. In graphics modes it also draws the character, in colour BL:
  // the same colour, or it would paint over the cell just written.
  regs = {};
  regs.h.ah = 0x0E;
  regs.h.al = static_cast<uint8>(c);
  regs.h.bh = page;
  regs.h.bl = conio_Attribute;
  int86(INT_VIDEO, &regs, &regs);
  return c;
}

}  // namespace lorvex
