// rtdemo: a tour of the runtime library on a PC screen. It reports the
// largest free heap block, prints the clock's date and time, writes a
// coloured text in the middle of a cleared screen, prints a table of
// formatted-output cases to compare by eye, and draws a pattern in the
// 320x200 256-colour mode, echoing keys there until ESC.
#include "conio/conio.h"
#include "dos/dos.h"
#include "stdio/printf.h"
#include "stdlib/stdlib.h"
#include "time/time.h"

namespace {

using namespace lorvex;

constexpr int KEY_ESC = 27;
constexpr int MODE_TEXT = 3;
constexpr int MODE_GRAPHICS = 0x13;
constexpr int GRAPHICS_WIDTH = 320;
constexpr int GRAPHICS_HEIGHT = 200;

// The largest block malloc can return: doubling from 1 until an allocation
// fails, then adding the lower bits from the highest down while allocations
// still succeed. Returns 0 when not even one byte can be had.
unsigned int GetFreeHeapSize() {
  unsigned int size = 0;
  for (unsigned int probe = 1; probe != 0 && probe <= 0xFFFF; probe <<= 1) {
    void *p = malloc(probe);
    if (p == nullptr) break;
    free(p);
    size = probe;
  }
  if (size == 0) return 0;
  for (unsigned int bit = size >> 1; bit != 0; bit >>= 1) {
    void *p = malloc(size | bit);
    if (p != nullptr) {
      free(p);
      size |= bit;
    }
  }
  return size;
}

// Graphics pixels through the BIOS (interrupt 10h, functions 0Ch and 0Dh), page 0.
void putpixel(int x, int y, int c) {
  REGS regs = {};
  regs.h.ah = 0x0C;
  regs.h.al = static_cast<uint8>(c);
  regs.x.cx = static_cast<uint16>(x);
  regs.x.dx = static_cast<uint16>(y);
  int86(0x10, &regs, &regs);
}

int getpixel(int x, int y) {
  REGS regs = {};
  regs.h.ah = 0x0D;
  regs.x.cx = static_cast<uint16>(x);
  regs.x.dx = static_cast<uint16>(y);
  int86(0x10, &regs, &regs);
  return regs.h.al;
}

void ShowDateAndTime() {
  time_t now;
  time(&now);
  const struct tm *t = localtime(&now);
  printf("Current Date and Time:\nYYYY-MM-DD HH:MM:SS | DOY DOW F\n"
         "%4u-%02u-%02u %02u:%02u:%02u | %3u %3u %d\n\n",
         t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec,
         t->tm_yday, t->tm_wday, t->tm_isdst);
}

void ShowColouredText() {
  textattr(0x17);  // white on blue
  clrscr();
  gotoxy(39, 12);
  textattr(0x41);  // blue on red
  cprintf("HW!\r\n");
  // printf's teletype output keeps the cells' attributes: the rest of the
  // screen stays white on blue.
  textattr(0x17);
}

void ShowFormattedOutput() {
  printf("[%c][%s]\n", 99, "string");
  printf("[%8d][%8d]\n", 123, -123);
  printf("[% 8d][% 8d]\n", 123, -123);
  printf("[%+8d][%+8d]\n", 123, -123);
  printf("[%08d][%08d]\n", 123, -123);
  printf("[% 08d][% 08d]\n", 123, -123);
  printf("[%+08d][%+08d]\n", 123, -123);
  printf("[%-8d][%-8d]\n", 123, -123);
  printf("[%- 8d][%- 8d]\n", 123, -123);
  printf("[%-+8d][%-+8d]\n", 123, -123);
  printf("[%d][%X][%o]\n", 32767, 32767, 32767);
}

// Diagonal bands in the first 128 colours; each pixel is read back, and a
// row is abandoned at the first pixel that did not take.
void DrawPattern() {
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
      const int colour = (x ^ y) & 0x7F;
      putpixel(x, y, colour);
      if (getpixel(x, y) != colour) break;
    }
  }
}

// Echoes keys on the graphics screen until ESC; an extended key echoes its
// 0 and then its scan code.
void EchoKeysUntilEsc() {
  int key;
  do {
    key = -1;
    if (kbhit()) {
      key = getch();
      if (key != KEY_ESC) putch(key);
    }
  } while (key != KEY_ESC);
}

}  // namespace

int main() {
  printf("free memory: %lu bytes\n", static_cast<unsigned long>(GetFreeHeapSize()));
  ShowDateAndTime();
  printf("press a key...\n");
  getch();

  ShowColouredText();
  ShowFormattedOutput();
  printf("\npress a key for graphics demo. to exit graphics demo press ESC...\n");
  getch();

  textmode(MODE_GRAPHICS);
  DrawPattern();
  EchoKeysUntilEsc();
  textmode(MODE_TEXT);
  return 0;
}
