// The console on the host: the terminal stands in for the BIOS keyboard and
// screen. Keys come from standard input without echo (the terminal is put in
// non-canonical mode while the program runs); cursor, editing and function
// keys (F1 to F12) arrive as 0 and the PC's scan code, as on the PC. On a terminal the colour attribute becomes ANSI
// colours and clrscr, gotoxy and textmode become escape sequences; when
// output goes to a file or pipe only the characters are written.
//
// End of input ends the program the way returning from main does: the exit
// handlers run (lorvex::atexit), then the process exits with status 0. A
// keyboard never runs dry, so there is nothing else getch could deliver.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "conio/conio.h"
#include "stdio/printch.h"
#include "stdlib/stdlib.h"

namespace lorvex {

namespace {

// ---- Terminal mode ---------------------------------------------------------------

bool isRawModeSet;
struct termios savedMode;

void RestoreTerminal() {
  if (isRawModeSet) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  isRawModeSet = false;
}

void RestoreAndReraise(int signalNo) {
  RestoreTerminal();
  signal(signalNo, SIG_DFL);
  raise(signalNo);
}

// Keys without echo and without waiting for Enter, from the first key read
// until the program ends.
void SetRawMode() {
  static bool tried;
  if (tried) return;
  tried = true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  struct termios raw = savedMode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  isRawModeSet = true;
  ::atexit(RestoreTerminal);
  signal(SIGINT, RestoreAndReraise);
  signal(SIGTERM, RestoreAndReraise);
}

// ---- Keyboard ---------------------------------------------------------------------

// A byte read after an ESC that turned out not to start a sequence.
int pushedBack = -1;

// 1 when a byte can be read within timeoutMs (end of input counts).
int IsInputReady(int timeoutMs) {
  if (pushedBack >= 0) return 1;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, timeoutMs) > 0;
}

// The next byte of input, waiting for it; -1 at end of input.
int ReadByte() {
  if (pushedBack >= 0) {
    int c = pushedBack;
    pushedBack = -1;
    return c;
  }
  fflush(stdout);  // the prompt before the key
  unsigned char byte;
  ssize_t got;
  do got = read(STDIN_FILENO, &byte, 1);
  while (got < 0 && errno == EINTR);
  return got == 1 ? byte : -1;
}

[[noreturn]] void EndOfInput() {
  _atexitIterator();
  fflush(stdout);
  ::exit(0);
}

// The scan code of a key sent as ESC [ number ~ (editing and function
// keys), or 0 for a number we do not know.
int TildeKeyScanCode(int number) {
  switch (number) {
    case 1: return 71;  // Home
    case 2: return 82;  // Insert
    case 3: return 83;  // Delete
    case 4: return 79;  // End
    case 5: return 73;  // Page Up
    case 6: return 81;  // Page Down
    case 11: return 59;  // F1 to F4, older terminals
    case 12: return 60;
    case 13: return 61;
    case 14: return 62;
    case 15: return 63;  // F5
    case 17: return 64;  // F6 to F10 (16 and 22 are unused)
    case 18: return 65;
    case 19: return 66;
    case 20: return 67;
    case 21: return 68;
    case 23: return 133;  // F11
    case 24: return 134;  // F12
    default: return 0;
  }
}

// The scan code of the key whose escape sequence follows an ESC, or 0 for a
// lone ESC or a sequence we do not know (the rest of which is dropped).
int ReadEscapeSequence() {
  if (!IsInputReady(30)) return 0;
  int introducer = ReadByte();
  if (introducer != '[' && introducer != 'O') {
    pushedBack = introducer;  // ESC, then an ordinary key
    return 0;
  }
  int number = 0;
  for (;;) {
    if (!IsInputReady(30)) return 0;
    int c = ReadByte();
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      continue;
    }
    switch (c) {
      case 'A': return 72;  // Up
      case 'B': return 80;  // Down
      case 'C': return 77;  // Right
      case 'D': return 75;  // Left
      case 'H': return 71;  // Home
      case 'F': return 79;  // End
      case 'P': return 59;  // F1 to F4
      case 'Q': return 60;
      case 'R': return 61;
      case 'S': return 62;
      case '~': return TildeKeyScanCode(number);
      default:
        if (c == ';') continue;  // modifiers: the key decides
        return 0;
    }
  }
}

// ---- Screen -----------------------------------------------------------------------

int lastAttribute = -1;  // attribute of the last colour sequence sent

bool IsScreen() {
  static int isScreen = -1;
  if (isScreen < 0) isScreen = isatty(STDOUT_FILENO);
  return isScreen != 0;
}

// Sends the colour sequence of conio_Attribute unless it is already set.
void SetColours() {
  if (!IsScreen() || lastAttribute == conio_Attribute) return;
  // PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int foreground = conio_Attribute & 15;
  int background = (conio_Attribute >> 4) & 7;
  fprintf(stdout, "\x1b[0;%d;%dm", (foreground & 8 ? 90 : 30) + ansi[foreground & 7],
          40 + ansi[background]);
  lastAttribute = conio_Attribute;
}

}  // namespace

int getch() {
  if (conio_ScanCode) {
    int scanCode = conio_ScanCode;
    conio_ScanCode = 0;
    return scanCode;
  }
  SetRawMode();
  int c = ReadByte();
  if (c < 0) EndOfInput();
  if (c == '\n') return 13;  // Enter
  if (c == 127) return 8;  // Backspace
  if (c == 27) {
    int scanCode = ReadEscapeSequence();
    if (!scanCode) return 27;
    conio_ScanCode = static_cast<unsigned char>(scanCode);
    return 0;
  }
  return c;
}

int kbhit() {
  if (conio_ScanCode) return 1;
  SetRawMode();
  fflush(stdout);
  return IsInputReady(0);
}

int putch(int c) {
  if (c != 7 && c != 8 && c != 10 && c != 13) SetColours();
  printch(c);
  return c;
}

void clrscr() {
  if (!IsScreen()) return;
  lastAttribute = -1;
  SetColours();
  fputs("\x1b[2J\x1b[H", stdout);
}

void gotoxy(int x, int y) {
  if (IsScreen()) fprintf(stdout, "\x1b[%d;%dH", y, x);
}

// There is one mode on a terminal; setting it clears the screen, as on the PC.
void textmode(int) {
  if (!IsScreen()) return;
  fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
  lastAttribute = -1;
}

}  // namespace lorvex
