// Keyboard input through the BIOS keyboard service (interrupt 16h).
#include "conio/bios.h"
#include "conio/conio.h"
#include "dos/dos.h"

namespace lorvex {

int getch() {
  if (conio_ScanCode != 0) {
    const int scanCode = conio_ScanCode;
    conio_ScanCode = 0;
    return scanCode;
  }
  REGS regs = {};
  regs.h.ah = 0x00;  // wait for a key
  int86(INT_KEYBOARD, &regs, &regs);
  if (regs.h.al != 0) return regs.h.al;
  if (regs.h.ah == 0) return 3;  // the BIOS's answer for Ctrl-Break
  conio_ScanCode = regs.h.ah;    // an extended key: 0 now, its scan code next
  return 0;
}

}  // namespace lorvex
