// Console text over standard output. Each piece goes out with one write, so
// messages interleave correctly with anything else the program writes.
#include "dosrt/console.h"

#include "dosrt/files.h"

namespace dosrt {

// Output to the console is best effort: there is nowhere to report its failure.
static void WriteTo(tHandle handle, const char* pData, unsigned count) {
  if (count != 0) (void)FileWrite(handle, pData, count);
}

static unsigned Length(const char* pText) {
  unsigned n = 0;
  while (pText[n] != '\0') ++n;
  return n;
}

// Writes `pText`, turning each '\n' into the platform's line end.
static void WriteText(tHandle handle, const char* pText) {
  for (;;) {
    unsigned n = 0;
    while (pText[n] != '\0' && pText[n] != '\n') ++n;
    WriteTo(handle, pText, n);
    if (pText[n] == '\0') return;
    WriteTo(handle, aLineEnd, Length(aLineEnd));
    pText += n + 1;
  }
}

void Print(const char* pText) { WriteText(kStdOut, pText); }

void PrintBytes(const void* pData, unsigned count) {
  WriteTo(kStdOut, static_cast<const char*>(pData), count);
}

void PrintDec(unsigned value) {
  char aDigits[10];  // 4294967295 has ten digits
  unsigned n = sizeof aDigits;
  do {
    aDigits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  WriteTo(kStdOut, aDigits + n, sizeof aDigits - n);
}

void FatalIOError(const char* pName) {
  WriteText(kStdErr, "I/O error on file ");
  WriteText(kStdErr, pName);
  WriteText(kStdErr, ".\n");
  Exit(2);
}

}  // namespace dosrt
