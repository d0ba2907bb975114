// SMOKE.COM: checks what the PC build and the start-up promise a program,
// using nothing of the library: initialised and zeroed static data, constant
// data through DS, switch tables and function pointers, the compiler's
// memory functions, 32-bit arithmetic, and how the program was started.
// Started from DOS it also checks the drive hint (the program runs from C:),
// that int86x comes back from interrupt 25h, which returns with an extra word
// on the stack, and that it passes segment registers in and out.
// Prints one line through the BIOS teletype: "smoke: ok boot=B hint=H" or
// "smoke: failed N" with the number of the first failed check; started from
// DOS, a failure also ends the program with exit code N.
#include "dos/dos.h"
#include "startup/startup.h"
#include "types.h"

namespace {

using lorvex::uint32;

void PutChar(char c) {
  uint32 ax = 0x0E00u | static_cast<unsigned char>(c);
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax) : "b"(0) : "memory", "cc");
}

void Print(const char* s) {
  while (*s) PutChar(*s++);
}

void PrintInt(int v) {
  if (v < 0) {
    PutChar('-');
    v = -v;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) PutChar(digits[--n]);
}

uint32 zeroed[64];
volatile uint32 initialised = 0x12345678;
const char kText[] = "constant";

int Pick(int x) {
  switch (x) {
    case 0: return 11;
    case 1: return 23;
    case 2: return 35;
    case 3: return 47;
    case 4: return 59;
    case 5: return 61;
    default: return -1;
  }
}

int Twice(int x) { return 2 * x; }
int Square(int x) { return x * x; }
int (*const kOps[])(int) = {Twice, Square};

struct Big {
  char bytes[40];
};

int Check() {
  for (uint32 v : zeroed)
    if (v != 0) return 1;
  if (initialised != 0x12345678) return 2;
  if (kText[0] != 'c' || kText[7] != 't' || kText[8] != 0) return 3;
  volatile int which = 4;
  if (Pick(which) != 59 || Pick(which + 5) != -1) return 4;
  if (kOps[0](7) != 14 || kOps[1](7) != 49) return 5;
  Big a{}, b;
  for (int i = 0; i < 40; ++i) a.bytes[i] = static_cast<char>(i);
  b = a;  // memcpy
  if (b.bytes[39] != 39) return 6;
  Big z{};  // memset
  for (char c : z.bytes)
    if (c != 0) return 7;
  volatile uint32 big = 4000000000u;
  if (big / 7 != 571428571u || big % 7 != 3) return 8;
  return 0;
}

int CheckDos() {
  if (lorvex::FATBootDiskHint != 2) return 9;
  // Absolute disk read of one sector of C:.
  static char sector[512];
  lorvex::REGS regs = {};
  regs.h.al = 2;
  regs.x.cx = 1;
  regs.x.dx = 0;
  regs.x.bx = static_cast<lorvex::uint16>(reinterpret_cast<lorvex::uint32>(sector));
  volatile int canary = 0x5A5A;
  const int ax = lorvex::int86(0x25, &regs, &regs);
  if (canary != 0x5A5A || ax != regs.x.ax || regs.x.cflag != 0) return 10;
  // Segment registers in and out: set the disk transfer address from DS:DX
  // (DOS function 1Ah), read it back in ES:BX (function 2Fh).
  static char transfer[128];
  const lorvex::uint16 offset = static_cast<lorvex::uint16>(reinterpret_cast<lorvex::uint32>(transfer));
  lorvex::SREGS segregs;
  lorvex::segread(&segregs);
  const lorvex::uint16 ours = segregs.ds;
  regs = {};
  regs.h.ah = 0x1A;
  regs.x.dx = offset;
  lorvex::int86x(0x21, &regs, &regs, &segregs);
  regs = {};
  regs.h.ah = 0x2F;
  segregs.es = 0;
  lorvex::int86x(0x21, &regs, &regs, &segregs);
  if (segregs.es != ours || regs.x.bx != offset) return 11;
  lorvex::segread(&segregs);
  if (segregs.es != ours || segregs.ds != ours) return 12;  // ours again after the calls
  return 0;
}

}  // namespace

int main() {
  int failed = Check();
  if (failed == 0 && !lorvex::IsLoadedByBootsector) failed = CheckDos();
  if (failed != 0) {
    Print("smoke: failed ");
    PrintInt(failed);
  } else {
    Print("smoke: ok boot=");
    PrintInt(lorvex::IsLoadedByBootsector);
    Print(" hint=");
    PrintInt(lorvex::FATBootDiskHint);
  }
  Print("\r\n");
  if (failed != 0 && !lorvex::IsLoadedByBootsector) {
    lorvex::REGS regs = {};
    regs.x.ax = static_cast<lorvex::uint16>(0x4C00 | failed);  // DOS: terminate with code
    lorvex::int86(0x21, &regs, &regs);
  }
  return 0;
}
