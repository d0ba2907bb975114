// Formatted output to the screen.
#pragma once

#include "stdio/snprintf.h"

namespace lorvex {

// Formats into a 1000-byte buffer on the stack (output past 999 characters is
// dropped) and prints it with printInsertingCR. Returns the characters sent,
// inserted carriage returns included.
int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Sends str to printch, a carriage return before each line feed. Returns the
// characters sent, inserted carriage returns included.
int printInsertingCR(const char *str);

}  // namespace lorvex
