// The C++ part of the DOS tools' start-up (the entry is dos_start.asm):
// splits the command tail of the program segment prefix into arguments, runs
// main and ends the program through DOS with main's result as exit code.
#include <stdint.h>

#include "dosrt/files.h"

int main(int argc, char** argv);

extern "C" [[noreturn]] void DosStart();

namespace {

// In the PSP, which starts the code segment: a length byte, the text, a CR.
constexpr uint16_t kCommandTail = 0x80;
constexpr unsigned kMaxTail = 126;
constexpr int kMaxArgs = 64;  // 126 bytes hold at most 63 arguments

char aCommandText[kMaxTail + 1];
char* apArgv[kMaxArgs + 1];
char aNoName[] = "";

// One byte of the code segment; data pointers reach only the data segment.
uint8_t CodeByte(uint16_t offset) {
  uint8_t value;
  asm("movb %%cs:(%1), %0" : "=q"(value) : "r"(static_cast<uint32_t>(offset)));
  return value;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies the command tail and splits it at blanks. Returns the argument
// count, argv[0] (the program, left empty) included.
int SplitCommandTail() {
  unsigned length = CodeByte(kCommandTail);
  if (length > kMaxTail) length = kMaxTail;
  for (unsigned i = 0; i < length; ++i) {
    char c = static_cast<char>(CodeByte(static_cast<uint16_t>(kCommandTail + 1 + i)));
    if (c == '\r') break;
    aCommandText[i] = c;
  }
  int argc = 0;
  apArgv[argc++] = aNoName;
  for (char* p = aCommandText; *p != '\0' && argc < kMaxArgs;) {
    if (IsBlank(*p)) {
      *p++ = '\0';
      continue;
    }
    apArgv[argc++] = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
  }
  apArgv[argc] = nullptr;
  return argc;
}

}  // namespace

void DosStart() {
  int argc = SplitCommandTail();
  dosrt::Exit(main(argc, apArgv));
}
