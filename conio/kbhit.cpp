// Is a key waiting? (BIOS keyboard service, interrupt 16h function 01h.)
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

namespace {

constexpr uint16 ZERO_FLAG = 0x40;

}  // namespace

int kbhit() {
  if (conio_ScanCode != 0) return 1;
  REGS regs = {};
  regs.h.ah = 0x01;  // check for a key; it stays in the buffer
  int86(INT_KEYBOARD, &regs, &regs);
  return (regs.x.flags & ZERO_FLAG) == 0;
}

}  // namespace lorvex
