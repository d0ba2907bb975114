// The console: keyboard input, text output in colour, cursor, screen and
// video mode, through the PC BIOS (video interrupt 10h, keyboard 16h).
#pragma once

namespace lorvex {

// Colour attribute of putch and clrscr: low nibble foreground, high nibble
// background. Starts as 7, light grey on black.
extern unsigned char conio_Attribute;
// Scan code of an extended key whose first half (0) getch already returned.
extern unsigned char conio_ScanCode;

// The next key, waiting for one, without echo. An extended key (arrows,
// function keys) gives 0 and then its scan code on the next call (Up: 0, 72);
// Ctrl-Break gives 3.
int getch();
// 1 when a key is waiting (getch would not wait), else 0. Never waits.
int kbhit();
// Writes c at the cursor in conio_Attribute and advances the cursor; bell,
// backspace, line feed and carriage return act without painting a cell.
// Returns c.
int putch(int c);
// Formats like printf (up to 999 characters) and writes through putch; a
// line feed is sent bare, without a carriage return. Returns the number of
// characters written.
int cprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Clears the screen in conio_Attribute and puts the cursor at 1,1.
void clrscr();
// Cursor to column x, row y (both from 1) on the active page. No range check.
void gotoxy(int x, int y);
// conio_Attribute = a.
void textattr(int a);
// The foreground nibble of conio_Attribute becomes c & 15.
void textcolor(int c);
// The background nibble of conio_Attribute becomes c.
void textbackground(int c);
// Sets the BIOS video mode (3: 80x25 colour text, 13h: 320x200 in 256 colours).
void textmode(int newmode);

}  // namespace lorvex
