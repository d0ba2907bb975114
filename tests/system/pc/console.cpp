// CONSOLE.COM: the console functions on a real screen, for a system test
// that reads the screen back. Row 1-2: cprintf of "a", a bare line feed and
// "b" in yellow on blue. Row 5-6: from column 5 a carriage return and a line
// feed, then Z in white on red. Row 8: "keys:" and the code of every key
// getch gives until ESC, each extended key's 0 followed by kbhit's answer
// ("k1": the scan code is waiting), then "end".
#include "conio/conio.h"
#include "stdio/printf.h"

int main() {
  using namespace lorvex;
  clrscr();
  textattr(0x1E);
  gotoxy(1, 1);
  cprintf("a\nb");

  textattr(0x4F);
  gotoxy(5, 5);
  putch(13);
  putch(10);
  putch('Z');

  textattr(0x07);
  gotoxy(1, 8);
  printf("keys:");
  int key;
  do {
    key = getch();
    printf(" %d", key);
    if (key == 0) printf(" k%d", kbhit());
  } while (key != 27);
  printf(" end");
  return 0;
}
