// Console text for the DOS tools: standard output through the file services,
// so that the output can be redirected to a file.
#pragma once

#include <stdint.h>

namespace dosrt {

// Writes `pText` to standard output; each '\n' becomes the platform's line end.
void Print(const char* pText);

// Writes `count` bytes to standard output exactly as they are.
void PrintBytes(const void* pData, unsigned count);

// Writes `value` in decimal to standard output.
void PrintDec(unsigned value);

// The runtime's own error report for a failed transfer on an open file: names
// the file on standard error and ends the program with exit code 2.
[[noreturn]] void FatalIOError(const char* pName);

}  // namespace dosrt
