// The colour attribute of putch and clrscr.
#include "conio/conio.h"

namespace lorvex {

void textattr(int a) {
  conio_Attribute = static_cast<unsigned char>(a);
}

void textcolor(int c) {
  conio_Attribute = static_cast<unsigned char>((conio_Attribute & 0xF0) | (c & 0x0F));
}

void textbackground(int c) {
  conio_Attribute = static_cast<unsigned char>((conio_Attribute & 0x0F) | (c << 4));
}

}  // namespace lorvex
