// Screen output on the host: standard output stands in for the BIOS teletype.
//
// The host's line end is the line feed alone (a terminal adds its own
// carriage return), so the carriage return that a PC teletype needs before
// each line feed, and that printf puts there, is dropped here: a carriage
// return is held back until the next character, and written unless that is a
// line feed. Every other byte passes unchanged; a carriage return still held
// when the program ends is written then.
#include <stdio.h>
#include <stdlib.h>

#include "stdio/printch.h"

namespace lorvex {

namespace {

bool isCarriageReturnHeld;

void WriteHeldCarriageReturn() {
  if (isCarriageReturnHeld) fputc('\r', stdout);
  isCarriageReturnHeld = false;
}

}  // namespace

int printch(int ch) {
  static bool isExitHandlerSet;
  if (isCarriageReturnHeld) {
    isCarriageReturnHeld = false;
    if (ch != '\n') fputc('\r', stdout);
  }
  if (ch == '\r') {
    if (!isExitHandlerSet) isExitHandlerSet = ::atexit(WriteHeldCarriageReturn) == 0;
    isCarriageReturnHeld = true;
    return ch;
  }
  fputc(ch, stdout);
  return ch;
}

}  // namespace lorvex
