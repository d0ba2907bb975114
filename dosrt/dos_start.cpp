// DOS start-up of the tools: DOS loads a .COM program at offset 100h with CS,
// DS, ES and SS on its program segment prefix (PSP) and SP near the top of
// the segment. The entry sets a stack that -m16 code can use, clears the
// zero-initialised data, splits the command tail of the PSP into arguments
// and hands them to main.
#include <stdint.h>

#include "dosrt/files.h"

int main(int argc, char** argv);

extern "C" {
extern char __bss_start[], __bss_end[];  // from the linker script
[[noreturn]] void DosStart();
}

// The code is 32-bit code with prefixes: the upper half of ESP must be zero,
// and nothing above the frame may reach past offset FFFFh, so the stack starts
// a few bytes below where DOS put it.
asm(R"(
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    andl $0xFFF0, %esp
    calll DosStart
)");

namespace {

constexpr uint16_t kCommandTail = 0x80;  // PSP: a length byte, the text, a CR
constexpr int kMaxArgs = 64;  // a 126-byte tail holds at most 63 arguments

char aCommandText[128];
char* apArgv[kMaxArgs + 1];
char aNoName[] = "";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies the command tail and splits it at blanks. Returns the argument
// count, argv[0] (the program) included.
int SplitCommandTail() {
  const uint8_t* pTail;
  // The PSP lies below the program in the same segment; the empty asm keeps
  // the compiler from treating the small constant address as an object.
  asm("" : "=r"(pTail) : "0"(kCommandTail));
  unsigned length = pTail[0] < 127 ? pTail[0] : 126;
  for (unsigned i = 0; i < length && pTail[1 + i] != '\r'; ++i) aCommandText[i] = pTail[1 + i];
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
  // DOS hands over memory as it was: zero-initialised data is zeroed here.
  for (char* p = __bss_start; p != __bss_end; ++p) *p = 0;
  int argc = SplitCommandTail();
  dosrt::Exit(main(argc, apArgv));
}
